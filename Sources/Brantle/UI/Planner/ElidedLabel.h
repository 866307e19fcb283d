#pragma once
// One line of text that gives up its middle, not its ends, when it has too
// little room ("Home: DELL…left half"). The full text stays its accessible
// name and, when cut, its tooltip. Main thread.

#include <QLabel>

namespace brantle {

class ElidedLabel final : public QLabel {
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    void setFullText(const QString& text);
    QString fullText() const { return m_text; }
    // The text as it shows at the current width.
    QString shownText() const;

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();

    QString m_text;
};

} // namespace brantle
