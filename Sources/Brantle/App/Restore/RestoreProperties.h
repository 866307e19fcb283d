#pragma once
// The restore controller's published properties, which the status menu reads
// when it opens and the controller's parts read through the context
// (RestoreContext.h). The controller alone publishes them, from one place; its
// parts hand their news to it through signals of their own. Main thread only.

#include "BrantleCore/Restore/RestoreReport.h"

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace brantle {

class RestoreProperties {
public:
    struct Values {
        bool trusted = false;
        bool mirelleRunning = false;
        std::int64_t watching = 0;
        std::string setupName;
        std::optional<RestoreReport> lastReport;
        std::optional<std::string> waitingFor;
        bool canUndo = false;
    };

    // Starts with the given access and every other property at its initial value.
    explicit RestoreProperties(bool trusted) { m_values.trusted = trusted; }
    RestoreProperties(const RestoreProperties&) = delete;
    RestoreProperties& operator=(const RestoreProperties&) = delete;

    const Values& values() const { return m_values; }

    // Changes a property.
    template <class T> void publish(T Values::*field, std::type_identity_t<T> value)
    {
        m_values.*field = std::move(value);
    }

private:
    Values m_values;
};

} // namespace brantle
