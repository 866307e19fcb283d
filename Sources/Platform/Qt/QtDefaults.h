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
// A key the file names twice in one object (a hand edit) reads as its last
// value, and the trace names each such key, once for each time the file is read.
//
// Changes made to the file by hand while the program runs are seen: each call
// first compares the file's size and modification time with what it saw last
// and reads the file again when they differ.
//
// The program is the file's one writer, and writes it as the state file is
// written: a temporary beside it, synced, renamed over it, then the folder
// synced; there is no lock file, so no write ever waits. A symbolic link in
// the file's place (a dotfiles folder linked into place) stays a link: the file
// it leads to is read, and written that way, when it holds settings (a JSON
// object without a "version", which the program's other files carry) or
// nothing, as `base::Files::placeOfRecord` has it for all the program's files.
// Whatever else it leads to (the state file, a user's notes, a folder) is
// neither read, copied aside nor written: the settings start from their
// defaults, changes are kept for this run, and the trace says so once.
//
// At start it removes what earlier writers of the file left behind when they
// were killed, and nothing else: its own temporaries
// (".Brantle.json.brantle-saving-" and six letters or digits, beside the file
// and beside the file a link leads to) and the lock files of the Qt settings
// writer that kept this file before ("Brantle.json.lock", and
// "Brantle.json.lock.rmlock", which that writer takes while it removes a stale
// lock). The temporaries that writer could leave ("Brantle.json." and six
// letters or digits) stay: they cannot be told from a copy the user named so
// ("Brantle.json.OLD123").
//
// A file that cannot be read (not a regular file, no permission), is larger
// than `maxFileSize` (1 MiB), is not a JSON object, or nests deeper than
// `maxNesting`, is never overwritten: it is first copied aside to
// "Brantle.unreadable.json" beside it (or the next free numbered name,
// "Brantle.unreadable.2.json" and so on: an earlier copy is never replaced)
// and the settings start from their defaults (the next write replaces the
// file). When the copy cannot be made, nothing is written until the file reads
// or is gone. Only regular files are opened, and never in a way that waits.
// Nothing is written that the reader would set aside: settings whose text
// would pass `maxFileSize` are written without indents, and when even that is
// too large the write fails. A write that fails (a folder that cannot be made,
// a full disk, settings too large) leaves the file as it was and keeps the
// change for the next write. Each such event is reported once, in words for
// the trace log.
//
// Main thread only.

#include "Platform/Defaults.h"

#include "Base/Files.h"
#include "Base/Json.h"

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::qt {

class QtDefaults final : public Defaults {
public:
    static constexpr std::string_view folderName = "Brantle";
    static constexpr std::string_view fileName = "Brantle.json";
    static constexpr std::string_view unreadableFileName = "Brantle.unreadable.json";
    // A file whose arrays and objects nest deeper than this is not used: no
    // setting needs more than a few levels, and a value nested many thousand
    // levels deep would exhaust the stack of whatever walks it.
    static constexpr std::size_t maxNesting = 32;
    // A larger file is not used (it is set aside like one that does not
    // parse). Homes and exclusions for a thousand applications take about a
    // third of a megabyte; this leaves three times that.
    static constexpr std::uint64_t maxFileSize = 1024 * 1024;

    // The settings file under $XDG_CONFIG_HOME when that is an absolute path,
    // else under $HOME/.config; none when neither gives an absolute folder.
    static std::optional<std::filesystem::path> standardFile(
        std::optional<std::string_view> xdgConfigHome, std::optional<std::string_view> home);
    // The same, from this process's environment.
    static std::optional<std::filesystem::path> standardFile();

    // Removes the debris of killed writers and reads the file if there is one;
    // the folder is created at the first write. A test may lower the size
    // limit, so that a file beyond it stays small. The file is reached through
    // `files` (null: the real disk); through files that only read, nothing is
    // removed, copied aside or written.
    explicit QtDefaults(std::filesystem::path file, std::uint64_t sizeLimit = maxFileSize,
        std::shared_ptr<base::Files> files = nullptr);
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
    // Where an unusable file is first copied aside.
    std::filesystem::path unreadableFile() const { return m_file.parent_path() / unreadableFileName; }
    // Whether `name` is a lock file that the earlier writer of `file` can leave beside it.
    static bool isEarlierLockOf(std::string_view name, const std::filesystem::path& file);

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

    // The file's settings in `text`, or why it holds none.
    base::Result<base::json::Parsed> decode(std::string_view text) const;
    // Where a write goes (`base::Files::placeOfRecord`: a link in the file's
    // place leads to settings or nothing), or why nothing may be written.
    base::Result<base::Files::Place> place() const;
    // Whether the place may be written, saying once when that changes to no.
    bool mayWrite();
    // Reads the file again when it changed, setting an unusable one aside first.
    void refresh();
    void readFile();
    // Writes the values to the file.
    void write();
    void removeDebris();
    void report(std::string problem);
    void deliverReports();

    std::filesystem::path m_file;
    std::uint64_t m_sizeLimit;
    std::shared_ptr<base::Files> m_files;
    // The file's top-level object, with the changes made since.
    base::json::Value m_values;
    // Changes a failed write left: written with the next write, also over a
    // file changed by hand meanwhile. None removes the key.
    std::map<std::string, std::optional<base::json::Value>, std::less<>> m_unwritten;
    std::optional<Stamp> m_seen;
    bool m_firstLook = true;
    // The file cannot be used and cannot be set aside: writing would lose it.
    bool m_blocked = false;
    // The last write failed (reported once until one works).
    bool m_writeFailing = false;
    // A link in the file's place leads to something that is not settings (said once until it does).
    bool m_placeRefused = false;
    std::function<void(const std::string&)> m_problemHandler;
    std::vector<std::string> m_reports;
};

} // namespace platform::qt
