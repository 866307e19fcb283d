// The stage state file's record: any JSON decodes or fails as a value, and a
// record that decodes encodes to one that decodes to the same record.

#include "Base/Json.h"
#include "VelmorCore/Stages/StateFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto parsed = base::json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!parsed)
        return 0;
    const auto decoded = velmor::PersistedState::fromJson(*parsed);
    if (!decoded)
        return 0;
    const base::json::Value encoded = decoded->toJson();
    if (!base::json::allFinite(encoded))
        return 0;
    const auto again = velmor::PersistedState::fromJson(*base::json::parse(base::json::write(encoded)));
    if (!again || !(again->toJson() == encoded))
        std::abort();
    return 0;
}
