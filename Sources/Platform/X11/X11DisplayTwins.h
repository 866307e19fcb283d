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
// missing, unreadable or undecodable file remembers nothing (and the next write
// replaces it); after a write that failed, the new EDIDs are remembered and the
// write is tried again at the next `remember`. Without a file, everything is
// remembered for this run only. Made and used on one thread.

#include "Base/Files.h"
#include "Base/Result.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace platform::x11 {

class DisplayTwins {
public:
    static constexpr std::string_view fileName = "display-twins.json";
    static constexpr std::int64_t currentVersion = 1;
    // A larger file is not read: a few hundred monitors take a few kilobytes.
    static constexpr std::uint64_t maxFileSize = 64 * 1024;

    // Reads `file` now, through `files` (null: the real disk), and removes what
    // a write of it cut off by a crash left behind; none: no file.
    explicit DisplayTwins(
        std::optional<std::filesystem::path> file = std::nullopt, std::shared_ptr<base::Files> files = nullptr);

    const std::set<std::string>& edids() const { return m_edids; }

    // Remembers `shared` too, and writes the file when one of them is new (or
    // an earlier write failed): the write's error, if any.
    base::Status remember(const std::set<std::string>& shared);

private:
    void load();

    std::optional<std::filesystem::path> m_file;
    std::shared_ptr<base::Files> m_files;
    std::set<std::string> m_edids;
    bool m_unwritten = false; // remembered, but the file does not hold them all yet
};

} // namespace platform::x11
