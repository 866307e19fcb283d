#pragma once
// A size chip: a painted capsule button. "On" (the chip shows the current size)
// is its checked state, so assistive tools read it, but a click never toggles
// it: the state follows the homes, set by the owner after each change. Main
// thread.

#include <QAbstractButton>

namespace brantle {

class ChipButton final : public QAbstractButton {
    Q_OBJECT

public:
    explicit ChipButton(const QString& title, QWidget* parent = nullptr);

    void setOn(bool on);
    bool isOn() const { return isChecked(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override { }
    void changeEvent(QEvent* event) override;
};

} // namespace brantle
