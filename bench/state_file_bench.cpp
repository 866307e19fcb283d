// Cost of a start that meets a state file as large as one is read, in the
// forms a start must get through quickly: a real state of eight configurations
// (what every start reads), and sixteen megabytes of "[" (a file that decodes
// to nothing, which once took 20 s and 1.3 GB before it was set aside). The
// brackets are loaded as the dry run loads them, through files that only read,
// so that each iteration meets the same file. Goal: the brackets are refused
// in well under a second, without memory beyond the text itself.

#include "Base/Json.h"
#include "Base/MemoryFiles.h"
#include "Base/ReadOnlyFiles.h"
#include "BrantleCore/State/RestoreStore.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

using brantle::RestoreState;
using brantle::RestoreStore;

namespace {

const std::filesystem::path stateURL = "/home/u/.local/share/Brantle/state.json";

void loadOf(benchmark::State& state, const std::string& text, RestoreStore::Outcome expected)
{
    const auto disk = std::make_shared<base::MemoryFiles>();
    disk->put(stateURL, text);
    const auto files = std::make_shared<base::ReadOnlyFiles>(disk);
    for (auto _ : state) {
        const RestoreStore::Loaded loaded = RestoreStore(stateURL, files).load();
        if (loaded.outcome != expected) {
            state.SkipWithError(("unexpected outcome: " + loaded.error).c_str());
            return;
        }
        benchmark::DoNotOptimize(loaded.state);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_LoadSixteenMegabytesOfBrackets(benchmark::State& state)
{
    loadOf(state, std::string(RestoreStore::maxFileSize, '['), RestoreStore::Outcome::undecodable);
}
BENCHMARK(BM_LoadSixteenMegabytesOfBrackets)->Unit(benchmark::kMillisecond);

void BM_LoadEightConfigurations(benchmark::State& state)
{
    RestoreState saved;
    for (int c = 0; c < 8; ++c) {
        velmor::DisplayMemory::LiveWindows live;
        for (int w = 0; w < 150; ++w)
            live.emplace(base::WindowId { static_cast<std::uint64_t>(w + 1) },
                velmor::DisplayMemory::Live(
                    velmor::WindowSignature("com.app" + std::to_string(w % 12), "Window " + std::to_string(w)),
                    base::Rect { 10.0 * w, 5.0 * w, 800, 600 }));
        saved.memory.record(live, "B@" + std::to_string(c) + ",0,1440x900", base::Date(1000 + c));
    }
    loadOf(state, base::json::write(saved.toJson()), RestoreStore::Outcome::loaded);
}
BENCHMARK(BM_LoadEightConfigurations)->Unit(benchmark::kMillisecond);

} // namespace
