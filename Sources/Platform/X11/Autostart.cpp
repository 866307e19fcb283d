#include "Platform/X11/Autostart.h"

#include <QDesktopServices>
#include <QSaveFile>
#include <QString>
#include <QUrl>

#include <cstdlib>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace platform::x11 {

namespace {

std::optional<std::string_view> environment(const char* name)
{
    if (const char* value = std::getenv(name))
        return std::string_view(value);
    return std::nullopt;
}

// A desktop entry's string value: backslash, newline, tab and carriage return
// are escaped; the value is read back through the same rules before anything
// else (Exec quoting included) looks at it.
std::string escapeString(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// True when the entry's main group says Hidden=true: the user (or a desktop's
// settings tool) switched the item off without deleting the file.
bool isHidden(const fs::path& path)
{
    std::ifstream in(path);
    std::string line;
    bool inMainGroup = false;
    while (std::getline(in, line)) {
        const std::string_view text = trimmed(line);
        if (text.empty() || text.front() == '#')
            continue;
        if (text.front() == '[') {
            inMainGroup = text == "[Desktop Entry]";
            continue;
        }
        const auto equals = text.find('=');
        if (!inMainGroup || equals == std::string_view::npos)
            continue;
        if (trimmed(text.substr(0, equals)) == "Hidden")
            return trimmed(text.substr(equals + 1)) == "true";
    }
    return false;
}

} // namespace

AutostartLoginItems::AutostartLoginItems(Options options)
    : m_options(std::move(options))
{
}

AutostartLoginItems::Options AutostartLoginItems::standardOptions(std::string appId, std::string appName)
{
    Options options;
    options.appId = std::move(appId);
    options.appName = std::move(appName);
    options.folder = standardFolder(environment("XDG_CONFIG_HOME"), environment("HOME")).value_or(fs::path());
    options.ownPath = &AutostartLoginItems::ownExecutable;
    options.openFolder = [](const fs::path& folder) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder.string())));
    };
    return options;
}

std::optional<fs::path> AutostartLoginItems::standardFolder(
    std::optional<std::string_view> xdgConfigHome, std::optional<std::string_view> home)
{
    // A relative XDG_CONFIG_HOME is invalid and must be ignored.
    if (xdgConfigHome && fs::path(*xdgConfigHome).is_absolute())
        return fs::path(*xdgConfigHome) / "autostart";
    if (home && fs::path(*home).is_absolute())
        return fs::path(*home) / ".config" / "autostart";
    return std::nullopt;
}

std::optional<fs::path> AutostartLoginItems::ownExecutable()
{
    std::error_code error;
    fs::path path = fs::read_symlink("/proc/self/exe", error);
    if (error)
        return std::nullopt;
    if (fs::is_regular_file(path, error))
        return path;
    // A binary replaced on disk (an upgrade) reads as "<path> (deleted)"; the
    // new file at the old path is the program to start next time.
    constexpr std::string_view deleted = " (deleted)";
    std::string text = path.string();
    if (text.ends_with(deleted)) {
        text.resize(text.size() - deleted.size());
        if (fs::is_regular_file(text, error))
            return fs::path(text);
    }
    return std::nullopt;
}

std::string AutostartLoginItems::execLine(const std::string& program)
{
    // Always one quoted argument: inside the quotes, double quote, backtick,
    // dollar and backslash take a backslash; a percent sign is doubled so it is
    // not read as a field code. The quoted text is then escaped as a string
    // value, which doubles those backslashes again ("\\$" in the file).
    std::string quoted = "\"";
    for (const char c : program) {
        switch (c) {
        case '"':
        case '`':
        case '$':
        case '\\':
            quoted += '\\';
            quoted += c;
            break;
        case '%':
            quoted += "%%";
            break;
        default:
            quoted += c;
        }
    }
    quoted += '"';
    return escapeString(quoted);
}

std::string AutostartLoginItems::entry(const std::string& name, const std::string& program)
{
    std::string text = "[Desktop Entry]\nType=Application\n";
    text += "Name=" + escapeString(name) + "\n";
    text += "Exec=" + execLine(program) + "\n";
    return text;
}

fs::path AutostartLoginItems::entryPath() const
{
    return m_options.folder / (m_options.appId + ".desktop");
}

LoginItems::Status AutostartLoginItems::status()
{
    if (!m_options.ownPath || !m_options.ownPath())
        return Status::notFound;
    std::error_code error;
    if (m_options.folder.empty() || !fs::exists(entryPath(), error))
        return Status::notRegistered;
    return isHidden(entryPath()) ? Status::notRegistered : Status::enabled;
}

base::Status AutostartLoginItems::registerItem()
{
    const auto program = m_options.ownPath ? m_options.ownPath() : std::nullopt;
    if (!program)
        return base::Error { "The program's own file could not be found." };
    // A desktop entry is UTF-8 text: launchers refuse one that is not, and the
    // program would never start at login.
    const std::string path = program->string();
    if (QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size())).toStdString() != path)
        return base::Error { "The program's own file has a path that is not valid UTF-8, which an autostart entry "
                             "cannot hold." };
    if (m_options.folder.empty())
        return base::Error { "There is no autostart folder: neither XDG_CONFIG_HOME nor HOME is set." };
    std::error_code error;
    fs::create_directories(m_options.folder, error);
    if (error)
        return base::Error { "The autostart folder could not be created: " + error.message() };

    // Written whole or not at all, so a half-written entry never starts anything.
    QSaveFile file(QString::fromStdString(entryPath().string()));
    const std::string text = entry(m_options.appName, path);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size())
        || !file.commit())
        return base::Error { "The autostart entry could not be written: " + file.errorString().toStdString() };
    return base::success();
}

base::Status AutostartLoginItems::unregisterItem()
{
    if (m_options.folder.empty())
        return base::success();
    std::error_code error;
    fs::remove(entryPath(), error);
    if (error)
        return base::Error { "The autostart entry could not be removed: " + error.message() };
    return base::success();
}

void AutostartLoginItems::openSettings()
{
    if (m_options.folder.empty() || !m_options.openFolder)
        return;
    // The folder may not exist before the first registration; show it empty
    // rather than fail to open anything.
    std::error_code error;
    fs::create_directories(m_options.folder, error);
    m_options.openFolder(m_options.folder);
}

} // namespace platform::x11
