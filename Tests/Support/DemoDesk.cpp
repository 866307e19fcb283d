// The demo for machines without a desktop: starts a private X server with two
// monitors, openbox and a few test windows, starts Brantle on it and shows its
// two jobs. First the restore: the second monitor is detached and attached
// again, and every window goes back. Then organizing: the organize shortcut
// puts each application's windows into an area, and the undo shortcut puts
// them back. It shows what happened: the windows before and after, the trace
// lines of the road and screenshots. Everything it started stops when it ends.
//
//     brantle-demo-desk PROGRAM OUTPUT-FOLDER [--windows N]
//     brantle-demo-desk PROGRAM OUTPUT-FOLDER --measure [--windows N] [--idle SECONDS]
//
// --measure starts Brantle over N windows (50 unless given) and reports its
// resident memory after start, its processor use over an idle period (60 s
// unless given) and the time from its start to its first scan line.

#include "BrantleRun.h"
#include "Shortcuts.h"
#include "Waiting.h"
#include "X11Desk.h"

#include <QImage>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using testsupport::BrantleRun;
using testsupport::DeskRect;
using testsupport::waitUntil;
using testsupport::X11Desk;

namespace {

using Clock = std::chrono::steady_clock;

void say(const std::string& text)
{
    // std::endl flushes, so each step shows up as it begins, even when the output goes to a pipe
    // or a file.
    std::cout << "- " << text << std::endl;
}

void heading(const std::string& text)
{
    std::cout << "\n" << text << "\n" << std::string(text.size(), '=') << std::endl;
}

// The whole root window as a PNG.
bool screenshot(const std::string& display, const fs::path& file)
{
    // xcb_connect returns an object even on failure, so the disconnect at the end runs on both
    // paths. The picture is taken over a connection of its own, apart from the desk's.
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    bool saved = false;
    if (!xcb_connection_has_error(c)) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        auto* reply = xcb_get_image_reply(c,
            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0, screen->width_in_pixels,
                screen->height_in_pixels, ~0u),
            nullptr);
        // At depth 24 the server sends 32 bits a pixel, the layout Format_RGB32 reads. With
        // another depth nothing is saved and the result is false.
        if (reply && reply->depth == 24) {
            // This image borrows the reply's memory instead of copying it, so the reply must not
            // be freed before the save below is done.
            const QImage image(
                xcb_get_image_data(reply), screen->width_in_pixels, screen->height_in_pixels, QImage::Format_RGB32);
            saved = image.copy().save(QString::fromStdString(file.string()), "PNG");
        }
        std::free(reply);
    }
    xcb_disconnect(c);
    return saved;
}

std::string describe(const std::optional<DeskRect>& rect)
{
    if (!rect)
        return "gone";
    std::ostringstream text;
    text << *rect;
    return text.str();
}

// Returns the exit status 1, so a caller can report and leave in one statement. Pass null for
// `run` when there is no run whose log could help.
int fail(const std::string& why, BrantleRun* run)
{
    std::cout << "FAILED: " << why << std::endl;
    if (run)
        std::cout << "  (Brantle's own output is in " << run->logFile() << ")" << std::endl;
    return 1;
}

