#pragma once
// The restore prompt: a small floating panel at the top right of the main
// screen that asks whether to restore the windows for the current display
// setup. It never takes the focus from the user's window (it shows without
// activating), floats above other windows on every desktop, moves when
// dragged by its background, and answers each question exactly once, on the
// main thread: "Restore" (true), "Not now" (false), no answer within 15 s
// (false), or a newer question (false for the older one). Return chooses
// "Restore" once the user has clicked into the panel.
//
// The panel is built afresh for every question. Child names for tests:
// "question", "restore", "notNow". It is the restore controller's prompt
// (`ask` shows it). Main thread only.

#include "Brantle/App/Restore/RestorePrompt.h"
#include "Brantle/UI/ScreenPlacement.h"
#include "Brantle/Windows/MainTimer.h"

#include <QPointer>

#include <functional>
#include <string>
#include <utility>

class QWidget;

namespace platform {
class Clock;
}

namespace brantle {

class AskPanel final : public RestorePrompt {
public:
    static constexpr double timeout = 15; // seconds without an answer
    static constexpr double timeoutTolerance = 0.5;
    static constexpr int width = 340;
    static constexpr int rightMargin = 16; // from the visible frame's right edge
    static constexpr int topMargin = 12; // below the visible frame's top

    using Answer = std::function<void(bool restore)>;
    // Puts a window on every virtual desktop (the platform's window manager
    // knows how); called before the panel is first shown.
    using MakeSticky = std::function<void(QWidget& window)>;

    struct Services {
        const platform::Clock& clock;
        MainTimer timer;
        ScreenProvider screen;
        MakeSticky sticky = {};
    };

    explicit AskPanel(Services services);
    ~AskPanel() override;
    AskPanel(const AskPanel&) = delete;
    AskPanel& operator=(const AskPanel&) = delete;

    // Asks about moving `count` windows for the setup named `setup`.
    void show(int count, const std::string& setup, Answer answer);
    void ask(int moves, const std::string& setupName, Answer answer) override
    {
        show(moves, setupName, std::move(answer));
    }
    // Closes the prompt and gives its pending answer, if it has one.
    void close(bool restore);

    // The panel on screen; none while no question is open.
    QWidget* panel() const { return m_panel; }

    // Where the panel's top-left corner goes on a visible frame.
    static QPoint place(const QRect& visibleFrame, QSize size);

private:
    Services m_services;
    QPointer<QWidget> m_panel;
    Answer m_answer;
    platform::TimerRef m_timer;
};

} // namespace brantle
