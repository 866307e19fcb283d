/*
 * Finds installed applications by reading desktop files from the XDG application folders. Lookups
 * by id or window class share an index that is built on first use and rebuilt when a folder's
 * modification time changes, all under one mutex. Folder order is priority: the first file with an
 * id hides the same id in later folders. Reading by path skips the index and parses the file
 * afresh, but derives the id in the same way.
 */
#include "Platform/X11/X11AppsDesktopEntries.h"

#include "Platform/X11/X11Windows.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace platform::x11 {

namespace {

// A longer file is cut here and only its beginning is parsed.
constexpr std::size_t maxFileBytes = 1 << 20;
constexpr std::size_t maxValueBytes = 1024;
// Lookups within this time of the last check use the index without touching the disk, so a new
// entry may take this long to be found.
constexpr double recheckSeconds = 1.0;
constexpr std::string_view suffix = ".desktop";

std::string env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

// The size test comes first because std::equal reads as many characters from b as a has. The casts
// matter too: tolower is undefined for negative char values.
bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// Resolves the escapes of desktop-file strings, so "a\sb" gives "a b". An unknown escape loses its
// backslash and keeps its character, while a lone backslash at the end stays.
std::string unescape(std::string_view value)
{
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out.push_back(value[i]);
            continue;
        }
        switch (value[++i]) {
        case 's':
            out.push_back(' ');
            break;
        case 'n':
            out.push_back('\n');
            break;
        case 't':
            out.push_back('\t');
            break;
        case 'r':
            out.push_back('\r');
            break;
        default:
            out.push_back(value[i]);
            break;
        }
    }
    return clientText(out, TextEncoding::utf8, maxValueBytes);
}

std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    // The carriage return goes too, so that group headers and values of files with CRLF line ends
    // still match.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// The locale keys to try, best first: lang_COUNTRY@MODIFIER, lang_COUNTRY,
// lang@MODIFIER, lang.
std::vector<std::string> localeKeys(std::string_view locale)
{
    // The modifier follows the encoding, so it is cut off before the encoding is dropped.
    // "de_AT.UTF-8@euro" gives de_AT@euro, de_AT, de@euro and de.
    std::string_view modifier;
    if (const auto at = locale.find('@'); at != std::string_view::npos) {
        modifier = locale.substr(at + 1);
        locale = locale.substr(0, at);
    }
    locale = locale.substr(0, std::min(locale.find('.'), locale.size()));
    std::string_view lang = locale;
    std::string_view country;
    if (const auto underscore = locale.find('_'); underscore != std::string_view::npos) {
        lang = locale.substr(0, underscore);
        country = locale.substr(underscore + 1);
    }
    // "C.UTF-8" ends up here as "C": no keys, so the plain Name is used.
    if (lang.empty() || lang == "C" || lang == "POSIX")
        return {};
    std::vector<std::string> keys;
    const std::string l(lang);
    if (!country.empty() && !modifier.empty())
        keys.push_back(l + "_" + std::string(country) + "@" + std::string(modifier));
    if (!country.empty())
        keys.push_back(l + "_" + std::string(country));
    if (!modifier.empty())
        keys.push_back(l + "@" + std::string(modifier));
    keys.push_back(l);
    return keys;
}

std::optional<std::string> readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string text(maxFileBytes, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file shorter than the buffer ends the read early, and gcount tells how much of it is real.
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

std::int64_t modificationTime(const std::string& folder)
{
    std::error_code error;
    const auto time = std::filesystem::last_write_time(folder, error);
    // A missing or unreadable folder counts as -1, so its later appearance shows as a change.
    return error ? -1 : static_cast<std::int64_t>(time.time_since_epoch().count());
}

} // namespace

DesktopEntries::DesktopEntries(std::vector<std::string> folders, std::string locale)
    : m_folders(std::move(folders))
    , m_locale(std::move(locale))
{
}

std::unique_ptr<DesktopEntries> DesktopEntries::fromEnvironment()
{
    std::string dataHome = env("XDG_DATA_HOME");
    // A relative path is ignored here and in the list below, as the XDG base directory rules ask.
    if (dataHome.empty() || dataHome.front() != '/')
        dataHome = env("HOME") + "/.local/share";
    std::string dataDirs = env("XDG_DATA_DIRS");
    if (dataDirs.empty())
        dataDirs = "/usr/local/share:/usr/share";
    // The user's own folder comes first, so its entries override those of the system.
    std::vector<std::string> folders { dataHome + "/applications" };
    std::stringstream dirs(dataDirs);
    for (std::string dir; std::getline(dirs, dir, ':');) {
        if (!dir.empty() && dir.front() == '/')
            folders.push_back(dir + "/applications");
    }
    // The usual order for message locales, with an empty variable counting as unset.
    std::string locale = env("LC_ALL");
    if (locale.empty())
        locale = env("LC_MESSAGES");
    if (locale.empty())
        locale = env("LANG");
    return std::make_unique<DesktopEntries>(std::move(folders), std::move(locale));
}

