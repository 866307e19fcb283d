#pragma once
// What the desktop's session manager (XSMP, through Qt's session management)
// asks of the program. Every save of the session comes as Qt's commit-data and
// save-state requests, whether a checkpoint ("Save Session", xsm's Checkpoint)
// or the save before a logout, a restart or a shutdown, which the user may
// still take back: `save` runs (the state file is written) and nothing asks or
// quits. Each save also tells the manager never to start the program again
// when it restores a session: the program starts itself from its autostart
// entry, and a restored session would start a second copy. The end of the
// session (the manager's Die) reaches the application as a Quit event: `end`
// runs (the program's quit that never asks) and Qt's own handling, which would
// end the event loop past the program's quit and its save, never sees it.
// Nothing else in the program sends the application a Quit event.
//
// Qt connects to the session manager as the application is made, and waits
// for its answer for ever: the start asks first, for `answerSeconds`
// (X11SessionManager.h), and leaves a silent one out of the run.
//
// Main thread; the QGuiApplication outlives this object.

#include <QObject>

#include <functional>

class QEvent;
class QSessionManager;

namespace brantle {

class SessionRequests final : public QObject {
public:
    struct Handlers {
        std::function<void()> save;
        std::function<void()> end;
    };

    // How long a session manager may take to answer a new connection: ample
    // for one busy starting a whole session.
    static constexpr double answerSeconds = 5;

    explicit SessionRequests(Handlers handlers);
    ~SessionRequests() override;
    SessionRequests(const SessionRequests&) = delete;
    SessionRequests& operator=(const SessionRequests&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void saveRequested(QSessionManager& manager);

    Handlers m_handlers;
};

} // namespace brantle
