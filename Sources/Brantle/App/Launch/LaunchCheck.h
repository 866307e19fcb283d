#pragma once
// The launch check, a diagnostic mode for translators: instead of starting,
// the program reports on standard error which language its texts come in, how
// many translations it carries, whether the language is written right to left
// and two sample texts, renders the onboarding view in that language and
// direction into "brantle-<language>.png" in the given folder (made with its
// parents when missing), says "launch_check ok" and ends with status 0. No
// window appears and nothing else starts. A picture that cannot be made or
// written is left out silently.
//
// The language in the picture's name is always the name of one of our own
// translation folders ("en" when the language has none), so nothing from
// outside decides where the file goes. Main thread; a QApplication must exist.

#include <QtGlobal>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

class QWidget;

namespace brantle::LaunchCheck {

struct Report {
    std::string language;
    int localizations = 0;
    bool rightToLeft = false;
    std::string settingsSample;
    std::string windowsSample;
};

// "launch_check app=Brantle language=en lproj=1 rtl=false sample=Settings...|3 windows"
std::string reportLine(const Report& report);
// The translation folders ("<code>.lproj") in `base`; 0 when it cannot be listed.
int localizationCount(const std::optional<std::filesystem::path>& base);
// The language's own folder name in `base` without ".lproj", else "en".
std::string pictureLanguage(std::string_view language, const std::optional<std::filesystem::path>& base);
// "brantle-" + the language + ".png".
std::string pictureName(std::string_view language);

// What the lookups say now.
Report current();

// Lays the view out at its preferred size in that direction, off screen, and
// writes it as a PNG; false when nothing could be written.
bool render(QWidget& view, bool rightToLeft, const std::filesystem::path& file);

// Writes the report line, renders the view `makeView` builds, then writes
// "launch_check ok". Returns; the caller ends the process with status 0.
void run(
    const std::filesystem::path& folder, const std::function<std::unique_ptr<QWidget>()>& makeView, std::ostream& out);

} // namespace brantle::LaunchCheck
