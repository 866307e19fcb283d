// A translations file: any bytes parse to a table or to an error value.

#include "TolvaL10n/StringsTable.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto table = tolva::StringsTable::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (table) {
        for (const auto& [key, value] : table->entries())
            (void)table->value(key);
    }
    return 0;
}