// Gives none for a file that is not an application, is marked hidden or has no plain Name, even if
// it has a localized one.
std::optional<DesktopEntry> DesktopEntries::parse(
    std::string_view text, std::string id, std::string path, std::string_view locale)
{
    const std::vector<std::string> keys = localeKeys(locale);
    std::map<std::string, std::string, std::less<>> values;
    bool inEntry = false;
    std::size_t start = 0;
    // The last line may lack a newline: for "a\nb" start goes 0, 2, 4, and 4 is past the size of
    // 3, which ends the loop.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = trim(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line.front() == '#')
            continue;
        if (line.front() == '[') {
            // Other groups, such as desktop actions, have a Name of their own, which must not be
            // taken for the application's.
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        const std::size_t equals = line.find('=');
        if (!inEntry || equals == std::string_view::npos)
            continue;
        // emplace keeps the first value when a key is repeated.
        values.emplace(std::string(trim(line.substr(0, equals))), unescape(trim(line.substr(equals + 1))));
    }
    auto value = [&](std::string_view key) -> std::string {
        const auto it = values.find(key);
        return it == values.end() ? std::string() : it->second;
    };
    if (value("Type") != "Application" || value("Hidden") == "true" || value("Name").empty())
        return std::nullopt;
    DesktopEntry entry { std::move(id), std::move(path), value("Name"), value("Icon"), value("StartupWMClass") };
    // The keys run from most to least specific, so the first translation found is the best one.
    for (const std::string& key : keys) {
        if (const std::string localized = value("Name[" + key + "]"); !localized.empty()) {
            entry.name = localized;
            break;
        }
    }
    return entry;
}

// The caller holds m_mutex, since this replaces the index the lookups read.
void DesktopEntries::rescanIfChanged()
{
    const auto now = std::chrono::steady_clock::now();
    if (m_scanned && std::chrono::duration<double>(now - m_checkedAt).count() < recheckSeconds)
        return;
    m_checkedAt = now;
    std::vector<std::int64_t> times;
    for (const std::string& folder : m_folders)
        times.push_back(modificationTime(folder));
    // The times are compared for equality, not for being newer, so a folder whose time went
    // backwards is scanned again as well.
    if (m_scanned && times == m_folderTimes)
        return;
    m_scanned = true;
    m_folderTimes = times;
    m_entries.clear();
    std::set<std::string> seen; // hidden ids too: they hide the same id in later folders
    for (const std::string& folder : m_folders) {
        std::error_code error;
        // A folder that cannot be opened sets the error, which skips the loop and leaves the other
        // folders to be scanned.
        std::filesystem::recursive_directory_iterator it(
            folder, std::filesystem::directory_options::skip_permission_denied, error);
        for (; !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
            const std::string path = it->path().string();
            if (!it->is_regular_file(error) || !path.ends_with(suffix))
                continue;
            // The path below the folder makes the id: "kde/foo.desktop" becomes "kde-foo".
            std::string id = std::filesystem::relative(it->path(), folder, error).string();
            id.resize(id.size() - suffix.size());
            std::replace(id.begin(), id.end(), '/', '-');
            // The id is claimed before the file is read, so even an unreadable file hides the same
            // id in later folders.
            if (!seen.insert(id).second)
                continue;
            const auto text = readText(path);
            if (!text)
                continue;
            if (auto entry = parse(*text, id, path, m_locale))
                m_entries.emplace(id, std::move(*entry));
        }
    }
}

std::optional<DesktopEntry> DesktopEntries::byId(std::string_view id)
{
    std::lock_guard lock(m_mutex);
    rescanIfChanged();
    const auto it = m_entries.find(std::string(id));
    // Returns a copy, which stays valid after the lock is released and the index is rebuilt.
    return it == m_entries.end() ? std::nullopt : std::optional(it->second);
}

std::optional<DesktopEntry> DesktopEntries::forWindowClass(std::string_view windowClass)
{
    // An empty class would equal the StartupWMClass of each entry that has none.
    if (windowClass.empty())
        return std::nullopt;
    std::lock_guard lock(m_mutex);
    rescanIfChanged();
    using Test = bool (*)(const DesktopEntry&, std::string_view);
    // From strictest to loosest. The last test compares what follows the last dot of the id, so
    // class "Dolphin" finds "org.kde.dolphin".
    const Test tests[] = {
        [](const DesktopEntry& e, std::string_view c) { return e.startupWMClass == c; },
        [](const DesktopEntry& e, std::string_view c) { return equalsIgnoringCase(e.startupWMClass, c); },
        [](const DesktopEntry& e, std::string_view c) { return equalsIgnoringCase(e.id, c); },
        [](const DesktopEntry& e, std::string_view c) {
            const auto dot = e.id.rfind('.');
            return dot != std::string::npos && equalsIgnoringCase(std::string_view(e.id).substr(dot + 1), c);
        },
    };
    // Each test goes over the whole index before the next one starts, so an exact match in a later
    // entry beats a loose match in an earlier one.
    for (const Test test : tests) {
        for (const auto& [id, entry] : m_entries) {
            if (test(entry, windowClass))
                return entry;
        }
    }
    return std::nullopt;
}

std::optional<DesktopEntry> DesktopEntries::read(const std::string& path)
{
    const std::filesystem::path file(path);
    if (file.extension() != suffix)
        return std::nullopt;
    // Stays the id of a file outside the known folders.
    std::string id = file.stem().string();
    {
        std::lock_guard lock(m_mutex);
        for (const std::string& folder : m_folders) {
            std::error_code error;
            const auto relative = std::filesystem::relative(file, folder, error).string();
            // A path starting with ".." leads out of this folder, so the next one is tried. Inside
            // a folder the id is built as in the scan, so that byId knows it by the same name.
            if (!error && !relative.empty() && !relative.starts_with("..")) {
                id = relative.substr(0, relative.size() - suffix.size());
                std::replace(id.begin(), id.end(), '/', '-');
                break;
            }
        }
    }
    const auto text = readText(path);
    if (!text)
        return std::nullopt;
    return parse(*text, id, path, m_locale);
}

} // namespace platform::x11
