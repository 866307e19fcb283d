/*
 * Plays the session manager for a test: it accepts clients over libICE and libSM, records what
 * they send and passes the test's orders on to them. One thread in Loop does the protocol work
 * once it has begun; the test's calls are queued, wake that thread through a pipe and wait until
 * they have run there. What the test may read is kept in each entry's `seen`, written and copied
 * under a mutex. SilentSessionManager is the opposite case, a socket that listens but whose
 * connections are not answered.
 */
#include "TestSessionManager.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

// Last: they define Bool, Status, True and False as macros.
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

namespace testsupport {

namespace {

// The defaults print, and libICE's input-output one ends the process: a client
// that goes away is no error here.
void quietIceError(IceConn, Bool, int, unsigned long, int, int, IcePointer) { }
// Returning from this handler lets IceProcessMessages report an input-output error as its status,
// which handle() then acts on.
void quietIceIoError(IceConn) { }
void quietSmsError(SmsConn, Bool, int, unsigned long, int, int, SmPointer) { }

// Only clients on this machine: libICE listens on every transport it has.
Bool localOnly(char* hostName)
{
    // Compares the first six characters, so "local/box" passes and "tcp/box" does not. A missing
    // name is refused.
    return hostName && std::strncmp(hostName, "local/", 6) == 0 ? True : False;
}

} // namespace

std::optional<int> TestSessionManager::Client::restartStyleHint() const
{
    // Three ways to have no hint: the property was not sent, it has no values, or its first value
    // has no bytes.
    const auto found = properties.find(SmRestartStyleHint);
    if (found == properties.end() || found->second.empty() || found->second.front().empty())
        return std::nullopt;
    // A CARD8; some clients send it in a wider integer, low byte first.
    return static_cast<unsigned char>(found->second.front().front());
}

// Owns the listening sockets, the wake pipe, the thread and the clients' connections. The
// connections are touched on its thread alone while that runs; the destructor touches them after
// joining it.
class TestSessionManager::Loop {
public:
    // One client's connection, with what the test may read of it.
    struct Entry {
        Loop* loop = nullptr;
        SmsConn sms = nullptr;
        // Null once the connection is closed. The entry itself stays in the list, so a test can
        // still read what a client did before it left.
        IceConn ice = nullptr;
        bool closing = false; // it said goodbye; closed once its message is handled
        Client seen;
    };

    // Takes over the listen objects and both pipe ends and releases them in the destructor. The
    // thread does not run yet, so the libSM callback can be registered before begin().
    Loop(IceListenObj* listen, int listenCount, int wakeRead, int wakeWrite)
        : m_listen(listen)
        , m_listenCount(listenCount)
        , m_wakeRead(wakeRead)
        , m_wakeWrite(wakeWrite)
    {
    }

    void begin()
    {
        m_thread = std::thread([this] { loop(); });
    }

    ~Loop()
    {
        // The flag has to be set before the wake-up; otherwise the thread could wake, find nothing
        // to stop for and sleep in poll again. After the join this thread may close the
        // connections itself.
        m_stopping = true;
        wake();
        if (m_thread.joinable())
            m_thread.join();
        for (const std::unique_ptr<Entry>& entry : m_entries)
            if (entry->ice)
                close(*entry);
        for (IceConn ice : m_pending)
            IceCloseConnection(ice);
        IceFreeListenObjs(m_listenCount, m_listen);
        ::close(m_wakeRead);
        ::close(m_wakeWrite);
    }

    // On the loop's thread, at its next turn; returns once it ran there, so
    // what a test reads afterwards already counts what it sent.
    void run(std::function<void()> command)
    {
        // Shared because std::function needs a copyable callable, and a promise can only be moved.
        auto done = std::make_shared<std::promise<void>>();
        std::future<void> ran = done->get_future();
        {
            const std::lock_guard lock(m_mutex);
            m_commands.push_back([command = std::move(command), done] {
                command();
                done->set_value();
            });
        }
        wake();
        // Blocks until the loop has run the command, so calling run() from the loop's own thread
        // would wait forever. The same happens before begin().
        ran.wait();
    }

