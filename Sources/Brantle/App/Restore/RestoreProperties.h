#pragma once
// The restore controller's published properties, which the status menu and
// the shell read: their values, and the signal that announces each change.
// The controller alone publishes them, from one place; its parts read them
// through the context (RestoreContext.h) and hand their news to the
// controller through signals of their own. Main thread only.

#include "BrantleCore/Restore/RestoreReport.h"
#include "Platform/Signal.h"

#include "Base/Date.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <type_traits>
#include <utility>

namespace brantle {

// The properties the status menu and the shell observe.
enum class RestoreProperty : std::uint8_t {
    trusted,
    mirelleRunning,
    watching,
    setupName,
    lastReport,
    lastSaved,
    waitingFor,
    canUndo,
};

void PrintTo(RestoreProperty property, std::ostream* os);

class RestoreProperties {
public:
    struct Values {
        bool trusted = false;
        bool mirelleRunning = false;
        std::int64_t watching = 0;
        std::string setupName;
        std::optional<RestoreReport> lastReport;
        std::optional<base::Date> lastSaved;
        std::optional<std::string> waitingFor;
        bool canUndo = false;
    };

    // Starts with the given access and every other property at its initial value.
    explicit RestoreProperties(bool trusted) { m_values.trusted = trusted; }
    RestoreProperties(const RestoreProperties&) = delete;
    RestoreProperties& operator=(const RestoreProperties&) = delete;

    const Values& values() const { return m_values; }
    platform::Signal<RestoreProperty> changed;

    // Changes a property, announcing it only when its value changes.
    template <class T> void publish(T Values::*field, std::type_identity_t<T> value, RestoreProperty property)
    {
        if (m_values.*field == value)
            return;
        m_values.*field = std::move(value);
        changed.emit(property);
    }

private:
    Values m_values;
};

} // namespace brantle
