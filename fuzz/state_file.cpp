// The state file: any bytes in place of "state.json" load without a crash; a
// file that loads saves and loads back to the same state, and one that does not
// is copied aside whole and never replaced unread.

#include "Base/MemoryFiles.h"
#include "BrantleCore/State/RestoreStore.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::filesystem::path url = "/home/u/.local/share/Brantle/state.json";
    auto files = std::make_shared<base::MemoryFiles>();
    files->put(url, bytes);
    brantle::RestoreStore store(url, files);
    const brantle::RestoreStore::Loaded loaded = store.load();
    switch (loaded.outcome) {
    case brantle::RestoreStore::Outcome::loaded: {
        if (!store.save(loaded.state).ok())
            break; // a number JSON cannot hold after all: refused, never written
        const brantle::RestoreStore::Loaded again = brantle::RestoreStore(url, files).load();
        if (again.outcome != brantle::RestoreStore::Outcome::loaded || !(again.state == loaded.state))
            std::abort();
        break;
    }
    case brantle::RestoreStore::Outcome::undecodable:
        if (!loaded.setAsideAs || files->contents(*loaded.setAsideAs) != bytes)
            std::abort();
        break;
    case brantle::RestoreStore::Outcome::missing:
    case brantle::RestoreStore::Outcome::unreadable:
        std::abort(); // the file is there and reads
    }
    return 0;
}
