#pragma once
// Remembered window frames per display configuration, named by the
// configuration key. A plain value: copying copies, and every operation changes
// only the memory it is called on. Frames are top-left-origin screen points.
// Results never depend on the iteration order of a map: live windows are walked
// in ascending window id and every pairing ends in a complete tie-break.

#include "Base/Date.h"
#include "Base/Ids.h"
#include "Base/JsonValue.h"
#include "Base/Rect.h"
#include "Base/Result.h"
#include "VelmorCore/Identity/WindowSignature.h"

#include <cstddef>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace velmor {

class DisplayMemory {
public:
    static constexpr std::size_t maxConfigurations = 8;
    static constexpr std::size_t maxWindowsPerConfiguration = 150;
    static constexpr double forgetAfter = 2'592'000; // seconds: 30 days

    // One remembered window of one configuration. `window` is the live window the
    // entry is bound to; the binding is never stored and equality ignores it.
    // Whether a window was maximized by its window manager when it was seen:
    // `frame` is then the maximized frame, and the window is maximized again
    // when it is put back there.
    enum class Maximized { no, yes };

    struct Entry {
        WindowSignature signature;
        base::Rect frame;
        base::Date seen;
        std::optional<base::WindowId> window;
        Maximized maximized = Maximized::no;

        Entry(WindowSignature signature, base::Rect frame, base::Date seen, std::optional<base::WindowId> window,
            Maximized maximized = Maximized::no)
            : signature(std::move(signature))
            , frame(frame)
            , seen(seen)
            , window(window)
            , maximized(maximized)
        {
        }

        bool isBound() const { return window.has_value(); }

        friend bool operator==(const Entry& a, const Entry& b)
        {
            return a.signature == b.signature && a.frame == b.frame && a.seen == b.seen && a.maximized == b.maximized;
        }
    };

    // A window as seen now; no frame when it could not be read.
    struct Live {
        WindowSignature signature;
        std::optional<base::Rect> frame;
        Maximized maximized = Maximized::no;

        Live(WindowSignature signature, std::optional<base::Rect> frame, Maximized maximized = Maximized::no)
            : signature(std::move(signature))
            , frame(frame)
            , maximized(maximized)
        {
        }

        friend bool operator==(const Live&, const Live&) = default;
    };

    // Live windows by window id; std::map keeps them in ascending id.
    using LiveWindows = std::map<base::WindowId, Live>;

    // One screen of a configuration key; no id when the display has none.
    struct Screen {
        std::optional<std::string> id;
        base::Rect frame;

        Screen(std::optional<std::string> id, base::Rect frame)
            : id(std::move(id))
            , frame(frame)
        {
        }

        friend bool operator==(const Screen& a, const Screen& b);
    };

    // How a remembered frame was matched to a live window.
    enum class Match { tied, title, arrangement };
    static std::string_view raw(Match match);
    static std::optional<Match> matchFromRaw(std::string_view raw);
    friend void PrintTo(Match match, std::ostream* os) { *os << raw(match); }
    friend std::ostream& operator<<(std::ostream& os, Match match) { return os << raw(match); }

    struct Matched {
        base::Rect frame;
        Match how;

        friend bool operator==(const Matched&, const Matched&) = default;
    };

    // Whether matching may pair the windows left over by signature by their
    // place in the application's arrangement.
    enum class Arrange { off, on };
    // Whether pairing scores signatures or only accepts exactly equal ones.
    enum class Pairing { scored, exactOnly };

    // Position in reading order (0 to 1) and share of the total area (0 to 1).
    struct Arranged {
        double position;
        double share;

        friend bool operator==(const Arranged&, const Arranged&) = default;
    };

    // The empty memory.
    DisplayMemory() = default;

    // The key of a display configuration: per screen "id@x,y,wxh" (standardised
    // and rounded, "?" without id), sorted by code point and joined by "|".
    // Independent of the order of the screens.
    static std::string key(const std::vector<Screen>& screens);
    // The screens of a key in the key's order; none when it is malformed or names
    // no screen.
    static std::optional<std::vector<Screen>> screens(std::string_view key);

    // Known configurations, least recently recorded first.
    const std::vector<std::string>& configurations() const { return m_configurations; }

