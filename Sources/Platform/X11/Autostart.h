#pragma once
// Launch at login through the XDG autostart folder (`platform::LoginItems`): the program is a
// login item while "<app id>.desktop" exists in the user's autostart folder and
// is not marked Hidden=true. The entry's Exec line is the program's own path,
// quoted so that the session starts exactly that file whatever characters its
// path holds; a path that is not valid UTF-8 cannot be written in an entry and
// is refused. The folder, the own path and the way a folder is opened come in
// from outside, so tests run without touching the user's session. Main thread.

#include "Platform/LoginItems.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform::x11 {

class AutostartLoginItems final : public LoginItems {
public:
    // Resolves the program's own executable; none when it cannot be found.
    using OwnPath = std::function<std::optional<std::filesystem::path>()>;
    // Opens a folder in the user's file manager; false when that failed.
    using OpenFolder = std::function<bool(const std::filesystem::path&)>;

    struct Options {
        std::string appId; // the desktop-file id without ".desktop" (a reverse-DNS name)
        std::string appName; // the entry's Name
        std::filesystem::path folder; // the autostart folder
        OwnPath ownPath;
        OpenFolder openFolder;
    };

    explicit AutostartLoginItems(Options options);

    // The standard setup for this process: `standardFolder()`, /proc/self/exe
    // and the desktop's file manager (Qt).
    static Options standardOptions(std::string appId, std::string appName);

    // $XDG_CONFIG_HOME/autostart when that is an absolute path, else
    // $HOME/.config/autostart; none when neither gives an absolute folder.
    static std::optional<std::filesystem::path> standardFolder(
        std::optional<std::string_view> xdgConfigHome, std::optional<std::string_view> home);
    // /proc/self/exe, when the file it names still exists.
    static std::optional<std::filesystem::path> ownExecutable();

    // The Exec value that runs `program` with no arguments: the path quoted as
    // one argument and escaped for a desktop entry's string value.
    static std::string execLine(const std::string& program);
    // The whole desktop entry written for the program.
    static std::string entry(const std::string& name, const std::string& program);

    std::filesystem::path entryPath() const;

    Status status() override;
    base::Status registerItem() override;
    base::Status unregisterItem() override;
    void openSettings() override;

private:
    Options m_options;
};

} // namespace platform::x11
