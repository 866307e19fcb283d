// Cost of normalising window titles and scoring signature pairs, over a few
// thousand generated browser, terminal, editor and mail titles; and of
// normalising one hostile 100,000-character title (goal: under 1 ms).

#include "VelmorCore/Identity/WindowSignature.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

using velmor::WindowSignature;

namespace {

// Times the steps of comparing windows by title, each on its own: normalising a title, scoring two
// signatures directly, making a match key and scoring two ready keys. The signatures are generated
// once from a fixed seed and shared by these benchmarks, which walk through them in a circle so
// that a result averages over the kinds of title. The kinds take turns by index, which lets the
// pair benchmarks find a partner of the same kind four places on. The long-title benchmarks build
// their own input instead.
std::vector<WindowSignature> generatedSignatures(std::size_t count)
{
    std::mt19937 random(20261216);
    // Returns the plain character pointer here, not a string, so a sum that starts with a pick
    // needs a std::string around it.
    auto pick = [&](const auto& list) { return list[random() % std::size(list)]; };
    const char* pages[] = { "Inbox", "Pull request #4821 \u00B7 brantle/brantle", "Weather in Z\u00FCrich", "YouTube",
        "Stack Overflow - How do I sort a vector", "Caf\u00E9 menu", "\u65E5\u672C\u8A9E\u306E\u30DA\u30FC\u30B8" };
    const char* browsers[] = { "Google Chrome", "Mozilla Firefox", "Brave", "Microsoft Edge", "Chromium" };
    const char* dashes[] = { " - ", " \u2013 ", " \u2014 " };
    const char* files[] = { "main.cpp", "README.md", "Report Q3.docx", "notes.txt", "DisplayMemory.h" };
    const char* processes[] = { "-zsh", "vim", "bash", "make", "ssh", "htop" };
    const char* folders[] = { "~/src/brantle", "user", "~", "/var/log", "\u25C2 build" };

    std::vector<WindowSignature> signatures;
    signatures.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::string title;
        std::string bundle;
        std::optional<std::string> path;
        switch (i % 4) {
        case 0: // browser, often with an unread counter and sometimes a profile
            bundle = "com.google.Chrome";
            title = pick(pages);
            if (random() % 2)
                title += " (" + std::to_string(random() % 200) + ")";
            title += pick(dashes);
            title += pick(browsers);
            if (random() % 4 == 0)
                title += std::string(pick(dashes)) + "Work";
            break;
        case 1: // terminal
            // Drawn from two applications, so about half of the terminal pairs differ in bundle
            // identifier.
            bundle = random() % 2 ? "com.apple.Terminal" : "com.googlecode.iterm2";
            title = std::string(pick(folders)) + " \u2014 " + pick(processes) + " \u2014 "
                + std::to_string(80 + random() % 120) + "\u00D7" + std::to_string(24 + random() % 40);
            break;
        case 2: { // editor with a document and an unsaved marker
            bundle = "com.microsoft.VSCode";
            const std::string file = pick(files);
            title = file + " \u2014 brantle";
            if (random() % 3 == 0)
                title += " \u2014 Edited";
            // The file name is drawn once and used for both title and path, so the two agree.
            path = "/home/user/src/" + file;
            break;
        }
        default: // plain application titles
            bundle = "org.example.mail";
            // The index makes each of these titles different, while the other kinds repeat theirs.
            title = std::string(pick(pages)) + "  " + std::to_string(i);
            break;
        }
        // Moving from the three locals is fine because they are declared anew for each signature.
        signatures.emplace_back(std::move(bundle), std::move(title), std::move(path));
    }
    return signatures;
}

const std::vector<WindowSignature>& signatures()
{
    // 4000 signatures make 1000 of each kind. They are built at the first call, which each caller
    // makes before its loop.
    static const std::vector<WindowSignature> all = generatedSignatures(4000);
    return all;
}

void normalizeTitles(benchmark::State& state)
{
    const auto& all = signatures();
    std::size_t i = 0;
    for (auto _ : state) {
        // The index wraps round, so the loop may run for more iterations than there are
        // signatures.
        const WindowSignature& s = all[i++ % all.size()];
        benchmark::DoNotOptimize(WindowSignature::normalize(s.title, s.bundleID));
    }
}
BENCHMARK(normalizeTitles);

void matchScoreOfPairs(benchmark::State& state)
{
    const auto& all = signatures();
    std::size_t i = 0;
    for (auto _ : state) {
        // Neighbours four apart share an application, so most pairs normalise both titles.
        const WindowSignature& a = all[i % all.size()];
        // As 4000 is a multiple of four, the pairing keeps to one kind across the wrap too: 3998
        // is paired with 4002 % 4000 = 2, both editors.
        const WindowSignature& b = all[(i + 4) % all.size()];
        ++i;
        benchmark::DoNotOptimize(a.matchScore(b, velmor::WindowSignature::AppOnly::refused));
    }
}
BENCHMARK(matchScoreOfPairs);

void makeMatchKeys(benchmark::State& state)
{
    const auto& all = signatures();
    std::size_t i = 0;
    // A new key is made and released in each iteration, so both are in the time.
    for (auto _ : state)
        benchmark::DoNotOptimize(WindowSignature::MatchKey(all[i++ % all.size()]));
}
BENCHMARK(makeMatchKeys);

void scoreMatchKeys(benchmark::State& state)
{
    std::vector<WindowSignature::MatchKey> keys;
    // All keys are made before the loop, so scoring alone is timed; makeMatchKeys has the cost of
    // making them. The pairs are those of matchScoreOfPairs, which allows the two to be compared.
    for (const WindowSignature& s : signatures())
        keys.emplace_back(s);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            keys[i % keys.size()].score(keys[(i + 4) % keys.size()], velmor::WindowSignature::AppOnly::refused));
        ++i;
    }
}
BENCHMARK(scoreMatchKeys);

// A title is input from any program: a long run of blanks between a browser
// name (or none) and one more character, in an ordinary and a terminal
// application.
void normalizeLongTitle(benchmark::State& state, std::string head, std::string bundleID)
{
    // Always 100,000 bytes: "Brave" takes 5, the blanks 99,994 and the x one. The x keeps the
    // blanks inside the title, where trimming the ends cannot remove them. A head longer than
    // 99,999 would make the unsigned subtraction wrap.
    const std::string title = head + std::string(100'000 - head.size() - 1, ' ') + "x";
    for (auto _ : state)
        benchmark::DoNotOptimize(WindowSignature::normalize(title, bundleID));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * title.size()));
}
BENCHMARK_CAPTURE(normalizeLongTitle, browserName, std::string("Brave"), std::string("org.example.mail"))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(normalizeLongTitle, noBrowserName, std::string("Docs"), std::string("org.example.mail"))
    ->Unit(benchmark::kMicrosecond);
// Here a complete browser suffix is followed by the dash of what could be another one, and only
// then by the blanks.
BENCHMARK_CAPTURE(normalizeLongTitle, browserSuffixTail, std::string("Docs - Brave -"), std::string("org.example.mail"))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(normalizeLongTitle, terminalBrowserName, std::string("Brave"), std::string("com.apple.Terminal"))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(normalizeLongTitle, terminalNoBrowserName, std::string("Docs"), std::string("com.apple.Terminal"))
    ->Unit(benchmark::kMicrosecond);

} // namespace
