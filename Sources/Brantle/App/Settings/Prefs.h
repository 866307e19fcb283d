#pragma once
// The program's one settings store over the user defaults (`platform::Defaults`). It
// reads every setting once when it is made, and writes a setting back at once
// whenever it is set (the homes only when they changed). It never reads the
// defaults again: a change made outside the program while it runs is not seen
// (the trace log's "traceOff" is read by the trace log itself). A stored value
// of the wrong kind reads as the setting's default and is not rewritten until
// the setting is next set (PrefsCoding.h). A stored shortcut that the shortcut
// recorder would refuse (no Command, Option or Control, and no function key)
// is no shortcut and stays stored as it is; the trace says so once, at creation.
//
// One Qt signal, `changed`, names the setting after every set, also when the
// value stays the same (the defaults are written again then too); `onChange`
// follows one setting. Launch at login is not a user default: it goes to the
// login-item service, and readers ask that service for the state.
//
// Each stored setting is one row in Prefs.cpp (its key, where its value lives,
// how it reads and writes) and one case of `Setting`.
//
// One store lives for the whole process, `Prefs::shared()`: Program
// (Brantle/Program.h) creates it over the platform's services and installs it;
// a test installs its own.
// Main thread only.

#include "Brantle/App/Settings/ShortcutKey.h"
#include "BrantleCore/Organize/OrganizeTypes.h"
#include "BrantleCore/Organize/QuitRule.h"
#include "BrantleCore/Restore/Exclusions.h"
#include "BrantleCore/Restore/RestoreMode.h"
#include "BrantleCore/Restore/UnplugTidy.h"
#include "QuorvelCore/AppHomes.h"
#include "VelmorCore/Keys/KeyCombo.h"

#include "Base/Date.h"

#include <QObject>

#include <array>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class Defaults;
class DefaultsValue;
class LoginItems;
} // namespace platform

namespace brantle {

class Trace;
namespace prefs {
struct StoredShortcut;
} // namespace prefs

class Prefs final : public QObject {
    Q_OBJECT

public:
    // A read-only run (a demo or a display simulation) never rewrites the
    // user's settings on its own: legacy pins stay pins.
    enum class Run : std::uint8_t { normal, readOnly };

    // What `changed` names: each setting (a shortcut by its key's name), and
    // the login item after it was registered or unregistered (or failed to be).
    enum class Setting : std::uint8_t {
        mode,
        exclusions,
        restoreKey,
        saveKey,
        organizeKey,
        cycleKey,
        cycleBackKey,
        undoOrganizeKey,
        overviewKey,
        plannerKey,
        onboardingDone,
        goneDisplay,
        organizeRanking,
        pileStyle,
        organizeExcluded,
        pins,
        homes,
        plannerSeen,
        quitChoice,
        loginItem,
    };
    Q_ENUM(Setting)

    // Where a shortcut's row stands in the settings window.
    enum class ShortcutTab : std::uint8_t { general, organize };
    // One global shortcut: its key in the user defaults (its case's name), the
    // setting `changed` names for it, what it is when the key is absent or
    // unreadable, and its row in the settings window (title and object name).
    struct ShortcutSetting {
        ShortcutKey key;
        std::string_view defaultsKey;
        Setting setting;
        std::optional<velmor::KeyCombo> fallback;
        std::string_view title;
        ShortcutTab tab;
        const char* rowName;
    };
    // Every shortcut, in the one order the status menu lists them, the settings
    // window shows their rows and the hot keys are registered (of two equal
    // combinations the earlier wins). A new shortcut is a case of ShortcutKey,
    // a case of Setting, a row here, its menu item and the command it runs.
    static const std::array<ShortcutSetting, shortcutCount>& shortcuts();
    static std::string_view defaultsKey(ShortcutKey key);
    // What a shortcut is when its key is absent or unreadable.
    static std::optional<velmor::KeyCombo> defaultShortcut(ShortcutKey key);

    // Reads every setting, then turns legacy pins into homes on `displays` (the
    // current displays in setup order) unless the run is read-only.
    Prefs(platform::Defaults& defaults, platform::LoginItems& loginItems, Trace& trace, Run run,
        const std::vector<quorvel::HomeDisplay>& displays);
    ~Prefs() override;

    // The installed store; installing none is a programming error.
    static Prefs& shared();
    // Makes a store `shared()` for the lifetime of this object.
    class Installation {
    public:
        explicit Installation(Prefs& prefs);
        ~Installation();
        Installation(const Installation&) = delete;
        Installation& operator=(const Installation&) = delete;

    private:
        Prefs* m_previous;
    };

