/*
 * Plays an ordinary desktop application over one raw xcb connection: it creates windows, sets
 * their properties and asks the window manager to change them. Requests are only queued at first;
 * sync() makes a round trip, so the server has handled them before the caller goes on. What the
 * window manager does in response comes later still, which is why waitUntilManaged polls the
 * window and the root's client lists. TestClientProcess instead runs such a client as a separate
 * program and learns its window id through a pipe.
 */
#include "X11TestClient.h"

#include "X11Fixture.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace testsupport {

namespace {

// Bits of the first word of WM_NORMAL_HINTS; each tells the window manager which of the later
// words to heed.
enum SizeHintFlags : std::uint32_t {
    userPosition = 1,
    userSize = 2,
    minSizeFlag = 16,
    resizeIncrementFlag = 64,
};

// The ICCCM state number for iconic, sent with WM_CHANGE_STATE.
constexpr std::uint32_t iconicState = 3;

// Takes ownership of an xcb reply, which is allocated with malloc and must go to free, not delete.
// A null reply is fine: unique_ptr then never calls the deleter, so callers test the result for
// failure.
template <class R> std::unique_ptr<R, decltype(&std::free)> own(R* r)
{
    return { r, &std::free };
}

} // namespace

base::Result<std::unique_ptr<TestClient>> TestClient::connect(const std::string& display)
{
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    // xcb_connect returns an object even when it fails, so failure shows only here, and the failed
    // connection still has to be released.
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return base::Error { "the test client cannot connect to " + display };
    }
    // Made only after the connection is known to work, because the destructor talks to the server
    // without checking.
    std::unique_ptr<TestClient> client(new TestClient());
    client->m_connection = c;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    client->m_root = screen->root;
    client->m_visual = screen->root_visual;
    return client;
}

TestClient::~TestClient()
{
    // The server hands this client's window ids to the next client that
    // connects. Leaving only once the window manager has let go of our windows
    // keeps it from mixing them up with the next test's windows of the same id.
    const xcb_setup_t* setup = xcb_get_setup(m_connection);
    // The server gives each client a range of ids: a fixed base plus the bits of the mask. With
    // base 0x400000 and mask 0x1fffff, window 0x400003 reduces to 0x400000 and is ours, while
    // 0x600003 reduces to 0x600000 and is not.
    auto ours = [&](xcb_window_t w) { return (w & ~setup->resource_id_mask) == setup->resource_id_base; };
    // Windows that a test already destroyed are still in this list. Destroying them again only
    // brings an error from the server, which sync() throws away.
    for (const xcb_window_t w : m_created)
        xcb_destroy_window(m_connection, w);
    sync();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // The wait is bounded, so a window manager that has died and left a stale list delays the exit
    // by about two seconds at most.
    while (std::ranges::any_of(listedClients(), ours) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    xcb_disconnect(m_connection);
}

std::vector<xcb_window_t> TestClient::listedClients(const char* list)
{
    auto reply = own(xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, m_root, atom(list), XCB_ATOM_WINDOW, 0, 1 << 16), nullptr));
    // A root without this property gives a reply of format 0, so a missing list reads as an empty
    // one.
    if (!reply || reply->format != 32)
        return {};
    const auto* begin = static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
    // The value length is in bytes and a window id takes four: 12 bytes make three windows.
    return { begin, begin + xcb_get_property_value_length(reply.get()) / 4 };
}

// Creates the atom when the server does not know it yet. Each call is a round trip, and a failed
// one gives XCB_ATOM_NONE.
xcb_atom_t TestClient::atom(const std::string& name)
{
    auto reply = own(xcb_intern_atom_reply(m_connection,
        xcb_intern_atom(m_connection, 0, static_cast<std::uint16_t>(name.size()), name.c_str()), nullptr));
    return reply ? reply->atom : xcb_atom_t { XCB_ATOM_NONE };
}

