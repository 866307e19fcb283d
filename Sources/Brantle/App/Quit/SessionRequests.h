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
// for its answer for ever: a manager that accepts and never answers (one that
// is stopped) would keep the program from starting. `reach` asks first, with a
// deadline, what libICE's connection would find, so a silent one can be left
// out of the run.
//
// Main thread; the QGuiApplication outlives this object.

#include <QObject>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string_view>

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

    enum class Reach : std::uint8_t {
        none, // no address, or nothing listens there: Qt's connection fails at once
        answers, // the first address that takes the connection answers it
        silent, // it takes the connection (or cannot yet) and says nothing within `seconds`
    };
    // The session manager at `address` (the value of SESSION_MANAGER: a list of
    // "local/host:path", "unix/host:path" or "tcp/host:port", tried in order as
    // libICE tries them), given `seconds` for each wait. Opens a connection of
    // its own, says its byte order as a client does, and closes it.
    static Reach reach(std::string_view address, double seconds);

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

void PrintTo(SessionRequests::Reach reach, std::ostream* os);

} // namespace brantle