    // True when BRANTLE_DEMO_MENU is exactly "1" or BRANTLE_SIMULATE_DISPLAYS is
    // present with any value, the empty one included.
    static bool isReadOnlyRun(
        std::optional<std::string_view> demoMenu, std::optional<std::string_view> simulateDisplays);
    // The same for this process's environment, read once.
    static bool readOnlyRun();

    RestoreMode mode() const { return m_mode; }
    void setMode(RestoreMode mode);
    // Applications whose windows restore never moves ("dontMove").
    const Exclusions& exclusions() const { return m_exclusions; }
    void setExclusions(const Exclusions& exclusions);
    std::optional<velmor::KeyCombo> shortcut(ShortcutKey key) const { return m_shortcuts[key]; }
    void setShortcut(ShortcutKey key, const std::optional<velmor::KeyCombo>& combo);
    bool onboardingDone() const { return m_onboardingDone; }
    void setOnboardingDone(bool done);
    GoneDisplayChoice goneDisplay() const { return m_goneDisplay; }
    void setGoneDisplay(GoneDisplayChoice choice);
    OrganizeRanking organizeRanking() const { return m_organizeRanking; }
    void setOrganizeRanking(OrganizeRanking ranking);
    PileStyle pileStyle() const { return m_pileStyle; }
    void setPileStyle(PileStyle style);
    // Applications auto-organize leaves alone.
    const Exclusions& organizeExcluded() const { return m_organizeExcluded; }
    void setOrganizeExcluded(const Exclusions& excluded);
    // Legacy per-application pins, kept until they can become homes.
    const quorvel::BundleMap<OrganizePin>& pins() const { return m_pins; }
    void setPins(const quorvel::BundleMap<OrganizePin>& pins);
    const quorvel::AppHomes& homes() const { return m_homes; }
    // Writes only when the homes differ from the current ones.
    void setHomes(const quorvel::AppHomes& homes);
    bool plannerSeen() const { return m_plannerSeen; }
    void setPlannerSeen(bool seen);
    QuitChoice quitChoice() const { return m_quitChoice; }
    void setQuitChoice(QuitChoice choice);

    // Registers or unregisters the program as a login item; a failure is traced.
    void setLaunchAtLogin(bool launch);
    // When the user chose to keep an organized arrangement at quit; read from
    // the defaults at each call (the quit handling writes it).
    std::optional<base::Date> keptArrangement() const;
    // Stores the organize time of the arrangement kept at a quit, straight
    // into the defaults (no signal: nothing observes it).
    void writeKeptArrangement(base::Date at);

    // The organize planner's settings for a run on `displays`.
    OrganizeSettings organizeSettings(const std::vector<quorvel::HomeDisplay>& displays) const;
    // Turns the legacy pins whose display is in `displays` into homes and writes
    // both keys; writes nothing when no pin could move or the run is read-only.
    void migratePins(const std::vector<quorvel::HomeDisplay>& displays);

    // The setting of a shortcut.
    static Setting setting(ShortcutKey key);

    // Calls `slot` after each change of `setting` while `context` lives (on
    // the main thread, as the signal comes).
    template <class Slot> QMetaObject::Connection onChange(Setting setting, const QObject* context, Slot slot)
    {
        return connect(this, &Prefs::changed, context, [setting, slot = std::move(slot)](Setting changed) {
            if (changed == setting)
                slot();
        });
    }

Q_SIGNALS:
    void changed(brantle::Prefs::Setting setting);

private:
    template <class T> struct Row;
    struct Rows;

    // Says when a stored shortcut is not taken as it stands.
    void traceStoredShortcut(ShortcutKey key, const prefs::StoredShortcut& read);
    void write(std::string_view key, const platform::DefaultsValue& value);
    template <class T> void load(const Row<T>& row);
    // Writes the row's value, or removes its key when the value is stored as nothing.
    template <class T> void store(const Row<T>& row);
    // Sets, stores and announces the row's value.
    template <class T> void set(const Row<T>& row, T value);

    platform::Defaults& m_defaults;
    platform::LoginItems& m_loginItems;
    Trace& m_trace;
    Run m_run;

    RestoreMode m_mode = RestoreMode::automatic;
    Exclusions m_exclusions;
    PerShortcut<std::optional<velmor::KeyCombo>> m_shortcuts;
    bool m_onboardingDone = false;
    GoneDisplayChoice m_goneDisplay = GoneDisplayChoice::tidy;
    OrganizeRanking m_organizeRanking = OrganizeRanking::windowCount;
    PileStyle m_pileStyle = PileStyle::cascade;
    Exclusions m_organizeExcluded;
    quorvel::BundleMap<OrganizePin> m_pins;
    quorvel::AppHomes m_homes;
    bool m_plannerSeen = false;
    QuitChoice m_quitChoice = QuitChoice::ask;
};

void PrintTo(Prefs::Setting setting, std::ostream* os);

} // namespace brantle