// Runs the whole show in order: desk, program, detach and attach, organize and undo, report, stop.
// Steps without which the rest makes no sense return at once; a window out of place is noted in
// `back` or `undoneHome` and judged at the end, so the later steps and the report still happen. On
// an early return the local `started` is destroyed before `opened`, so the program goes before the
// display it runs on.
int demo(const fs::path& program, const fs::path& out, int windows)
{
    const bool dummy = X11Desk::dummyDriverInstalled();
    say(std::string("Starting a private X server with two monitors (")
        + (dummy ? "Xorg's dummy driver: real outputs" : "Xvfb with two RandR monitors")
        + "), the openbox window manager and " + std::to_string(windows) + " test windows...");
    auto opened = X11Desk::open({ windows, std::nullopt });
    if (!opened.ok())
        return fail(opened.error(), nullptr);
    // A reference into `opened`, which therefore has to live until the end of the function.
    X11Desk& desk = *opened.value();
    say("The desktop runs on display " + desk.display()
        + ": monitor 1 is 1920x1080 at 0,0, monitor 2 is 2560x1440 "
          "right of it.");

    fs::create_directories(out);
    const fs::path folder = out / "home";
    // Clears what an earlier demo left, so that old state cannot pass for windows remembered in
    // this run.
    fs::remove_all(folder);
    // The welcome window is done with, and the first organize organizes rather
    // than opening the planner.
    fs::create_directories(folder / "config" / "Brantle");
    // The temporary stream is closed at the end of this statement, so the settings are completely
    // on disk before the program starts and reads them.
    std::ofstream(folder / "config" / "Brantle" / "Brantle.json")
        << "{\"onboardingDone\": true, \"organizePlannerSeen\": true}\n";
    say("Starting Brantle (" + program.string() + ") with its settings and state in " + folder.string() + "...");
    auto started = BrantleRun::start({ program, desk.display(), folder, true, {} });
    if (!started.ok())
        return fail(started.error(), nullptr);
    BrantleRun& run = *started.value();

    say("Waiting until Brantle has remembered where every window sits (it saves its state file)...");
    // The wait also ends when the program has stopped, so a crash does not cost the full 40
    // seconds. The check after it tells the two endings apart.
    if (!waitUntil([&] { return run.rememberedWindows() >= desk.windowCount() || !run.running(); }, 40))
        return fail("Brantle did not save the windows' places in time", &run);
    if (!run.running())
        return fail("Brantle ended early", &run);
    screenshot(desk.display(), out / "before.png");
    say("Screenshot of both monitors: " + (out / "before.png").string());

    heading("1. A monitor is unplugged and plugged in again: the windows go back");
    say("Detaching monitor 2, as if its cable were pulled...");
    if (auto status = desk.detachSecond(); !status)
        return fail(status.error(), &run);
    say("Waiting for its windows to be tidied onto monitor 1...");
    // A window that did not reach monitor 1 is reported but does not fail the demo; what counts is
    // whether it comes back after the attach.
    const bool tidied = waitUntil([&] { return desk.allOnPrimary(); }, 30);
    screenshot(desk.display(), out / "detached.png");
    say(std::string(tidied ? "Done. " : "Not every window reached monitor 1. ")
        + "Screenshot: " + (out / "detached.png").string());

    say("Attaching monitor 2 again...");
    if (auto status = desk.attachSecond(); !status)
        return fail(status.error(), &run);
    say("Waiting for Brantle to put every window back...");
    // Kept for the verdict at the end. Returning here would skip the organizing part and the table
    // of windows.
    const bool back = waitUntil([&] { return desk.allHome(); }, 40);
    screenshot(desk.display(), out / "after.png");
    say("Screenshot: " + (out / "after.png").string());
    say(back ? "Every window is back where it was." : "Not every window came back.");

    heading("2. Organizing: each application's windows go into an area, and undo puts them back");
    say("Pressing Ctrl+Alt+Super+O (Auto-Organize Windows)...");
    // Gives the matching trace line itself, which is printed below; an empty text means that the
    // line did not appear after several presses.
    const std::string organized
        = testsupport::pressShortcutUntilTraced(desk.display(), run, 'o', "auto-organize: ", " windows moved");
    if (organized.empty())
        return fail("Brantle did not organize the windows", &run);
    say("Brantle says: " + organized);
    // The windows move after the line is written; give them a moment.
    waitUntil([&] { return !desk.allHome(); }, 5);
    // The wait above ends as soon as one window has left its place; this second lets the others
    // arrive before the screenshot. The wait's result is not used, so the screenshot is taken
    // either way.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    screenshot(desk.display(), out / "organized.png");
    say("Screenshot: " + (out / "organized.png").string());

    say("Pressing Ctrl+Alt+Super+Z (Undo Auto-Organize)...");
    const std::string undone
        = testsupport::pressShortcutUntilTraced(desk.display(), run, 'z', "auto-organize undo: ", "put back");
    if (undone.empty())
        return fail("Brantle did not undo the organizing", &run);
    say("Brantle says: " + undone);
    const bool undoneHome = waitUntil([&] { return desk.allHome(); }, 20);
    screenshot(desk.display(), out / "undone.png");
    say(std::string(undoneHome ? "Every window is back where it was. " : "Not every window came back. ")
        + "Screenshot: " + (out / "undone.png").string());

    heading("What happened");

    std::cout << "\nWindows (where they were -> where they are now):\n";
    for (std::size_t i = 0; i < desk.windowCount(); ++i) {
        const auto now = desk.frame(i);
        // A window that is gone has no rectangle and counts as not back. Otherwise a difference of
        // up to 2 pixels is allowed, the same limit the failure messages below name.
        const bool home = now && now->near(desk.home(i), 2);
        std::cout << "  " << desk.title(i) << ": " << describe(desk.home(i)) << " -> " << describe(now)
                  << (home ? "  back" : "  NOT BACK") << "\n";
    }
    std::cout << "\nWhat Brantle wrote in its trace log (" << run.traceFile().string() << "):\n";
    for (const std::string& line : run.traced())
        std::cout << "  " << line << "\n";
    std::cout << std::endl;

    say("Stopping Brantle with SIGTERM...");
    std::error_code ignored;
    // The file exists already from the first wait. Removing it first means that a file found after
    // the end must have been written during the shutdown. An error is ignored here, since the file
    // may be missing.
    fs::remove(run.stateFile(), ignored);
    const std::optional<int> status = run.terminate(20);
    const bool saved = fs::exists(run.stateFile());
    say(std::string("Brantle ended ") + (status ? "with status " + std::to_string(*status) : "by a signal")
        + (saved ? " and saved its state on the way out." : " without saving its state."));
    say("Stopping the X server and the test windows.");
    // The verdicts come last and in order, so the first one that fails is the reason given, after
    // the full report has been printed.
    if (!back)
        return fail("not every window came back within 2 pixels after the monitor returned", nullptr);
    if (!undoneHome)
        return fail("not every window came back within 2 pixels after the undo", nullptr);
    // An empty `status` also differs from 0, so an end by a signal fails here just like a nonzero
    // exit status.
    if (status != 0 || !saved)
        return fail("Brantle did not end cleanly", nullptr);
    std::cout << "Every window came back to its place, after the monitor returned and after the undo." << std::endl;
    return 0;
}

