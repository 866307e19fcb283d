// Cost of one round of stage suggestions over a desktop of 300 windows with
// realistic titles and document paths: terminals and editors spread over a
// dozen projects, browsers on repositories, documentation and mail, chat and
// other applications.

#include "VelmorCore/Stages/Suggestions.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

using velmor::StageSuggester;
using velmor::SuggestionWindow;
using velmor::WindowSignature;

namespace {

// Generates a desktop whose windows point to projects in different ways, then times the suggester
// on it. For each window a project and a folder are drawn first, and the kind of window, which
// goes round by index, decides how much of them shows: a full path, a project name with a document
// path, a bare name or nothing. The suggester thus has to bring together strong and weak signs of
// the same project. The fixed seed repeats the same desktop on every run.
std::vector<SuggestionWindow> generatedWindows(std::size_t count)
{
    std::mt19937 random(20240307);
    // Returns a std::string, so picks can be joined with + directly.
    auto pick = [&](const auto& list) { return std::string(list[random() % std::size(list)]); };
    const char* projects[] = { "widgets", "brantle", "shop-frontend", "api_server", "Caf\u00E9Menu", "infra",
        "mobile-app", "data pipeline", "notes", "blog", "ml-experiments", "tools" };
    const char* roots[] = { "/Users/ann/Code/", "/Users/ann/Developer/clients/", "/Volumes/Work/repos/",
        "/Users/ann/Library/Mobile Documents/com~apple~CloudDocs/" };
    // The empty leaf leaves the window in the project's top folder; the others put it one or two
    // levels below.
    const char* leaves[] = { "", "/src", "/Sources/App", "/docs", "/tests/unit", "/lib/core" };
    const char* files[] = { "main.cpp", "README.md", "index.ts", "Package.swift", "notes.txt", "App.tsx" };
    const char* terminals[] = { "com.apple.Terminal", "com.googlecode.iterm2", "dev.warp.Warp-Stable" };
    const char* editors[] = { "com.microsoft.VSCode", "com.apple.dt.Xcode", "com.jetbrains.goland", "dev.zed.Zed" };
    const char* browsers[] = { "com.google.Chrome", "org.mozilla.firefox", "com.apple.Safari" };
    const char* pages[] = { "Inbox (12) - ann@example.com - Gmail", "Pull request #4821 \u00B7 ann/widgets",
        "ann/brantle: Fix restore - Google Chrome", "Stack Overflow - How do I sort a vector", "YouTube",
        "general | Slack workspace", "report.pdf", "Weather in Z\u00FCrich \u2014 Mozilla Firefox" };
    const char* others[] = { "com.apple.mail", "com.tinyspeck.slackmacgap", "com.apple.finder", "com.spotify.client",
        "com.apple.Notes", "com.docker.docker" };

    std::vector<SuggestionWindow> windows;
    windows.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string project = pick(projects);
        // Roots end in a slash and leaves begin with one, so the parts join without extra
        // separators, as in /Volumes/Work/repos/ + infra + /docs. It is drawn for each window,
        // even for kinds that do not use it.
        const std::string folder = pick(roots) + project + pick(leaves);
        WindowSignature signature;
        switch (i % 5) {
        case 0:
            // The folder appears only inside the title, between the prompt and the process name;
            // no document path is given.
            signature = WindowSignature(pick(terminals),
                "ann@mac: " + folder + " \u2014 -zsh \u2014 " + std::to_string(80 + random() % 120) + "\u00D7"
                    + std::to_string(24 + random() % 40));
            break;
        case 1: {
            const std::string file = pick(files);
            // Title and path come from the same draws: the title has the file and project names,
            // the path the whole folder.
            signature = WindowSignature(
                pick(editors), "\u25CF " + file + " \u2014 " + project + " [main]", folder + "/" + file);
            break;
        }
        case 2:
            // With 300 windows, 60 browsers share eight page titles, so many repeat.
            signature = WindowSignature(pick(browsers), pick(pages));
            break;
        case 3:
            // Only the project's name is known here, with no folder to tell where it lies.
            signature = WindowSignature(pick(terminals), project + " (node)");
            break;
        default: {
            const std::string app = pick(others);
            signature = WindowSignature(app, app == "com.apple.finder" ? project : "Inbox \u2014 " + std::to_string(i));
            break;
        }
        }
        // Ids start at 1, so no window has the id 0.
        windows.push_back(SuggestionWindow { base::WindowId { i + 1 }, std::move(signature) });
    }
    return windows;
}

void suggestOverDesktop(benchmark::State& state)
{
    const auto windows = generatedWindows(static_cast<std::size_t>(state.range(0)));
    // A caller that knows a project by its folder name alone, as a cheap stand-in for a marker-file test.
    const auto isProjectRoot = [](const std::string& folder) { return folder.ends_with("/brantle"); };
    std::size_t made = 0;
    for (auto _ : state) {
        // Three of the four roots lie below the folder passed here and /Volumes/Work/repos/ lies
        // outside it, so the suggester meets both cases.
        const auto suggestions = StageSuggester::suggest(windows, "/Users/ann", 8, isProjectRoot);
        made = suggestions.size();
        benchmark::DoNotOptimize(suggestions);
    }
    // Taken from the last round. The input is the same in each, so the number describes the
    // desktop rather than the speed.
    state.counters["suggestions"] = static_cast<double>(made);
}

} // namespace

BENCHMARK(suggestOverDesktop)->Arg(300)->Unit(benchmark::kMillisecond);
