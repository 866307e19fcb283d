#pragma once
// The simulated desktop's services that stand apart from its windows: user
// defaults, login items, global hot keys, the local key monitor and the bundle.
// Each has the few handles a test needs to play the user or the system. Main
// thread (the test's thread) only.

#include "Platform/Bundle.h"
#include "Platform/Defaults.h"
#include "Platform/GlobalHotKeys.h"
#include "Platform/KeyMonitor.h"
#include "Platform/LoginItems.h"
#include "Platform/MainLoop.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::sim {

// A map of typed values. A test plants any kind under any key, wrong kinds
// included, with `set`.
class SimDefaults final : public Defaults {
public:
    std::optional<DefaultsValue> object(std::string_view key) override;
    void set(std::string_view key, const DefaultsValue& value) override;
    void remove(std::string_view key) override;

    const std::map<std::string, DefaultsValue, std::less<>>& values() const { return m_values; }

private:
    std::map<std::string, DefaultsValue, std::less<>> m_values;
};

// notRegistered -> (register) -> enabled, or requiresApproval while the system
// asks for approval, until `approve`; (unregister) -> notRegistered. Without the
// program's own file (notFound) registering fails. A failure planted with
// `setFailure` makes both changes fail with that text, changing nothing.
class SimLoginItems final : public LoginItems {
public:
    Status status() override { return m_status; }
    base::Status registerItem() override;
    base::Status unregisterItem() override;
    void openSettings() override { ++m_settingsOpened; }

    void setStatus(Status status) { m_status = status; }
    void setNeedsApproval(bool needs) { m_needsApproval = needs; }
    // The user approves the item in the system settings.
    void approve();
    void setFailure(std::optional<std::string> message) { m_failure = std::move(message); }
    int settingsOpened() const { return m_settingsOpened; }

private:
    Status m_status = Status::notRegistered;
    bool m_needsApproval = false;
    std::optional<std::string> m_failure;
    int m_settingsOpened = 0;
};

// Registrations by id. A combination another client holds ("taken") fails
// with the status given for it; `press` plays the user pressing a combination.
class SimHotKeys final : public GlobalHotKeys {
public:
    // The status X11 reports for a key another client grabbed (BadAccess).
    static constexpr Status takenStatus = 10;

    explicit SimHotKeys(MainLoop& loop)
        : m_loop(loop)
    {
    }

    void installHandler(Handler handler) override { m_handler = std::move(handler); }
    Status registerHotKey(
        std::uint32_t keyCode, std::uint32_t modifiers, std::uint32_t signature, std::uint32_t id) override;
    void unregisterHotKey(std::uint32_t id) override;

    struct Registration {
        std::uint32_t keyCode = 0;
        std::uint32_t modifiers = 0;
        std::uint32_t signature = 0;
        std::uint32_t id = 0;

        friend bool operator==(const Registration&, const Registration&) = default;
    };
    // Ours, in registration order.
    std::vector<Registration> registered() const;

    void take(std::uint32_t keyCode, std::uint32_t modifiers, Status status = takenStatus);
    void release(std::uint32_t keyCode, std::uint32_t modifiers);
    // The handler hears the ids registered for this combination at the next turn
    // of the loop; false when none is registered.
    bool press(std::uint32_t keyCode, std::uint32_t modifiers);

private:
    using Combo = std::pair<std::uint32_t, std::uint32_t>;

    MainLoop& m_loop;
    Handler m_handler;
    std::map<std::uint32_t, Registration> m_registrations; // by id
    std::vector<std::uint32_t> m_order; // ids in registration order
    std::map<Combo, Status> m_taken;
};

// Monitors see a key press in the order they were added, until one consumes it.
class SimKeyMonitor final : public KeyMonitor {
public:
    MonitorId addLocalKeyDownMonitor(Handler handler) override;
    void removeMonitor(MonitorId id) override;
    void beep() override { ++m_beeps; }

    // The user presses a key in one of our windows; true when a monitor consumed it.
    bool typeKey(KeyDown key);
    int beeps() const { return m_beeps; }
    std::size_t monitorCount() const { return m_monitors.size(); }

private:
    std::map<MonitorId, Handler> m_monitors; // ids grow, so this is the order of adding
    MonitorId m_nextId = 1;
    int m_beeps = 0;
};

class SimBundle final : public Bundle {
public:
    static constexpr std::string_view defaultIdentifier = "org.brantle.Brantle";

    const std::string& identifier() const override { return m_identifier; }
    std::optional<std::string> infoString(std::string_view key) const override;
    std::vector<std::filesystem::path> resourceFolders() const override { return m_resourceFolders; }
    std::vector<std::string> preferredLanguages() const override { return m_languages; }

    void setIdentifier(std::string identifier) { m_identifier = std::move(identifier); }
    void setInfoString(std::string key, std::optional<std::string> value);
    void setResourceFolders(std::vector<std::filesystem::path> folders) { m_resourceFolders = std::move(folders); }
    void setPreferredLanguages(std::vector<std::string> languages) { m_languages = std::move(languages); }

private:
    std::string m_identifier { defaultIdentifier };
    std::map<std::string, std::string, std::less<>> m_info;
    std::vector<std::filesystem::path> m_resourceFolders;
    std::vector<std::string> m_languages { "en" };
};

} // namespace platform::sim
