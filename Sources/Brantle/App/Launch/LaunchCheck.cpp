/*
 * Writes a report on the program's localization to a stream and, when given a way to make a view,
 * saves a picture of it as PNG. The run gathers the facts, prints them as one line, renders the
 * view under a name taken from the matching translation folder, and closes with an ok line.
 */
#include "Brantle/App/Launch/LaunchCheck.h"

#include "TolvaL10n/TolvaL10n.h"

#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <set>
#include <system_error>

namespace brantle::LaunchCheck {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view folderExtension = tolva::TolvaL10n::folderExtension;

// The names of `base`'s translation folders without their extension.
std::set<std::string> languageFolders(const std::optional<fs::path>& base)
{
    std::set<std::string> names;
    if (!base)
        return names;
    std::error_code error;
    fs::directory_iterator it(*base, error);
    if (error)
        return names;
    for (const fs::directory_entry& entry : it) {
        const std::string name = entry.path().filename().string();
        // The test for a longer name drops an entry that is nothing but the extension, which would
        // otherwise give an empty language name.
        if (name.size() > folderExtension.size() && name.ends_with(folderExtension))
            names.insert(name.substr(0, name.size() - folderExtension.size()));
    }
    return names;
}

} // namespace

std::string reportLine(const Report& report)
{
    return "launch_check app=Brantle language=" + report.language + " lproj=" + std::to_string(report.localizations)
        + " rtl=" + (report.rightToLeft ? "true" : "false") + " sample=" + report.settingsSample + "|"
        + report.windowsSample;
}

int localizationCount(const std::optional<fs::path>& base)
{
    if (!base)
        return 0;
    std::error_code error;
    fs::directory_iterator it(*base, error);
    // A folder that cannot be opened counts as 0, the same as having no base.
    if (error)
        return 0;
    int count = 0;
    for (const fs::directory_entry& entry : it) {
        if (entry.path().filename().string().ends_with(folderExtension))
            ++count;
    }
    return count;
}

std::string pictureLanguage(std::string_view language, const std::optional<fs::path>& base)
{
    const std::set<std::string> folders = languageFolders(base);
    // The first candidate with a folder wins, in the order folderCandidates gives them. With no
    // base or no match the picture is named for en, while the report still gives the language
    // itself.
    for (const std::string& candidate : tolva::TolvaL10n::folderCandidates(language)) {
        if (folders.contains(candidate))
            return candidate;
    }
    return "en";
}

std::string pictureName(std::string_view language)
{
    return "brantle-" + std::string(language) + ".png";
}

Report current()
{
    using tolva::TolvaL10n;
    Report report;
    report.language = TolvaL10n::language();
    report.localizations = localizationCount(TolvaL10n::base());
    report.rightToLeft = TolvaL10n::isRightToLeft();
    report.settingsSample = TolvaL10n::string("Settings...");
    report.windowsSample = TolvaL10n::format("%lld windows", 3);
    return report;
}

bool render(QWidget& view, bool rightToLeft, const fs::path& file)
{
    // This must be set before the view is shown, or it would appear on screen. The direction comes
    // before the size adjustment so that the size is worked out for the layout in use.
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    view.adjustSize();
    view.move(0, 0);
    // Shown off screen, so its layout runs as it would in a window.
    view.show();
    const QPixmap picture = view.grab();
    view.hide();
    if (picture.isNull())
        return false;
    std::error_code ignored;
    // A bare file name has no parent, so the current folder stands in. An error here can be
    // ignored because the save below then fails and returns false.
    fs::create_directories(file.parent_path().empty() ? fs::path(".") : file.parent_path(), ignored);
    return picture.save(QString::fromStdString(file.string()), "PNG");
}

void run(const fs::path& folder, const std::function<std::unique_ptr<QWidget>()>& makeView, std::ostream& out)
{
    const Report report = current();
    // Flushed before the view is made, so the report is out even if the rendering never returns.
    out << reportLine(report) << '\n' << std::flush;
    if (makeView) {
        if (const std::unique_ptr<QWidget> view = makeView()) {
            const std::string name = pictureName(pictureLanguage(report.language, tolva::TolvaL10n::base()));
            render(*view, report.rightToLeft, folder / name);
        }
    }
    out << "launch_check ok\n" << std::flush;
}

} // namespace brantle::LaunchCheck
