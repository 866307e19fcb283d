#pragma once
// The status-menu line that says what a pending restore waits for, from the
// session gate's answer ("your session", "wake", "unlock", "the screen saver to
// end"); any other text gives the general line. Localized.

#include <string>
#include <string_view>

namespace brantle::RestoreWait {

std::string line(std::string_view what);

} // namespace brantle::RestoreWait
