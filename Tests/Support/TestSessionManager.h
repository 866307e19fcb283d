#pragma once
// A small X session manager (XSMP, over libSM and libICE) for tests of the
// program's part in a desktop session. It listens on a local ICE socket
// (`address()` is the value for SESSION_MANAGER), registers the clients that
// connect, sends each new one the save of its own that the protocol asks for
// (local, no shutdown, no interaction), keeps the properties they set, and on
// command asks every client to save itself, tells a checkpoint complete or a
// logout cancelled, or tells the clients to die, as xsm and the desktops'
// session managers do. A
// client that asks to interact is let; the count says it asked.
//
// It runs on a thread of its own, so a client that waits for it (a start waits
// for its registration) never waits on the test; the test reads what it saw as
// a snapshot. A command returns once it went out. Only clients on this machine (local sockets) may connect. One
// manager per process at a time: libICE's error handlers are the process's.

#include "Base/Result.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

class TestSessionManager {
public:
    // A client as the manager saw it.
    struct Client {
        bool registered = false;
        bool connected = true; // false once it closed its connection
        int savesAsked = 0; // save-yourself messages sent to it, the first one included
        int savesDone = 0; // its save-yourself-done replies
        bool lastSaveSucceeded = false;
        int interactRequests = 0;
        // Its properties by name, each value as bytes.
        std::map<std::string, std::vector<std::string>> properties;
        // The restart style hint it set (0 if running, 1 anyway, 2 immediately, 3 never).
        std::optional<int> restartStyleHint() const;
    };

    enum class Save {
        checkpoint, // the session is saved and goes on ("Save Session", xsm's Checkpoint)
        endOfSession, // the save before a logout, a restart or a shutdown
    };

    static base::Result<std::unique_ptr<TestSessionManager>> start();
    ~TestSessionManager();
    TestSessionManager(const TestSessionManager&) = delete;
    TestSessionManager& operator=(const TestSessionManager&) = delete;

    const std::string& address() const { return m_address; }

    // Every client that connected so far, in the order they came.
    std::vector<Client> clients() const;

    // To every registered client still connected: save yourself (type both,
    // any interaction allowed, not fast), and whether the session ends after.
    void saveYourself(Save save);
    // To the same: the checkpoint is complete.
    void saveComplete();
    // To the same: the user took the logout back; the session goes on.
    void shutdownCancelled();
    // To the same: the session has ended; close and go.
    void die();

private:
    class Loop;

    TestSessionManager() = default;

    std::string m_address;
    std::unique_ptr<Loop> m_loop;
};

// The SESSION_MANAGER address of a local socket at `path` on this machine, in
// the form libICE connects to (it refuses a local socket of another host).
std::string localSessionAddress(const std::string& path);

// A session manager that takes connections and never says anything, as one
// that is stopped (SIGSTOP) does: a local socket whose connections the kernel
// completes while nobody reads them. Removed with its folder when it goes.
class SilentSessionManager {
public:
    static base::Result<std::unique_ptr<SilentSessionManager>> start();
    ~SilentSessionManager();
    SilentSessionManager(const SilentSessionManager&) = delete;
    SilentSessionManager& operator=(const SilentSessionManager&) = delete;

    // The value for SESSION_MANAGER.
    const std::string& address() const { return m_address; }

private:
    SilentSessionManager() = default;

    int m_fd = -1;
    std::string m_folder;
    std::string m_address;
};

} // namespace testsupport
