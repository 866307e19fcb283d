#pragma once
// The installed applications' desktop entries ($XDG_DATA_HOME/applications,
// then each of $XDG_DATA_DIRS/applications; the first folder holding an id
// wins, and an entry with Hidden=true hides that id everywhere). The bundle
// identifier of an application is its desktop-file id without ".desktop"
// ("org.gnome.Nautilus", "firefox-esr", "kde-konsole" for kde/konsole.desktop).
//
// The folders are read on first use and again when one of them changed (checked
// at most once a second). Any thread.

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::x11 {

struct DesktopEntry {
    std::string id; // without ".desktop"
    std::string path;
    std::string name; // Name in the user's language, else Name
    std::string icon;
    std::string startupWMClass;

    friend bool operator==(const DesktopEntry&, const DesktopEntry&) = default;
};

class DesktopEntries {
public:
    // `folders`: the applications folders in order of precedence; `locale`: the
    // messages locale ("de_CH.UTF-8@euro"; empty: untranslated names).
    DesktopEntries(std::vector<std::string> folders, std::string locale);
    // The folders and locale of this session's environment.
    static std::unique_ptr<DesktopEntries> fromEnvironment();

    std::optional<DesktopEntry> byId(std::string_view id);
    // The entry for a window class: one whose StartupWMClass is the class, else
    // one whose id is the class (compared ignoring ASCII case, also against the
    // id's last reverse-DNS part: class "Nautilus" finds "org.gnome.Nautilus").
    std::optional<DesktopEntry> forWindowClass(std::string_view windowClass);

    // One file, with the id it has in these folders (else its file name).
    std::optional<DesktopEntry> read(const std::string& path);

    // Parses the text of a desktop entry file; none unless it is an application
    // entry with a name that is not hidden.
    static std::optional<DesktopEntry> parse(
        std::string_view text, std::string id, std::string path, std::string_view locale);

private:
    void rescanIfChanged();

    std::vector<std::string> m_folders;
    std::string m_locale;
    std::mutex m_mutex;
    bool m_scanned = false;
    std::chrono::steady_clock::time_point m_checkedAt;
    std::vector<std::int64_t> m_folderTimes;
    std::map<std::string, DesktopEntry> m_entries; // by id
};

} // namespace platform::x11
