#pragma once
// The frame of the planner's content: an explanation at the top, the content
// (the canvas and the application list), and a footer with "Cancel" (also
// Escape) and "Organize" (the default, also Return, which does nothing while
// "Organize" is disabled). Main thread.

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace brantle {

class PlannerFrame final : public QWidget {
    Q_OBJECT

public:
    // Takes `content` as its child.
    PlannerFrame(
        QWidget* content, std::function<void()> organize, std::function<void()> cancel, QWidget* parent = nullptr);

    void setCanOrganize(bool canOrganize);

    QWidget* content() const { return m_content; }
    QLabel* introLabel() const { return m_intro; }
    QLabel* footerLabel() const { return m_footer; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* organizeButton() const { return m_organize; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void()> m_organizeAction;
    std::function<void()> m_cancelAction;
    QWidget* m_content = nullptr;
    QLabel* m_intro = nullptr;
    QLabel* m_footer = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_organize = nullptr;
};

} // namespace brantle
