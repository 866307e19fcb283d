#pragma once
// The one recorder of the settings window's shortcut rows. While it records a
// row (the row's `field`), the program's global hot keys are off and every key
// press in the program's windows goes to it, never to a window: a combination
// with Command, Option or Control, or a function key alone or with Shift,
// becomes the row's shortcut; Delete or Forward Delete alone removes it;
// Escape alone cancels; anything else beeps and shows a hint, and the
// recording goes on. A recording also ends with a second click on its row's
// button, a click on another row's button (which records that row instead) or
// `stop()` (the settings window stops it when it is hidden).
//
// Starting a recording unregisters every global hot key (HotKeys::shared()), so
// a combination that is a global shortcut now reaches the recorder instead of
// its action. When a recording ends the recorder announces `ended`, after the
// new shortcut is stored: the program registers the hot keys again then.
//
// One recorder lives for the whole process, `ShortcutRecorder::shared()`:
// Program (Brantle/Program.h) creates it over the platform's key monitor and
// installs it; a test installs its own. Main thread only.

// Qt's headers first: moc cannot read the standard library's <compare> before them.
#include <QObject>

#include "Brantle/App/Settings/Installed.h"
#include "Platform/KeyMonitor.h"
#include "Platform/Signal.h"
#include "VelmorCore/Keys/KeyCombo.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace brantle {

class ShortcutRecorder final : public QObject {
    Q_OBJECT

public:
    using Record = std::function<void(const velmor::KeyCombo&)>;
    using Clear = std::function<void()>;

    static constexpr std::string_view hintKey = "Add Command, Control or Option (or use a function key).";

    // What one key press does to a recording.
    enum class Outcome : std::uint8_t { record, clear, cancel, reject };
    struct Decision {
        Outcome outcome = Outcome::reject;
        std::optional<velmor::KeyCombo> combo; // for `record`

        friend bool operator==(const Decision&, const Decision&) = default;
    };

    explicit ShortcutRecorder(platform::KeyMonitor& keys);
    ~ShortcutRecorder() override;
    ShortcutRecorder(const ShortcutRecorder&) = delete;
    ShortcutRecorder& operator=(const ShortcutRecorder&) = delete;

    // The installed recorder; installing none is a programming error.
    static ShortcutRecorder& shared() { return Installed<ShortcutRecorder>::get("ShortcutRecorder::shared()"); }
    // Makes a recorder `shared()` for the lifetime of the installation.
    using Installation = Installed<ShortcutRecorder>::Installation;

    // The field being recorded; none while idle.
    const std::optional<std::string>& active() const { return m_active; }
    // A hint for the recording row (looked up); kept after a recording ends,
    // cleared when the next one starts.
    const std::optional<QString>& hint() const { return m_hint; }

    // A recording ended, after its shortcut is stored.
    platform::Signal<> ended;

    // Starts recording `field`, ending another field's recording first; or
    // ends the recording when `field` is the one recording.
    void toggle(const std::string& field, Record record, Clear clear);
    // Ends the recording, if one runs.
    void stop();

    // The hot-key modifier mask (velmor::KeyCombo bits) of a key event's
    // modifier flags (platform::KeyModifierFlags); every other flag is dropped.
    static std::uint32_t carbon(std::uint32_t modifierFlags);
    // The recording's answer to one key press.
    static Decision decide(const platform::KeyDown& key);

Q_SIGNALS:
    void activeChanged();
    void hintChanged();

private:
    void pressed(const platform::KeyDown& key, const Record& record, const Clear& clear);
    void setHint(std::optional<QString> hint);

    platform::KeyMonitor& m_keys;
    std::optional<std::string> m_active;
    std::optional<QString> m_hint;
    std::optional<platform::KeyMonitor::MonitorId> m_monitor;
};

void PrintTo(ShortcutRecorder::Outcome outcome, std::ostream* os);
void PrintTo(const ShortcutRecorder::Decision& decision, std::ostream* os);

} // namespace brantle
