#pragma once
// What the display ids remember from one run to the next: the EDIDs (by
// `Edid::idText`) that two connected monitors have been seen to share. The ids
// of such monitors carry their connector whether the twin is attached or not
// (X11ScreensIdentity.h), so the monitor that stays when its twin is unplugged
// keeps its id, and with it what was learned of its windows.
//
// Kept in a small file of its own, "display-twins.json" in the program's folder
// beside the state file: {"twins": [...], "version": 1}, pretty-printed with
// sorted keys, replaced atomically whenever an EDID joins. The set only grows. A
// missing, unreadable or undecodable file (one that repeats a key included)
// remembers nothing. Without a file,
// everything is remembered for this run only.
//
// The record never lands on anything else: it is written where nothing is
// yet, or over a file that holds such a record. A symbolic link in its place
// is written through as the program's three files share it
// (`base::Files::placeOfRecord`: only to nothing, an empty file or such a
// record; the link stays). Its own file that holds something else is copied
// aside first ("display-twins.unreadable.json", or the next free numbered
// name) and then replaced, as the state file is. A link to anything else (the
// state file, the settings, a user's file, a device), and anything in its
// place that is not a regular file, is left as it is: the twins are then
// remembered for this run only. After a write
// that did not happen, the new EDIDs are remembered and the write is tried
// again at the next `remember`.
//
// Each such problem is reported once, in words for the trace log (a failed
// write again after one that worked); problems found before a handler is set
// reach it when it is set. Made and used on one thread.

#include "Base/Files.h"
#include "Base/Result.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace platform::x11 {

class DisplayTwins {
public:
    static constexpr std::string_view fileName = "display-twins.json";
    static constexpr std::string_view unreadableFileName = "display-twins.unreadable.json";
    static constexpr std::int64_t currentVersion = 1;
    // A larger file is not read, nor written: a few hundred monitors take a few kilobytes.
    static constexpr std::uint64_t maxFileSize = 64 * 1024;

    // Reads `file` now, through `files` (null: the real disk), and removes what
    // a write of it cut off by a crash left behind; none: no file.
    explicit DisplayTwins(
        std::optional<std::filesystem::path> file = std::nullopt, std::shared_ptr<base::Files> files = nullptr);

    const std::set<std::string>& edids() const { return m_edids; }

    // Remembers `shared` too, and writes the file when one of them is new (or
    // an earlier write did not happen): why it was not written, if it was not.
    base::Status remember(const std::set<std::string>& shared);

    void setProblemHandler(std::function<void(const std::string&)> handler);

private:
    // Whether the record may go in its place (or where the links there lead),
    // with what is there that must be copied aside first; why it may not.
    struct Place {
        std::optional<std::string> setAside;
    };
    base::Result<Place> place() const;
    void load();
    base::Status write();
    void report(std::string problem);

    std::optional<std::filesystem::path> m_file;
    std::shared_ptr<base::Files> m_files;
    std::set<std::string> m_edids;
    bool m_unwritten = false; // remembered, but the file does not hold them all yet
    bool m_placeRefused = false; // said that the record cannot be kept where it should be
    bool m_writeFailing = false; // said that the last write failed
    std::function<void(const std::string&)> m_problemHandler;
    std::vector<std::string> m_reports;
};

} // namespace platform::x11