    std::vector<Client> clients() const
    {
        // Returns copies, so the test can look at them without the lock while the loop goes on
        // changing the originals.
        const std::lock_guard lock(m_mutex);
        std::vector<Client> seen;
        for (const std::unique_ptr<Entry>& entry : m_entries)
            seen.push_back(entry->seen);
        return seen;
    }

    // Every registered client still connected; the loop's thread only.
    template <class F> void forEachClient(F f)
    {
        for (const std::unique_ptr<Entry>& entry : m_entries) {
            // Leaves out clients that have not finished registering and those that have gone or
            // are about to be closed, since a message to them would be out of turn or use a dead
            // connection.
            if (entry->seen.registered && entry->ice && !entry->closing)
                f(*entry);
        }
    }

    template <class F> void update(Entry& entry, F f)
    {
        // The mutex is not recursive, so `f` must not call update(), clients() or run().
        const std::lock_guard lock(m_mutex);
        f(entry.seen);
    }

    // libSM calls this from within IceProcessMessages when a connection starts the session
    // protocol. It fills in the callbacks, each with the new entry as its data, and moves the
    // connection from the pending list to the entries. Returning 1 accepts the client.
    static Status newClient(
        SmsConn sms, SmPointer data, unsigned long* mask, SmsCallbacks* callbacks, char** /*failureReason*/)
    {
        Loop& loop = *static_cast<Loop*>(data);
        auto entry = std::make_unique<Entry>();
        entry->loop = &loop;
        entry->sms = sms;
        entry->ice = SmsGetIceConnection(sms);
        std::memset(callbacks, 0, sizeof *callbacks);
        callbacks->register_client = { registerClient, entry.get() };
        callbacks->interact_request = { interactRequest, entry.get() };
        callbacks->interact_done = { [](SmsConn, SmPointer, Bool) {}, entry.get() };
        callbacks->save_yourself_request = { [](SmsConn, SmPointer, int, Bool, int, Bool, Bool) {}, entry.get() };
        // Phase 2 is granted at once, without waiting for other clients to finish their first
        // phase.
        callbacks->save_yourself_phase2_request
            = { [](SmsConn client, SmPointer) { SmsSaveYourselfPhase2(client); }, entry.get() };
        callbacks->save_yourself_done = { saveYourselfDone, entry.get() };
        callbacks->close_connection = { closeConnection, entry.get() };
        callbacks->set_properties = { setProperties, entry.get() };
        callbacks->delete_properties = { deleteProperties, entry.get() };
        // Answers with no properties, whatever the client has set before.
        callbacks->get_properties
            = { [](SmsConn client, SmPointer) { SmsReturnProperties(client, 0, nullptr); }, entry.get() };
        *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask
            | SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask | SmsSaveYourselfDoneProcMask
            | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask
            | SmsGetPropertiesProcMask;
        const std::lock_guard lock(loop.m_mutex);
        loop.m_pending.erase(
            std::remove(loop.m_pending.begin(), loop.m_pending.end(), entry->ice), loop.m_pending.end());
        // The callbacks keep the raw pointer. It stays valid when the vector grows, because the
        // entry lives on the heap, and entries are not removed from the list before the loop is
        // destroyed.
        loop.m_entries.push_back(std::move(entry));
        return 1;
    }

private:
    static Entry& entryOf(SmPointer data) { return *static_cast<Entry*>(data); }

    // A client without a previous id is new and gets a first save request; one with an id is
    // accepted under a freshly generated id. The id sent by the client is ours to free.
    static Status registerClient(SmsConn sms, SmPointer data, char* previousId)
    {
        Entry& entry = entryOf(data);
        const bool isNew = previousId == nullptr;
        std::free(previousId);
        char* generated = SmsGenerateClientID(sms);
        // When libSM cannot make an id, a counter supplies one, starting with "1brantle-test-1".
        std::string id = generated ? generated : "1brantle-test-" + std::to_string(++entry.loop->m_ids);
        std::free(generated);
        if (!SmsRegisterClientReply(sms, id.data()))
            return 0;
        entry.loop->update(entry, [](Client& seen) { seen.registered = true; });
        // What the protocol asks of a manager for a client new to the session.
        if (isNew) {
            // A local save without shutdown, interaction or hurry. It is counted in savesAsked, so
            // a test comparing that with savesDone has to expect this one too.
            SmsSaveYourself(sms, SmSaveLocal, False, SmInteractStyleNone, False);
            entry.loop->update(entry, [](Client& seen) { ++seen.savesAsked; });
        }
        return 1;
    }