// Sets every property before mapping, so the window manager finds them all in place when it first
// sees the window. The id is returned whether or not the wait for the window manager succeeded.
xcb_window_t TestClient::create(const TestWindow& wanted)
{
    const xcb_window_t w = xcb_generate_id(m_connection);
    m_created.push_back(w);
    // The values must stand in the order of their mask bits, lowest first: the background pixel,
    // then the event mask.
    const std::uint32_t values[] = { wanted.colour, XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE };
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, w, m_root, wanted.x, wanted.y, wanted.width, wanted.height, 0,
        XCB_WINDOW_CLASS_INPUT_OUTPUT, m_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);

    switch (wanted.titleProperty) {
    case TestWindow::TitleProperty::netWmName:
        setText(w, "_NET_WM_NAME", "UTF8_STRING", wanted.title);
        break;
    case TestWindow::TitleProperty::wmName:
        setText(w, "WM_NAME", "STRING", wanted.title);
        break;
    case TestWindow::TitleProperty::none:
        break;
    }
    // WM_CLASS is one property holding two strings, each ended by a null byte: instance "term" and
    // class "Term" give 10 bytes.
    std::string wmClass = wanted.instance;
    wmClass.push_back('\0');
    wmClass += wanted.windowClass;
    wmClass.push_back('\0');
    setText(w, "WM_CLASS", "STRING", wmClass);
    if (wanted.pid)
        setCardinals(w, "_NET_WM_PID", { *wanted.pid });

    // WM_SIZE_HINTS is 18 words of 32 bits at fixed positions; words left at zero are ignored
    // because their flag is not set. The user flags ask the window manager to keep the given place
    // and size instead of choosing its own.
    std::uint32_t hints[18] = {};
    hints[0] = userPosition | userSize;
    hints[1] = static_cast<std::uint32_t>(wanted.x);
    hints[2] = static_cast<std::uint32_t>(wanted.y);
    hints[3] = wanted.width;
    hints[4] = wanted.height;
    if (wanted.minSize) {
        hints[0] |= minSizeFlag;
        hints[5] = wanted.minSize->first;
        hints[6] = wanted.minSize->second;
    }
    if (wanted.resizeIncrement) {
        hints[0] |= resizeIncrementFlag;
        hints[9] = wanted.resizeIncrement->first;
        hints[10] = wanted.resizeIncrement->second;
    }
    setProperty(w, "WM_NORMAL_HINTS", "WM_SIZE_HINTS", 32, hints, 18);

    if (!wanted.types.empty()) {
        std::vector<xcb_atom_t> atoms;
        for (const std::string& t : wanted.types)
            atoms.push_back(atom(t));
        setProperty(w, "_NET_WM_WINDOW_TYPE", "ATOM", 32, atoms.data(), static_cast<std::uint32_t>(atoms.size()));
    }
    // Writing the state directly is right only before the window is mapped; from then on the
    // window manager owns the property, and changeState asks it for changes.
    if (!wanted.states.empty()) {
        std::vector<xcb_atom_t> atoms;
        for (const std::string& s : wanted.states)
            atoms.push_back(atom(s));
        setProperty(w, "_NET_WM_STATE", "ATOM", 32, atoms.data(), static_cast<std::uint32_t>(atoms.size()));
    }
    if (wanted.transientFor)
        setProperty(w, "WM_TRANSIENT_FOR", "WINDOW", 32, &*wanted.transientFor, 1);
    if (wanted.strut)
        setCardinals(w, "_NET_WM_STRUT_PARTIAL", *wanted.strut);
    if (wanted.desktop)
        setCardinals(w, "_NET_WM_DESKTOP", { *wanted.desktop });
    // With this protocol declared, a close request arrives as a message. sync() discards it
    // unanswered, so the window stays until the test destroys it.
    const xcb_atom_t deleteWindow = atom("WM_DELETE_WINDOW");
    setProperty(w, "WM_PROTOCOLS", "ATOM", 32, &deleteWindow, 1);

    if (wanted.map) {
        xcb_map_window(m_connection, w);
        sync();
        if (wanted.waitUntilManaged)
            waitUntilManaged(w);
    } else {
        sync();
    }
    return w;
}

// Polls until the window is managed; false when the window no longer exists or the time runs out.
bool TestClient::waitUntilManaged(xcb_window_t window, double seconds)
{
    // Openbox reparents the window and publishes its frame extents before it
    // maps the frame and lists the window; the root's client lists are updated
    // last, so a window listed in both is managed in full.
    // Window managers that publish no frame extents (i3) are not waited for.
    const xcb_atom_t extents = atom("_NET_FRAME_EXTENTS");
    auto supported = own(xcb_get_property_reply(m_connection,
        xcb_get_property(m_connection, 0, m_root, atom("_NET_SUPPORTED"), XCB_ATOM_ATOM, 0, 1024), nullptr));
    const auto* atoms = supported ? static_cast<const xcb_atom_t*>(xcb_get_property_value(supported.get())) : nullptr;
    const bool publishesExtents
        = atoms && std::count(atoms, atoms + xcb_get_property_value_length(supported.get()) / 4, extents) > 0;
    auto listed = [&](const char* list) { return std::ranges::count(listedClients(list), window) > 0; };
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        auto tree = own(xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr));
        if (!tree)
            return false;
        auto frame = own(xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr));
        // A parent other than the root means the window has been put in a frame. Frame extents are
        // four 32-bit numbers, hence 16 bytes; a shorter value means they are not there yet.
        if (tree->parent != m_root && (!publishesExtents || (frame && xcb_get_property_value_length(frame.get()) == 16))
            && listed("_NET_CLIENT_LIST") && listed("_NET_CLIENT_LIST_STACKING"))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

// Replaces the whole old value. `elements` counts items of `format` bits, not bytes: two atoms at
// format 32 are 2. The request may stay in the output buffer until a later round trip, such as
// sync(), sends it.
void TestClient::setProperty(xcb_window_t window, const std::string& property, const std::string& type,
    std::uint8_t format, const void* data, std::uint32_t elements)
{
    xcb_change_property(
        m_connection, XCB_PROP_MODE_REPLACE, window, atom(property), atom(type), format, elements, data);
}

