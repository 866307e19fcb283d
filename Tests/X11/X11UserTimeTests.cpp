// The time the requests that activate a window carry: the user's latest input
// to the program, from the key and button events of its windows as Qt's
// connection gets them (core events, and XInput 2 events where Qt selects
// those), noted before Qt handles them.

#include "X11TestHelpers.h"

#include "Platform/X11/X11UserTime.h"

#include <QByteArray>

#include <xcb/xinput.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

using platform::x11::X11UserTime;

namespace {

TEST(X11UserTime, ALaterInputWinsAnEarlierOneDoesNot)
{
    struct Row {
        const char* name;
        xcb_timestamp_t latest;
        xcb_timestamp_t noted;
        xcb_timestamp_t after;
    };
    const Row rows[] = {
        { "the first input", XCB_CURRENT_TIME, 1000, 1000 },
        { "a later one", 1000, 1001, 1001 },
        { "an earlier one, noted late", 1000, 999, 1000 },
        { "no time at all", 1000, XCB_CURRENT_TIME, 1000 },
        { "after the clock wrapped", 0xFFFFFF00u, 0x10, 0x10 },
        { "just under half the clock ahead: later", 1000, 1000 + 0x7FFFFFFFu, 1000 + 0x7FFFFFFFu },
        { "half the clock ahead: earlier", 1000, 1000 + 0x80000000u, 1000 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        X11UserTime time;
        time.note(row.latest);
        time.note(row.noted);
        EXPECT_EQ(time.latest(), row.after);
    }
}

TEST(X11UserTime, OnlyKeyAndButtonEventsTellAUsersTime)
{
    constexpr std::uint8_t xinput = 131;
    struct Row {
        const char* name;
        std::uint8_t type;
        std::uint8_t extension; // of a generic event
        std::uint16_t eventType; // of a generic event
        bool told;
    };
    const Row rows[] = {
        { "a key press", XCB_KEY_PRESS, 0, 0, true },
        { "a button release", XCB_BUTTON_RELEASE, 0, 0, true },
        { "the pointer moving", XCB_MOTION_NOTIFY, 0, 0, false },
        { "a property change", XCB_PROPERTY_NOTIFY, 0, 0, false },
        { "an XInput 2 button press", XCB_GE_GENERIC, xinput, XCB_INPUT_BUTTON_PRESS, true },
        { "an XInput 2 key release", XCB_GE_GENERIC, xinput, XCB_INPUT_KEY_RELEASE, true },
        { "XInput 2 motion", XCB_GE_GENERIC, xinput, XCB_INPUT_MOTION, false },
        { "a generic event of another extension", XCB_GE_GENERIC, xinput + 1, XCB_INPUT_BUTTON_PRESS, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Large enough for either form; both carry their time in one place.
        xcb_input_button_press_event_t event {};
        event.response_type = row.type;
        event.extension = row.extension;
        event.event_type = row.eventType;
        event.time = 4242;
        auto& core = reinterpret_cast<xcb_key_press_event_t&>(event);
        if (row.type != XCB_GE_GENERIC)
            core.time = 4242;
        const auto told = platform::x11::userEventTime(reinterpret_cast<const xcb_generic_event_t&>(event), xinput);
        EXPECT_EQ(told, row.told ? std::optional<xcb_timestamp_t>(4242) : std::nullopt);
    }
}

using EventPointer = std::unique_ptr<xcb_generic_event_t, decltype(&std::free)>;

// A window of a client that stands in for Qt: on a connection of its own, at
// the root's corner over everything (override-redirect), taking key and button
// events in their core or XInput 2 form, which a finger on the server's test
// extension sends.
class InputWindow {
public:
    enum class Form { core, xinput2 };

    InputWindow(const std::string& display, Form form)
        : m_connection(xcb_connect(display.c_str(), nullptr))
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_root = screen->root;
        m_window = xcb_generate_id(m_connection);
        const std::uint32_t values[] = { 1, form == Form::core ? coreMask : 0u };
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, m_root, 0, 0, 200, 200, 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
        if (form == Form::xinput2) {
            std::free(xcb_input_xi_query_version_reply(
                m_connection, xcb_input_xi_query_version(m_connection, 2, 2), nullptr));
            struct {
                xcb_input_event_mask_t head;
                std::uint32_t mask;
            } selected { { XCB_INPUT_DEVICE_ALL_MASTER, 1 },
                XCB_INPUT_XI_EVENT_MASK_BUTTON_PRESS | XCB_INPUT_XI_EVENT_MASK_BUTTON_RELEASE };
            xcb_input_xi_select_events(m_connection, m_window, 1, &selected.head);
        }
        xcb_map_window(m_connection, m_window);
        xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_POINTER_ROOT, m_window, XCB_CURRENT_TIME);
        sync();
    }
    ~InputWindow() { xcb_disconnect(m_connection); }
    InputWindow(const InputWindow&) = delete;
    InputWindow& operator=(const InputWindow&) = delete;

    void click()
    {
        fake(XCB_MOTION_NOTIFY, 0, 100, 100);
        fake(XCB_BUTTON_PRESS, 1);
        fake(XCB_BUTTON_RELEASE, 1);
        sync();
    }
    void type(xcb_keycode_t key)
    {
        fake(XCB_KEY_PRESS, key);
        fake(XCB_KEY_RELEASE, key);
        sync();
    }

    // The next event of this core type (or of this XInput 2 type, for
    // XCB_GE_GENERIC) that arrives within 2 s; null when none does.
    EventPointer next(std::uint8_t type, std::uint16_t eventType = 0)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < until) {
            EventPointer e(xcb_poll_for_event(m_connection), &std::free);
            if (!e) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            if ((e->response_type & 0x7f) != type)
                continue;
            if (type == XCB_GE_GENERIC && reinterpret_cast<const xcb_ge_generic_event_t&>(*e).event_type != eventType)
                continue;
            return e;
        }
        return { nullptr, &std::free };
    }