    static void interactRequest(SmsConn sms, SmPointer data, int /*dialogType*/)
    {
        Entry& entry = entryOf(data);
        entry.loop->update(entry, [](Client& seen) { ++seen.interactRequests; });
        // Every request is granted immediately; clients do not wait for one another's dialogs.
        SmsInteract(sms);
    }

    static void saveYourselfDone(SmsConn, SmPointer data, Bool success)
    {
        Entry& entry = entryOf(data);
        entry.loop->update(entry, [success](Client& seen) {
            ++seen.savesDone;
            seen.lastSaveSucceeded = success != False;
        });
    }

    static void closeConnection(SmsConn, SmPointer data, int count, char** reasons)
    {
        Entry& entry = entryOf(data);
        // Just marks the entry. This runs inside IceProcessMessages, which still uses the
        // connection, so handle() closes it after that call has returned.
        entry.closing = true;
        SmFreeReasons(count, reasons);
    }

    static void setProperties(SmsConn, SmPointer data, int count, SmProp** props)
    {
        Entry& entry = entryOf(data);
        entry.loop->update(entry, [&](Client& seen) {
            for (int i = 0; i < count; ++i) {
                // A property sent again replaces its old values, while properties not named in
                // this message stay. Values are copied by length, so they may hold zero bytes, as
                // numbers often do.
                std::vector<std::string>& values = seen.properties[props[i]->name];
                values.clear();
                for (int v = 0; v < props[i]->num_vals; ++v)
                    values.emplace_back(static_cast<const char*>(props[i]->vals[v].value),
                        static_cast<std::size_t>(props[i]->vals[v].length));
            }
        });
        // libSM leaves the properties and the array to the callback. Freeing them is right here
        // because the strings above are copies.
        for (int i = 0; i < count; ++i)
            SmFreeProperty(props[i]);
        std::free(props);
    }

    static void deleteProperties(SmsConn, SmPointer data, int count, char** names)
    {
        Entry& entry = entryOf(data);
        entry.loop->update(entry, [&](Client& seen) {
            for (int i = 0; i < count; ++i)
                seen.properties.erase(names[i]);
        });
        for (int i = 0; i < count; ++i)
            std::free(names[i]);
        std::free(names);
    }

    void wake() const
    {
        const char byte = 1;
        // The pipe does not block. If it is full, unread bytes are already there to wake the loop,
        // so a failed write loses nothing.
        [[maybe_unused]] const ssize_t written = ::write(m_wakeWrite, &byte, 1);
    }

    void close(Entry& entry)
    {
        // The session layer goes first, as it sits on the ICE connection. With shutdown
        // negotiation off, the close does not wait for the client to agree.
        SmsCleanUp(entry.sms);
        IceSetShutdownNegotiation(entry.ice, False);
        IceCloseConnection(entry.ice);
        entry.ice = nullptr;
        update(entry, [](Client& seen) { seen.connected = false; });
    }

