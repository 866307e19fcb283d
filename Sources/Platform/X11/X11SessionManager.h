#pragma once
// Whether the desktop's session manager (XSMP over ICE) answers a new
// connection in time. Qt connects to it as the application is made and waits
// for its answer for ever: a manager that takes the connection and says
// nothing (one that is stopped) would keep the program from starting, so the
// start asks first and leaves a silent one out of the run.
//
// The question is asked as a client asks it, through libICE: the connection
// is set up, then closed as libSM's clients close theirs, never dropped
// half-way: some managers (xsm) end themselves when a connection goes away
// before its set-up is done. The asking runs on a thread of its own; one that
// is still waiting at the deadline is left to finish or fail on its own, and
// holds nothing of the caller's.

#include <cstdint>
#include <ostream>
#include <string>

namespace platform::x11 {

enum class SessionManagerReach : std::uint8_t {
    none, // no address, or nothing listens there: Qt's connection fails at once
    answers, // the connection is set up within the deadline
    silent, // it takes the connection (or cannot yet) and does not answer within the deadline
};

// The session manager at `address` (the value of SESSION_MANAGER: a list of
// "local/host:path", "unix/host:path" or "tcp/host:port", tried in order by
// libICE), given `seconds` to answer.
SessionManagerReach reachSessionManager(const std::string& address, double seconds);

void PrintTo(SessionManagerReach reach, std::ostream* os);

} // namespace platform::x11
