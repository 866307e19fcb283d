// Application homes as the settings store keeps them: any text loads (as no
// homes when it does not decode in full), and what loads writes back to data
// that loads to equal homes.

#include "QuorvelCore/AppHomes.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const quorvel::AppHomes homes = quorvel::AppHomes::load(std::string(reinterpret_cast<const char*>(data), size));
    const std::optional<std::string> written = homes.data();
    if (!written)
        std::abort();
    // Names that are not UTF-8 are written as U+FFFD: compare what the written
    // form loads to, twice.
    const quorvel::AppHomes once = quorvel::AppHomes::load(written);
    if (!(quorvel::AppHomes::load(once.data()) == once))
        std::abort();
    return 0;
}
