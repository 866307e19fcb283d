#pragma once
// The process-wide registry of applications that stopped answering: a lock
// around a brantle::AppBackoff. Moves, raises and focus strike it on a timeout;
// the scanner consults it and hands it each scan's round of reads, which
// strikes and clears; the watcher consults it. Each
// operation takes the lock, reads "now" from the Clock inside it, makes one
// AppBackoff call and releases it; no accessibility call is ever made under it.
// Any thread.
//
// One per program: Program (Brantle/Program.h) makes it and hands it by
// reference to every component that uses it; a test makes its own over its
// clock. There is no global accessor.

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

    bool isSkipped(base::ProcessId pid) const;
    void timedOut(base::ProcessId pid);
    void clear(base::ProcessId pid);
    // The round of reads that ends now (AppBackoff::roundEnded).
    void roundEnded(const AppBackoff::Round& round);
    void prune(const std::set<base::ProcessId>& alive);

    // A copy of the registry as it is now.
    AppBackoff state() const;

private:
    platform::Clock& m_clock;
    mutable std::mutex m_lock;
    AppBackoff m_state;
};

} // namespace brantle
