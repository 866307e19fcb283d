/*
 * Checks that SIGTERM reaches the program as an ordinary call made from Qt's event loop, and that
 * the watcher gives the signal back when it is destroyed. The first tests raise the signal in the
 * test process and turn the loop by hand. The last one starts this same binary as a child, waits
 * until it reports that it is watching, sends the signal, and checks its exit status and the file
 * it saved.
 */
#include "Brantle/App/Quit/TerminationSignal.h"

#include "Support/TemporaryFolder.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

extern char** environ;

// The child side of the signal test: the program's way of ending on SIGTERM
// (save, then leave the event loop with status 0), in a process of its own.
int terminationSignalChild(const char* stateFile)
{
    // The watcher has to live until exec() returns, as its end would undo the watching. The file
    // stream is a temporary, so the text is written and closed before the loop is told to leave.
    const auto watcher = brantle::TerminationSignal::watch([stateFile] {
        std::ofstream(stateFile) << "saved";
        QCoreApplication::exit(0);
    });
    if (!watcher)
        return 3;
    // Printed only once the signal is watched, and flushed because output to a pipe is held back
    // in a buffer; the parent would otherwise wait for it in vain.
    std::printf("ready\n");
    std::fflush(stdout);
    return QCoreApplication::exec();
}

namespace {

void turnLoop()
{
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

TEST(TerminationSignal, ASignalBecomesOneCallOnTheMainThread)
{
    int calls = 0;
    const auto watcher = brantle::TerminationSignal::watch([&calls] { ++calls; });
    ASSERT_NE(watcher, nullptr);
    ::raise(SIGTERM);
    ::raise(SIGTERM);
    EXPECT_EQ(calls, 0); // never inside the signal
    turnLoop();
    // Signals that arrive before the loop turns merge into one call, so two raises count as 1; the
    // next one, raised after a turn, makes it 2.
    EXPECT_EQ(calls, 1);
    ::raise(SIGTERM);
    turnLoop();
    EXPECT_EQ(calls, 2);
}

TEST(TerminationSignal, OneWatcherAtATimeAndTheOldDispositionComesBack)
{
    struct sigaction before { };
    ::sigaction(SIGTERM, nullptr, &before);
    {
        const auto watcher = brantle::TerminationSignal::watch([] {});
        ASSERT_NE(watcher, nullptr);
        // A second watcher is refused with null while the first lives; leaving the block frees the
        // place and restores the handler.
        EXPECT_EQ(brantle::TerminationSignal::watch([] {}), nullptr);
    }
    struct sigaction after { };
    ::sigaction(SIGTERM, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
    EXPECT_NE(brantle::TerminationSignal::watch([] {}), nullptr);
}

TEST(TerminationSignal, AProcessSentSigtermSavesAndEndsWithStatusZero)
{
    TemporaryFolder folder;
    const std::string state = (folder.path() / "state.json").string();
    int out[2];
    // Close-on-exec keeps both pipe ends out of the child; the copy made onto its standard output
    // does not carry the flag. The parent closes its own write end after the spawn, so a child
    // that dies early shows as end of file.
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    std::string self = "/proc/self/exe";
    std::string flag = "--termination-signal-child";
    char* argv[] = { self.data(), flag.data(), const_cast<char*>(state.c_str()), nullptr };
    pid_t child = -1;
    const int spawned = ::posix_spawn(&child, self.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ASSERT_EQ(spawned, 0);

    // Wait for the child to watch the signal before sending it.
    std::string said;
    pollfd p { out[0], POLLIN, 0 };
    // The word may arrive in pieces, so what was read is collected and searched as a whole. Each
    // wait lasts at most 20 seconds.
    while (said.find("ready\n") == std::string::npos && ::poll(&p, 1, 20000) > 0) {
        char buffer[64];
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        said.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    ASSERT_NE(said.find("ready\n"), std::string::npos);
    ASSERT_EQ(::kill(child, SIGTERM), 0);

    int status = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    pid_t reaped = 0;
    while ((reaped = ::waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Zero means the child still runs after 20 seconds; it is killed and reaped so that no process
    // is left behind.
    if (reaped == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        FAIL() << "the child did not end";
    }
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(TemporaryFolder::read(state), "saved");
}

} // namespace
