#pragma once
// The process-wide registry of applications that stopped answering: a lock
// around a brantle::AppBackoff. Moves, raises and focus strike it on a timeout;
// the scanner consults, strikes and clears it; the watcher consults it. Each
// operation takes the lock, reads "now" from the Clock inside it, makes one
// AppBackoff call and releases it; no accessibility call is ever made under it.
// Any thread.
//
// One of the program's few process-wide objects: Program (Brantle/Program.h)
// creates it and installs it as `shared()` before anything runs, and uninstalls
// it once nothing that uses it is left; a test creates its own over its clock
// and installs that (and uninstalls it with `install(nullptr)`). Components are
// handed the instance by reference, never through `shared()`.

#include "BrantleCore/Scan/AppBackoff.h"
#include "Platform/Clock.h"

#include "Base/Ids.h"

#include <mutex>
#include <set>

namespace brantle {

class Backoff {
public:
    explicit Backoff(platform::Clock& clock);
    Backoff(const Backoff&) = delete;
    Backoff& operator=(const Backoff&) = delete;

    // The installed instance; calling it before one is installed is a
    // programming error and aborts.
    static Backoff& shared();
    static void install(Backoff* backoff);

    bool isSkipped(base::ProcessId pid) const;
    void timedOut(base::ProcessId pid);
    void clear(base::ProcessId pid);
    void prune(const std::set<base::ProcessId>& alive);

    // A copy of the registry as it is now.
    AppBackoff state() const;

private:
    platform::Clock& m_clock;
    mutable std::mutex m_lock;
    AppBackoff m_state;
};

} // namespace brantle
