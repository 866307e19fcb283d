#pragma once
// The onboarding window's content, 460 wide: what the program does, the note
// that it is paused while the sibling product runs, and a card that shows
// whether it has the window access it needs, with a button that asks for it
// while it is missing. The footer's button ("Later", or "Done" once access is
// there) runs `done`; Return presses it while the view's window is active.
// It stands alone, so the launch check can render it without a window.
//
// Child names for tests: "pausedNote", "cardSymbol", "cardText",
// "openSettings", "done". Main thread only.

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace brantle {

class OnboardingModel;

class OnboardingView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int width = 460;
    // Whether the sibling product runs: then the paused note shows.
    enum class Mirelle { notRunning, running };

    // The model outlives the view.
    OnboardingView(OnboardingModel& model, Mirelle mirelle, std::function<void()> done, QWidget* parent = nullptr);

    // Its fixed width and the height its wrapped texts need at that width.
    QSize sizeHint() const override;

private:
    void refresh();

    OnboardingModel& m_model;
    std::function<void()> m_onDone;
    QLabel* m_cardSymbol;
    QLabel* m_cardText;
    QPushButton* m_openSettings;
    QPushButton* m_doneButton;
};

} // namespace brantle