// Starts the program over a desk full of windows and prints three figures: time to the first scan
// line, resident memory and processor time while idle. It measures and does not judge: the result
// is 1 when a step fails and 0 otherwise, whatever the figures are.
int measure(const fs::path& program, const fs::path& out, int windows, double idle)
{
    say("Starting a private X server with " + std::to_string(windows) + " test windows...");
    auto opened = X11Desk::open({ windows, std::nullopt });
    if (!opened.ok())
        return fail(opened.error(), nullptr);
    X11Desk& desk = *opened.value();
    const fs::path folder = out / "measure";
    // An old trace log or state file here would end the waits below too early and spoil the times.
    fs::remove_all(folder);
    // Taken before the start call, so the time includes launching the process.
    const auto begun = Clock::now();
    auto started = BrantleRun::start({ program, desk.display(), folder, true, {} });
    if (!started.ok())
        return fail(started.error(), nullptr);
    BrantleRun& run = *started.value();
    if (!waitUntil([&] { return run.traces("scan: ") || !run.running(); }, 30))
        return fail("no scan line in the trace log", &run);
    const double firstScan = std::chrono::duration<double>(Clock::now() - begun).count();
    if (!waitUntil([&] { return run.rememberedWindows() >= desk.windowCount() || !run.running(); }, 60))
        return fail("Brantle did not save the windows' places in time", &run);
    // Let the start-up work settle before measuring the idle state.
    std::this_thread::sleep_for(std::chrono::seconds(5));
    const auto resident = run.residentKilobytes();
    // The two processor readings enclose just the sleep, so the start-up work before them is left
    // out of the difference.
    const auto cpuBefore = run.cpuSeconds();
    std::this_thread::sleep_for(std::chrono::duration<double>(idle));
    const auto cpuAfter = run.cpuSeconds();
    std::cout << "start to first scan line: " << firstScan
              << " s (time to the line's appearance, polled every 50 ms)\n";
    // Kilobytes divided by 1024: a reading of 51200 prints as 50 MB.
    std::cout << "resident memory after start with " << windows
              << " windows: " << static_cast<double>(resident.value_or(-1)) / 1024.0 << " MB\n";
    // 0.3 s of processor time over 60 s prints as 0.5 %. The line is left out when either reading
    // is missing.
    if (cpuBefore && cpuAfter)
        std::cout << "processor over " << idle << " s idle: " << (*cpuAfter - *cpuBefore) << " s ("
                  << 100.0 * (*cpuAfter - *cpuBefore) / idle << " %)\n";
    run.terminate(20);
    return 0;
}

} // namespace

// Exit status 2 means wrong usage; otherwise the status is that of demo or measure, 0 for success
// and 1 for a failure.
int main(int argc, char** argv)
{
    if (argc < 3) {
        std::cerr << "usage: " << argv[0] << " PROGRAM OUTPUT-FOLDER [--windows N] [--measure [--idle SECONDS]]\n";
        return 2;
    }
    // Made absolute here, so both paths keep their meaning whatever working folder they are used
    // from later.
    const fs::path program = fs::absolute(argv[1]);
    const fs::path out = fs::absolute(argv[2]);
    bool measuring = false;
    int windows = -1;
    double idle = 60;
    // An option that needs a value takes the next argument with it through ++i. As the last
    // argument, without a value, it is ignored, and so is an unknown option.
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--measure") == 0)
            measuring = true;
        else if (std::strcmp(argv[i], "--windows") == 0 && i + 1 < argc)
            windows = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--idle") == 0 && i + 1 < argc)
            idle = std::atof(argv[++i]);
    }
    // Counts of 0 or less fall back to the default. That covers the -1 for "not given" and also
    // text without a number, for which atoi returns 0.
    if (measuring)
        return measure(program, out, windows > 0 ? windows : 50, idle);
    return demo(program, out, windows > 0 ? windows : 6);
}
