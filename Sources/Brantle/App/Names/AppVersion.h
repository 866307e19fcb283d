#pragma once
// The version line of the About tab: "1.4 (57)", with the build label after two
// blanks when the build set one ("1.4 (57)  nightly"). The values are the
// bundle's information texts: the project version as
// "CFBundleShortVersionString", the source commit as "CFBundleVersion" and an
// optional "BrantleBuild"; missing ones read "dev" and "?".

#include <string>

namespace platform {
class Bundle;
}

namespace brantle::AppVersion {

std::string text(const platform::Bundle& bundle);

} // namespace brantle::AppVersion