private:
    static constexpr std::uint32_t coreMask = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE
        | XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE;

    void fake(std::uint8_t type, std::uint8_t detail, std::int16_t x = 0, std::int16_t y = 0)
    {
        xcb_test_fake_input(m_connection, type, detail, XCB_CURRENT_TIME, m_root, x, y, 0);
    }
    void sync() { std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr)); }

    xcb_connection_t* m_connection;
    xcb_window_t m_root = 0;
    xcb_window_t m_window = 0;
};

class X11UserEventsTest : public x11test::X11DesktopTest { };

// A window the status menu or the overview brought forward was asked for with
// the time 0: the request carries the time of the click or key that chose it.
TEST_F(X11UserEventsTest, RegressionAWindowTheUserChoseInTheProgramIsAskedForWithTheChoicesTime)
{
    platform::x11::X11UserEvents events(desk().userTime(), desk().connection());
    constexpr std::int32_t pid = 727272;
    testsupport::TestWindow wanted;
    wanted.pid = pid;
    const xcb_window_t target = client->create(wanted);
    ASSERT_TRUE(x11test::waitUntil([&] {
        const auto apps = desk().workspace().runningApplications();
        return std::any_of(
            apps.begin(), apps.end(), [](const platform::RunningApp& app) { return base::raw(app.pid) == pid; });
    }));
    x11test::ActivationJournal journal(fixture->display());
    struct Row {
        const char* name;
        InputWindow::Form form;
        bool click; // else a key
        std::uint8_t type; // the event the choice is made at
        std::uint16_t eventType;
    };
    const Row rows[] = {
        { "a click, its button released", InputWindow::Form::core, true, XCB_BUTTON_RELEASE, 0 },
        { "a key pressed", InputWindow::Form::core, false, XCB_KEY_PRESS, 0 },
        { "a click in XInput 2's form", InputWindow::Form::xinput2, true, XCB_GE_GENERIC, XCB_INPUT_BUTTON_RELEASE },
    };
    std::size_t sent = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        InputWindow input(fixture->display(), row.form);
        if (row.click)
            input.click();
        else
            input.type(38);
        const EventPointer event = input.next(row.type, row.eventType);
        ASSERT_TRUE(event);
        const xcb_timestamp_t time = row.type == XCB_GE_GENERIC
            ? reinterpret_cast<const xcb_input_button_release_event_t&>(*event).time
            : reinterpret_cast<const xcb_key_press_event_t&>(*event).time;
        ASSERT_NE(time, XCB_CURRENT_TIME);
        // As Qt's dispatcher hands its events to the native filters.
        EXPECT_FALSE(events.nativeEventFilter(QByteArrayLiteral("xcb_generic_event_t"), event.get(), nullptr))
            << "the event goes on to Qt";

        ax().set(element(target, pid), platform::AXAttribute::main, true);
        ASSERT_TRUE(desk().workspace().activate(base::ProcessId { pid }));
        sent += 2;
        const auto requests = journal.requests(sent);
        ASSERT_EQ(requests.size(), sent);
        EXPECT_EQ(requests[sent - 2], (x11test::ActivationJournal::Request { target, 2, time }));
        EXPECT_EQ(requests[sent - 1].time, time) << "the workspace's activation too";
    }
}

} // namespace