    // Each turn rebuilds the poll list, waits without a time limit, runs queued commands, accepts
    // connections and then reads from the clients. The order of the list matters: index 0 is the
    // wake pipe, then the listening sockets, then `open`. With 2 listening sockets, open[0] is at
    // index 3.
    void loop()
    {
        while (!m_stopping) {
            std::vector<pollfd> fds { { m_wakeRead, POLLIN, 0 } };
            for (int i = 0; i < m_listenCount; ++i)
                fds.push_back({ IceGetListenConnectionNumber(m_listen[i]), POLLIN, 0 });
            // A copy, because accepting and handling change m_pending below. A connection accepted
            // in this turn is not in it and is first polled in the next one.
            std::vector<IceConn> open = m_pending;
            for (const std::unique_ptr<Entry>& entry : m_entries)
                if (entry->ice)
                    open.push_back(entry->ice);
            for (IceConn ice : open)
                fds.push_back({ IceConnectionNumber(ice), POLLIN, 0 });
            // A signal can interrupt poll; the turn then starts over and checks m_stopping again.
            if (::poll(fds.data(), fds.size(), -1) < 0)
                continue;

            if (fds[0].revents) {
                char buffer[64];
                // Empties the pipe, so several wake-ups end in one turn. The read end does not
                // block, which is what ends this loop.
                while (::read(m_wakeRead, buffer, sizeof buffer) > 0) { }
                std::deque<std::function<void()>> commands;
                {
                    const std::lock_guard lock(m_mutex);
                    // Taken out under the lock but run without it: the commands call update(),
                    // which locks the same mutex.
                    commands.swap(m_commands);
                }
                for (const std::function<void()>& command : commands)
                    command();
            }
            for (int i = 0; i < m_listenCount; ++i) {
                if (!fds[1 + static_cast<std::size_t>(i)].revents)
                    continue;
                IceAcceptStatus status;
                if (IceConn ice = IceAcceptConnection(m_listen[i], &status))
                    m_pending.push_back(ice);
            }
            for (std::size_t i = 0; i < open.size(); ++i) {
                if (!fds[1 + static_cast<std::size_t>(m_listenCount) + i].revents)
                    continue;
                handle(open[i]);
            }
        }
    }

    // Reads what one connection sent; closes it when it went or said goodbye.
    void handle(IceConn ice)
    {
        const IceProcessMessagesStatus status = IceProcessMessages(ice, nullptr, nullptr);
        Entry* entry = nullptr;
        // Looked up after the messages were processed, because newClient may have made the entry
        // during that very call. No match means the connection is still pending.
        for (const std::unique_ptr<Entry>& candidate : m_entries)
            if (candidate->ice == ice)
                entry = candidate.get();
        if (status == IceProcessMessagesConnectionClosed) {
            // libICE freed it already.
            if (entry) {
                // The pointer must be cleared without closing, or the next turn would poll freed
                // memory and the destructor would close it a second time.
                entry->ice = nullptr;
                update(*entry, [](Client& seen) { seen.connected = false; });
            }
            m_pending.erase(std::remove(m_pending.begin(), m_pending.end(), ice), m_pending.end());
            return;
        }
        // Here the connection still exists, so unlike in the case above it has to be closed by us.
        if (entry && (entry->closing || status == IceProcessMessagesIOError)) {
            close(*entry);
            return;
        }
        if (!entry && status == IceProcessMessagesIOError) {
            // A connection that broke before it spoke the session protocol has no entry and no
            // session object, so dropping it from the list and closing it is enough.
            m_pending.erase(std::remove(m_pending.begin(), m_pending.end(), ice), m_pending.end());
            IceSetShutdownNegotiation(ice, False);
            IceCloseConnection(ice);
        }
    }