    // Matching: ties windows to remembered entries of `key` (tied, then by
    // signature, then optionally by arrangement) and binds the pairs. Changes
    // only bindings.
    std::map<base::WindowId, Matched> match(const LiveWindows& windows, std::string_view key, Arrange arrange);
    // The frames that `match` gives for the same arguments.
    std::map<base::WindowId, base::Rect> restore(const LiveWindows& windows, std::string_view key, Arrange arrange);

    // Window id to the index of the first entry bound to it.
    static std::map<base::WindowId, std::size_t> tiedIndex(const std::vector<Entry>& entries);
    // One-to-one pairs of live windows and unbound entries: best score, then
    // nearest frame, then smaller window id, then smaller entry index.
    static std::map<base::WindowId, std::size_t> pairs(
        const LiveWindows& windows, const std::vector<Entry>& entries, Pairing pairing);
    // Reading-order position and area share of each frame, in the given order.
    static std::vector<Arranged> arrangement(const std::vector<base::Rect>& frames);
    // One-to-one pairs, within each application, of live windows with frames and
    // the newest unbound entries, by position and share.
    static std::map<base::WindowId, std::size_t> arrangementPairs(
        const LiveWindows& windows, const std::vector<Entry>& entries);

    // Recording: refreshes or adds the entries of the windows with finite frames under
    // `key`, makes it the most recent configuration, binds the same windows
    // elsewhere where that is unambiguous, and prunes. The empty key is ignored.
    void record(const LiveWindows& windows, std::string_view key, base::Date now);
    // Binds, in every configuration but `exceptKey`, the one unbound entry that
    // shares a document path or normalised title with exactly one free window.
    void bindElsewhere(const LiveWindows& windows, std::string_view exceptKey);
    // Drops unbound entries older than `forgetAfter`, entries beyond
    // `maxWindowsPerConfiguration`, empty and surplus configurations.
    void prune(base::Date now);
    // Unbinds every entry bound to a window that is not in `liveIds`.
    void forget(const std::set<base::WindowId>& liveIds);
    // Takes the configuration remembered under `former` as `key`'s, when `key`
    // has none: the same displays, named by ids they had before (a monitor whose
    // id changed once the platform learned it has a twin). It keeps its entries
    // and its place among the configurations. Whether it took one.
    bool adopt(std::string_view former, std::string_view key);

    // The entries of `key` in list order; empty for an unknown key.
    const std::vector<Entry>& entries(std::string_view key) const;
    // The frame of every bound entry of `key`.
    std::map<base::WindowId, base::Rect> frames(std::string_view key) const;
    // The frame of the first entry of `key` bound to `window`.
    std::optional<base::Rect> frame(base::WindowId window, std::string_view key) const;
    // Whether the first entry of `key` bound to `window` was maximized.
    bool maximized(base::WindowId window, std::string_view key) const;

    // Where to put a window: the remembered frame, else the saved one, brought
    // onto the visible frames (`Geometry::fit`, reach 40); none without either.
    static std::optional<base::Rect> placement(const std::optional<base::Rect>& remembered,
        const std::optional<base::Rect>& saved, const std::vector<base::Rect>& visible);

    // {"configurations": [{"key": k, "windows": [entry...]}...]}, least recent first;
    // an entry is {"signature", "frame", "seen"} and "maximized": true when it was.
    base::json::Value toJson() const;
    // Strict: any decoding error fails as a whole. Drops entries that lie off every
    // screen of a readable key, empty configurations and the oldest beyond eight.
    static base::Result<DisplayMemory> fromJson(const base::json::Value& value);

    friend bool operator==(const DisplayMemory&, const DisplayMemory&) = default;

private:
    std::vector<Entry>* list(const std::string& key);
    void makeMostRecent(const std::string& key);
    // Drops the least recently recorded configurations beyond the limit.
    void keepNewestConfigurations();

    // Keys are kept composed (NFC), so that canonically equal keys are one key.
    std::map<std::string, std::vector<Entry>> m_entries;
    std::vector<std::string> m_configurations;
};

std::ostream& operator<<(std::ostream& os, const DisplayMemory::Entry& entry);
std::ostream& operator<<(std::ostream& os, const DisplayMemory::Screen& screen);
std::ostream& operator<<(std::ostream& os, const DisplayMemory::Matched& matched);

} // namespace velmor
