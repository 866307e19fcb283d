#pragma once
// The user's settings (`platform::Defaults`) on Linux: one JSON file, "Brantle.json" in
// $XDG_CONFIG_HOME/Brantle (else ~/.config/Brantle), kept through QSettings
// with a file format of our own so that every value keeps its kind:
//
//   {"dontMove": ["org.gnome.Terminal"], "keptArrangement": {"$date": 757382400.25},
//    "mode": "ask", "onboardingDone": true, "organizeHomes": {"$data": "eyJob21lcyI6e319"}}
//
// Booleans are JSON booleans, never numbers; integers are written without and
// reals always with a fraction or exponent ("3.0"); bytes are {"$data": base64};
// dates are {"$date": seconds since 1 January 2001}, written so they read back
// exactly. Keys are sorted. A value of any other form (null, another object, an
// integer beyond 64 bits, a list holding one of these, a number that is not
// finite) stays in the file as it is and reads as absent.
//
// Changes made to the file by hand while the program runs are seen: each call
// first compares the file's size and modification time with what it saw last
// and reads the file again when they differ.
//
// A file that cannot be read, or is not a JSON object, is never overwritten:
// it is first copied aside to "Brantle.unreadable.json" beside it and the
// settings start from their defaults (the next write replaces the file). When
// the copy cannot be made, nothing is written until the file reads or is gone.
// A write that fails (a folder that cannot be made, a full disk) keeps the
// change for the next write. Each such event is reported once, in words for
// the trace log.
//
// Main thread only.

#include "Platform/Defaults.h"

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QSettings;

namespace platform::qt {

class QtDefaults final : public Defaults {
public:
    static constexpr std::string_view folderName = "Brantle";
    static constexpr std::string_view fileName = "Brantle.json";
    static constexpr std::string_view unreadableFileName = "Brantle.unreadable.json";

    // The settings file under $XDG_CONFIG_HOME when that is an absolute path,
    // else under $HOME/.config; none when neither gives an absolute folder.
    static std::optional<std::filesystem::path> standardFile(
        std::optional<std::string_view> xdgConfigHome, std::optional<std::string_view> home);
    // The same, from this process's environment.
    static std::optional<std::filesystem::path> standardFile();

    // Reads the file if there is one; the folder is created at the first write.
    explicit QtDefaults(std::filesystem::path file);
    ~QtDefaults() override;
    QtDefaults(const QtDefaults&) = delete;
    QtDefaults& operator=(const QtDefaults&) = delete;

    // Problems with the settings file, in words for the trace log. Problems
    // found before a handler is set reach it when it is set.
    void setProblemHandler(std::function<void(const std::string&)> handler);

    std::optional<DefaultsValue> object(std::string_view key) override;
    void set(std::string_view key, const DefaultsValue& value) override;
    void remove(std::string_view key) override;

    const std::filesystem::path& file() const { return m_file; }
    std::filesystem::path unreadableFile() const { return m_file.parent_path() / unreadableFileName; }

private:
    // What the file looked like when last seen: none when there was no file.
    struct Stamp {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        timespec modified {};
        friend bool operator==(const Stamp& a, const Stamp& b)
        {
            return a.device == b.device && a.inode == b.inode && a.size == b.size
                && a.modified.tv_sec == b.modified.tv_sec && a.modified.tv_nsec == b.modified.tv_nsec;
        }
    };
    std::optional<Stamp> stamp() const;

    // Reads the file again when it changed, setting an unusable one aside first.
    void refresh();
    void checkFile();
    // Writes QSettings' changes to the file.
    void save();
    void report(std::string problem);
    void deliverReports();

    std::filesystem::path m_file;
    std::unique_ptr<QSettings> m_settings;
    std::optional<Stamp> m_seen;
    bool m_firstLook = true;
    // The file cannot be used and cannot be set aside: writing would lose it.
    bool m_blocked = false;
    // The last write failed (reported once until one works).
    bool m_writeFailing = false;
    std::function<void(const std::string&)> m_problemHandler;
    std::vector<std::string> m_reports;
};

} // namespace platform::qt