void TestClient::setText(
    xcb_window_t window, const std::string& property, const std::string& type, const std::string& bytes)
{
    setProperty(window, property, type, 8, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

void TestClient::setCardinals(
    xcb_window_t window, const std::string& property, const std::vector<std::uint32_t>& values)
{
    setProperty(window, property, "CARDINAL", 32, values.data(), static_cast<std::uint32_t>(values.size()));
}

void TestClient::deleteProperty(xcb_window_t window, const std::string& property)
{
    xcb_delete_property(m_connection, window, atom(property));
}

void TestClient::move(xcb_window_t window, std::int16_t x, std::int16_t y)
{
    // The protocol carries signed coordinates in 32-bit words, so -10 goes out as 0xFFFFFFF6 and
    // the server reads it back as -10.
    const std::uint32_t values[] = { static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y) };
    xcb_configure_window(m_connection, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
    sync();
}

void TestClient::resize(xcb_window_t window, std::uint16_t width, std::uint16_t height)
{
    const std::uint32_t values[] = { width, height };
    xcb_configure_window(m_connection, window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
    sync();
}

// Sends a request in the form ICCCM and EWMH prescribe: the event goes to the root, with the masks
// a window manager selects there, and names the window inside. It returns once the server has the
// message, not once the window manager has acted, so callers must wait for the effect. Data words
// not given are zero.
void TestClient::tellWindowManager(xcb_window_t window, const std::string& type, std::array<std::uint32_t, 4> data)
{
    xcb_client_message_event_t message {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom(type);
    std::copy(data.begin(), data.end(), message.data.data32);
    xcb_send_event(m_connection, 0, m_root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
        reinterpret_cast<const char*>(&message));
    sync();
}

void TestClient::minimize(xcb_window_t window)
{
    tellWindowManager(window, "WM_CHANGE_STATE", { iconicState });
}

void TestClient::changeState(xcb_window_t window, bool add, const std::string& first, const std::string& second)
{
    // Word 0 is 1 to add and 0 to remove. Two states can change in one message, as maximizing in
    // both directions needs; 0 stands for no second state. The last word marks the request as
    // coming from an application.
    tellWindowManager(window, "_NET_WM_STATE", { add ? 1u : 0u, atom(first), second.empty() ? 0u : atom(second), 1u });
}

void TestClient::activate(xcb_window_t window)
{
    // Source 2 says a pager, acting for the user, asks for this; window managers may refuse an
    // application's own request to take the focus.
    tellWindowManager(window, "_NET_ACTIVE_WINDOW", { 2u });
}

void TestClient::map(xcb_window_t window)
{
    xcb_map_window(m_connection, window);
    sync();
}

void TestClient::unmap(xcb_window_t window)
{
    xcb_unmap_window(m_connection, window);
    sync();
}

void TestClient::destroy(xcb_window_t window)
{
    xcb_destroy_window(m_connection, window);
    sync();
}

void TestClient::sync()
{
    // The focus itself does not matter: the server answers requests in order, so its reply proves
    // that everything sent before has been processed.
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    // Drop what the server sent us: this client reads no events.
    while (xcb_generic_event_t* e = xcb_poll_for_event(m_connection))
        std::free(e);
}

base::Result<std::unique_ptr<TestClientProcess>> TestClientProcess::launch(const std::string& display,
    const std::string& title, const std::string& windowClass,
    std::optional<std::pair<std::uint16_t, std::uint16_t>> increments)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return base::Error { "cannot make a pipe" };
    // Made before the child starts, so its destructor stops the child on the error return below
    // too.
    std::unique_ptr<TestClientProcess> process(new TestClientProcess());
    std::vector<std::string> arguments { BRANTLE_X11_TEST_CLIENT_PATH, display, title, windowClass };
    // Steps of 8 by 16 are passed as "8x16".
    if (increments)
        arguments.push_back(std::to_string(increments->first) + "x" + std::to_string(increments->second));
    process->m_pid = spawnProcess(arguments, display, -1, fds[1], false);
    ::close(fds[1]);
    // Our copy of the write end is closed by now, so a child that ends without printing a line
    // ends the read at once rather than after 10 seconds.
    const std::string line = readLine(fds[0], 10.0);
    ::close(fds[0]);
    // Base 0 accepts both "0x400003" and plain decimal. An empty or unreadable line gives 0, which
    // is never a valid window id.
    process->m_window = static_cast<xcb_window_t>(std::strtoul(line.c_str(), nullptr, 0));
    if (process->m_pid < 0 || process->m_window == 0)
        return base::Error { "the test client process did not open its window" };
    return process;
}

TestClientProcess::~TestClientProcess()
{
    stop();
}

void TestClientProcess::stop()
{
    stopProcess(m_pid, 2.0);
    // Forgetting the pid keeps a later call, such as the destructor's, from signalling another
    // process that was given the same number.
    m_pid = -1;
}

} // namespace testsupport