    IceListenObj* m_listen;
    int m_listenCount;
    int m_wakeRead;
    int m_wakeWrite;
    mutable std::mutex m_mutex; // guards m_commands and every entry's `seen`
    std::deque<std::function<void()>> m_commands;
    std::vector<std::unique_ptr<Entry>> m_entries; // the loop's thread adds; the list is read under the mutex
    std::vector<IceConn> m_pending; // accepted, not yet speaking the session protocol
    int m_ids = 0;
    std::atomic<bool> m_stopping { false };
    std::thread m_thread;
};

base::Result<std::unique_ptr<TestSessionManager>> TestSessionManager::start()
{
    // These handlers hold for the whole process, not for this manager alone, and must be in place
    // before the first client can fail.
    IceSetErrorHandler(quietIceError);
    IceSetIOErrorHandler(quietIceIoError);
    SmsSetErrorHandler(quietSmsError);

    char error[256] = {};
    int count = 0;
    IceListenObj* listen = nullptr;
    if (!IceListenForConnections(&count, &listen, sizeof error, error))
        return base::Error { std::string("IceListenForConnections: ") + error };
    std::string address;
    for (int i = 0; i < count; ++i) {
        // Each listening socket gets the check, as libICE may have opened some that are not local.
        IceSetHostBasedAuthProc(listen[i], localOnly);
        char* id = IceGetListenConnectionString(listen[i]);
        // The local socket alone: nothing else may connect anyway.
        if (id && std::strncmp(id, "local/", 6) == 0 && address.empty())
            address = id;
        std::free(id);
    }
    int wake[2];
    // Until the Loop exists nobody else owns the listen objects, so this way out has to free them.
    // Both pipe ends are non-blocking, which wake() and the emptying read depend on.
    if (address.empty() || ::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        IceFreeListenObjs(count, listen);
        return base::Error { "no local ICE socket to listen on" };
    }
    std::unique_ptr<TestSessionManager> manager(new TestSessionManager());
    manager->m_address = address;
    // From here on the Loop owns the sockets and the pipe; if SmsInitialize fails, destroying the
    // manager releases them, with no thread to join.
    manager->m_loop = std::make_unique<Loop>(listen, count, wake[0], wake[1]);
    // A later manager of the process takes the callbacks over.
    if (!SmsInitialize("Brantle tests", "1.0", Loop::newClient, manager->m_loop.get(), localOnly, sizeof error, error))
        return base::Error { std::string("SmsInitialize: ") + error };
    // Begins last, so the new-client callback is registered before any connection is accepted.
    manager->m_loop->begin();
    return manager;
}

TestSessionManager::~TestSessionManager() = default;

std::vector<TestSessionManager::Client> TestSessionManager::clients() const
{
    return m_loop->clients();
}

// Returns once the requests have been sent, not once the clients have saved; a test waits for
// savesDone for that. The end of a session differs from a plain save in the shutdown flag alone.
void TestSessionManager::saveYourself(Save save)
{
    m_loop->run([loop = m_loop.get(), save] {
        loop->forEachClient([&](Loop::Entry& entry) {
            SmsSaveYourself(
                entry.sms, SmSaveBoth, save == Save::endOfSession ? True : False, SmInteractStyleAny, False);
            loop->update(entry, [](Client& seen) { ++seen.savesAsked; });
        });
    });
}

void TestSessionManager::saveComplete()
{
    m_loop->run([loop = m_loop.get()] { loop->forEachClient([](Loop::Entry& entry) { SmsSaveComplete(entry.sms); }); });
}

void TestSessionManager::shutdownCancelled()
{
    m_loop->run(
        [loop = m_loop.get()] { loop->forEachClient([](Loop::Entry& entry) { SmsShutdownCancelled(entry.sms); }); });
}

void TestSessionManager::die()
{
    m_loop->run([loop = m_loop.get()] { loop->forEachClient([](Loop::Entry& entry) { SmsDie(entry.sms); }); });
}

std::string localSessionAddress(const std::string& path)
{
    // Zeroed and filled up to one byte less than its size, so the name stays terminated even when
    // it is cut. On a host named box, the path /tmp/s gives "local/box:/tmp/s".
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    return "local/" + std::string(host) + ":" + path;
}

base::Result<std::unique_ptr<SilentSessionManager>> SilentSessionManager::start()
{
    std::unique_ptr<SilentSessionManager> manager(new SilentSessionManager());
    char folder[] = "/tmp/brantle-silent-sm-XXXXXX";
    if (::mkdtemp(folder) == nullptr)
        return base::Error { std::string("cannot make a folder: ") + std::strerror(errno) };
    // Stored at once, so that the destructor removes the folder if a later step fails.
    manager->m_folder = folder;
    const std::string path = manager->m_folder + "/socket";
    manager->m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // Copies the closing NUL too. The path is 36 characters long, well within sun_path.
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    // Listening is enough for a client's connect to succeed, since the system completes it from
    // the backlog of 64. Nothing accepts or answers here, so the client then waits for a reply.
    if (manager->m_fd < 0 || ::bind(manager->m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
        || ::listen(manager->m_fd, 64) != 0)
        return base::Error { "cannot listen on " + path + ": " + std::strerror(errno) };
    manager->m_address = localSessionAddress(path);
    return manager;
}

SilentSessionManager::~SilentSessionManager()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // The socket file has to go first, because rmdir removes just empty folders.
    if (!m_folder.empty()) {
        ::unlink((m_folder + "/socket").c_str());
        ::rmdir(m_folder.c_str());
    }
}

} // namespace testsupport
