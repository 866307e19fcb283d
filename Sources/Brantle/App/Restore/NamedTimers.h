#pragma once
// The restore controller's timers, at most one stored per name ("save",
// "snapshot", "settle", ...). Arming a name invalidates the timer stored under
// it, so a new "save" replaces a pending one; a caller may instead keep the
// earlier timer firing (the wake check, the run retry and the re-armed late
// pass each test their own conditions when they fire, so firing twice does no
// harm). Owns only handles: the loop owns the timers. Main thread only.

#include "Platform/MainLoop.h"

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <string_view>

namespace brantle {

class NamedTimers {
public:
    // What becomes of the timer already stored under the name.
    enum class Earlier : std::uint8_t { invalidate, keep };

    NamedTimers() = default;
    NamedTimers(const NamedTimers&) = delete;
    NamedTimers& operator=(const NamedTimers&) = delete;
    // Stops every stored timer: they belong to the owner that is going away.
    ~NamedTimers();

    void arm(std::string_view name, platform::TimerRef timer, Earlier earlier = Earlier::invalidate);
    // Invalidates the timer stored under the name, if any, and forgets it.
    void stop(std::string_view name);
    // A timer is stored under the name and has not fired or been stopped.
    bool isArmed(std::string_view name) const;

private:
    std::map<std::string, platform::TimerRef, std::less<>> m_timers;
};

void PrintTo(NamedTimers::Earlier earlier, std::ostream* os);

} // namespace brantle
