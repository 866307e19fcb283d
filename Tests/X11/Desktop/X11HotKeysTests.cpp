#include "X11TestHelpers.h"

#include "Platform/X11/X11Desktop.h"
#include "Platform/X11/X11HotKeys.h"
#include "VelmorCore/Keys/KeyCombo.h"
#include "VelmorCore/Keys/KeyNames.h"

#include <xcb/xtest.h>

#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

using platform::x11::X11HotKeys;
using velmor::KeyCodes;
using velmor::KeyCombo;

namespace {

// Ctrl+Alt+Super: no window manager binds it (openbox here binds nothing).
constexpr std::uint32_t hold = KeyCombo::command | KeyCombo::option | KeyCombo::control;

constexpr xcb_keysym_t controlL = 0xffe3;
constexpr xcb_keysym_t altL = 0xffe9;
constexpr xcb_keysym_t superL = 0xffeb;
constexpr xcb_keysym_t shiftL = 0xffe1;
constexpr xcb_keysym_t numLock = 0xff7f;
constexpr xcb_keysym_t capsLock = 0xffe5;

// The hot keys of the backend's connection, and a keyboard driven through XTEST
// by the test client, as a user's fingers would.
class X11HotKeysTest : public x11test::X11Test {
protected:
    void SetUp() override
    {
        X11Test::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        hotKeys = std::make_unique<X11HotKeys>(*connection, userTime);
        hotKeys->installHandler([this](std::uint32_t id) { pressed.push_back(id); });
    }
    void TearDown() override
    {
        setLock(numLock, 0x10, false);
        setLock(capsLock, 0x02, false);
        hotKeys.reset();
        X11Test::TearDown();
    }

    // The first key code whose unshifted keysym is `keysym`, from the server's
    // mapping as the client reads it now (any column for keypad keys).
    xcb_keycode_t keyOf(xcb_keysym_t keysym, int columns = 1)
    {
        const xcb_setup_t* setup = xcb_get_setup(client->get());
        const auto count = static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1);
        auto* reply = xcb_get_keyboard_mapping_reply(
            client->get(), xcb_get_keyboard_mapping(client->get(), setup->min_keycode, count), nullptr);
        EXPECT_NE(reply, nullptr);
        if (!reply)
            return 0;
        const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(reply);
        const int per = reply->keysyms_per_keycode;
        xcb_keycode_t found = 0;
        for (int key = 0; key < count && !found; ++key) {
            for (int column = 0; column < columns && column < per; ++column) {
                if (keysyms[key * per + column] == keysym)
                    found = static_cast<xcb_keycode_t>(setup->min_keycode + key);
            }
        }
        std::free(reply);
        EXPECT_NE(found, 0) << "no key for keysym " << keysym;
        return found;
    }

    void fake(std::uint8_t type, xcb_keycode_t key)
    {
        xcb_test_fake_input(client->get(), type, key, XCB_CURRENT_TIME, client->root(), 0, 0, 0);
    }

    // Holds the modifiers, taps the key, lets go; waits until the server has it all.
    void tap(xcb_keycode_t key, const std::vector<xcb_keysym_t>& modifiers = { controlL, altL, superL })
    {
        // Distinct server times, so two taps never look like auto-repeat.
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        for (const xcb_keysym_t modifier : modifiers)
            fake(XCB_KEY_PRESS, keyOf(modifier));
        fake(XCB_KEY_PRESS, key);
        fake(XCB_KEY_RELEASE, key);
        for (const xcb_keysym_t modifier : modifiers)
            fake(XCB_KEY_RELEASE, keyOf(modifier));
        client->sync();
    }

    // The other client's grab of a combination on `key`: its X error code, or 0.
    int grabByOther(xcb_keycode_t key, std::uint16_t modifiers)
    {
        const auto cookie = xcb_grab_key_checked(
            client->get(), 1, client->root(), modifiers, key, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        xcb_generic_error_t* error = xcb_request_check(client->get(), cookie);
        const int code = error ? error->error_code : 0;
        std::free(error);
        return code;
    }

    std::uint16_t modifierState()
    {
        auto* reply = xcb_query_pointer_reply(client->get(), xcb_query_pointer(client->get(), client->root()), nullptr);
        const std::uint16_t mask = reply ? reply->mask : 0;
        std::free(reply);
        return mask;
    }

    // Switches a lock key on or off, as its light shows in the modifier state.
    void setLock(xcb_keysym_t keysym, std::uint16_t mask, bool on)
    {
        if (((modifierState() & mask) != 0) == on)
            return;
        tap(keyOf(keysym), {});
        EXPECT_EQ((modifierState() & mask) != 0, on);
    }

    // Waits for the presses the handler should have seen by now (and a little
    // longer, so that an extra one would show too).
    std::vector<std::uint32_t> presses(std::size_t expected)
    {
        x11test::waitUntil([&] { return pressed.size() >= expected; }, 3.0);
        x11test::spin(0.05);
        return std::exchange(pressed, {});
    }

    platform::x11::X11UserTime userTime;
    std::unique_ptr<X11HotKeys> hotKeys;
    std::vector<std::uint32_t> pressed;
};

TEST_F(X11HotKeysTest, APressReachesTheHandlerWhateverTheLockKeys)
{
    ASSERT_EQ(hotKeys->registerHotKey(KeyCodes::k, hold, 0x4b575048, 7), 0);
    const xcb_keycode_t k = keyOf('k');

    struct Row {
        const char* name;
        bool numLock;
        bool capsLock;
    };
    const Row rows[] = {
        { "no lock", false, false },
        { "NumLock on", true, false },
        { "CapsLock on", false, true },
        { "both on", true, true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        setLock(numLock, 0x10, row.numLock);
        setLock(capsLock, 0x02, row.capsLock);
        tap(k);
        EXPECT_EQ(presses(1), std::vector<std::uint32_t> { 7 });
    }
}

TEST_F(X11HotKeysTest, AKeycodesBaseKeysymIsWhatItTypesWithoutModifiers)
{
    struct Row {
        const char* name;
        xcb_keysym_t keysym;
    };
    const Row rows[] = {
        { "a digit, which types a sign with Shift", '1' },
        { "a letter, the lower-case one", 'p' },
        { "a named key", 0xff1b /* Escape */ },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(hotKeys->baseKeysym(keyOf(row.keysym)), row.keysym);
    }
    EXPECT_EQ(hotKeys->baseKeysym(0), std::nullopt) << "no such keycode";
}

TEST_F(X11HotKeysTest, OnlyTheRegisteredModifiersFire)
{
    ASSERT_EQ(hotKeys->registerHotKey(KeyCodes::j, KeyCombo::command | KeyCombo::option, 0, 1), 0);
    const xcb_keycode_t j = keyOf('j');
    tap(j, { controlL, altL, superL });
    tap(j, { controlL, altL, shiftL });
    tap(j, { controlL });
    EXPECT_TRUE(presses(0).empty());
    tap(j, { controlL, altL });
    EXPECT_EQ(presses(1), std::vector<std::uint32_t> { 1 });
}

TEST_F(X11HotKeysTest, KeypadKeysFireWithAndWithoutNumLock)
{
    const std::uint32_t keypad1 = 83;
    ASSERT_EQ(hotKeys->registerHotKey(keypad1, hold, 0, 3), 0);
    const xcb_keycode_t key = keyOf(0xffb1 /* KP_1 */, 2);
    for (const bool on : { false, true }) {
        SCOPED_TRACE(on ? "NumLock on" : "NumLock off");
        setLock(numLock, 0x10, on);
        tap(key);
        EXPECT_EQ(presses(1), std::vector<std::uint32_t> { 3 });
    }
}

TEST_F(X11HotKeysTest, ACombinationAnotherClientHoldsIsTakenWithBadAccess)
{
    const xcb_keycode_t u = keyOf('u');
    // The other client grabs only the plain variant: one of our four fails.
    ASSERT_EQ(grabByOther(u, 0x04 | 0x08 | 0x40), 0);

    EXPECT_EQ(hotKeys->registerHotKey(KeyCodes::u, hold, 0, 4), 10);
    tap(u);
    EXPECT_TRUE(presses(0).empty()) << "the press is the other client's";

    // The variants that did succeed were let go: with NumLock on the other
    // client can take the combination too.
    EXPECT_EQ(grabByOther(u, 0x04 | 0x08 | 0x40 | 0x10), 0);
}

TEST_F(X11HotKeysTest, UnregisteringFreesTheCombination)
{
    ASSERT_EQ(hotKeys->registerHotKey(KeyCodes::i, hold, 0, 5), 0);
    const xcb_keycode_t i = keyOf('i');
    EXPECT_EQ(grabByOther(i, 0x04 | 0x08 | 0x40), 10);

    hotKeys->unregisterHotKey(5);
    EXPECT_EQ(grabByOther(i, 0x04 | 0x08 | 0x40), 0);
    xcb_ungrab_key(client->get(), i, client->root(), 0x04 | 0x08 | 0x40);
    tap(i);
    EXPECT_TRUE(presses(0).empty());
}

TEST_F(X11HotKeysTest, OneCombinationCannotServeTwoIds)
{
    ASSERT_EQ(hotKeys->registerHotKey(KeyCodes::e, hold, 0, 1), 0);
    EXPECT_EQ(hotKeys->registerHotKey(KeyCodes::e, hold, 0, 2), 10);
    // Letting the second go keeps the first.
    hotKeys->unregisterHotKey(2);
    tap(keyOf('e'));
    EXPECT_EQ(presses(1), std::vector<std::uint32_t> { 1 });
}

TEST_F(X11HotKeysTest, AnIdRegisteredAgainMovesToItsNewCombination)
{
    ASSERT_EQ(hotKeys->registerHotKey(KeyCodes::d, hold, 0, 9), 0);
    ASSERT_EQ(hotKeys->registerHotKey(KeyCodes::f, hold, 0, 9), 0);
    tap(keyOf('d'));
    tap(keyOf('f'));
    EXPECT_EQ(presses(1), std::vector<std::uint32_t> { 9 });
}

TEST_F(X11HotKeysTest, AKeyThatNoKeyTypesIsBadValue)
{
    EXPECT_EQ(hotKeys->registerHotKey(10, hold, 0, 1), X11HotKeys::badValue) << "a code the program does not name";
}

TEST_F(X11HotKeysTest, AKeyboardMappingChangeGrabsTheKeyWhereItNowIs)
{
    ASSERT_EQ(hotKeys->registerHotKey(KeyCodes::g, hold, 0, 6), 0);
    const xcb_keycode_t oldKey = keyOf('g');
    // A key with nothing on it takes the letter, as a layout switch would move it.
    xcb_keycode_t newKey = 0;
    const xcb_setup_t* setup = xcb_get_setup(client->get());
    auto* mapping = xcb_get_keyboard_mapping_reply(client->get(),
        xcb_get_keyboard_mapping(
            client->get(), setup->min_keycode, static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1)),
        nullptr);
    ASSERT_NE(mapping, nullptr);
    const int per = mapping->keysyms_per_keycode;
    const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping);
    std::vector<xcb_keysym_t> oldRow(
        keysyms + (oldKey - setup->min_keycode) * per, keysyms + (oldKey - setup->min_keycode + 1) * per);
    for (int key = setup->max_keycode - setup->min_keycode; key > 0 && !newKey; --key) {
        bool empty = true;
        for (int column = 0; column < per; ++column)
            empty = empty && keysyms[key * per + column] == 0;
        if (empty)
            newKey = static_cast<xcb_keycode_t>(setup->min_keycode + key);
    }
    std::free(mapping);
    ASSERT_NE(newKey, 0);
    const std::vector<xcb_keysym_t> none(static_cast<std::size_t>(per), 0);
    auto remap = [&](xcb_keycode_t key, const std::vector<xcb_keysym_t>& row) {
        xcb_change_keyboard_mapping(client->get(), 1, key, static_cast<std::uint8_t>(per), row.data());
    };
    // The change reaches the hot keys through the event loop: tap until it has.
    auto moveAndTap = [&](xcb_keycode_t from, xcb_keycode_t to) {
        remap(from, none);
        remap(to, oldRow);
        client->sync();
        return x11test::waitUntil([&] {
            tap(to);
            x11test::spin(0.02);
            return !pressed.empty();
        });
    };
    EXPECT_TRUE(moveAndTap(oldKey, newKey));
    EXPECT_EQ(presses(1), std::vector<std::uint32_t> { 6 });
    EXPECT_TRUE(moveAndTap(newKey, oldKey)) << "and back";
}

// Windows were brought forward with the time 0, which mutter logs as a buggy
// client at every step and focus stealing prevention may refuse.
TEST_F(X11HotKeysTest, RegressionAWindowAPressBringsForwardIsAskedForWithThePressesTime)
{
    auto opened = platform::x11::X11Desktop::open(fixture->display());
    ASSERT_TRUE(opened.ok()) << opened.error();
    const std::unique_ptr<platform::x11::X11Desktop> desk = std::move(opened).value();
    X11HotKeys keys(desk->connection(), desk->userTime());
    const xcb_window_t window = client->create({});
    const auto element = platform::ElementRef::window(base::ProcessId { ::getpid() }, window);
    keys.installHandler([&](std::uint32_t) { desk->accessibility().set(element, platform::AXAttribute::main, true); });
    ASSERT_EQ(keys.registerHotKey(KeyCodes::k, hold, 0, 1), 0);
    x11test::ActivationJournal journal(fixture->display());

    const xcb_timestamp_t before = journal.serverTime();
    tap(keyOf('k'));
    const auto requests = journal.requests();
    const xcb_timestamp_t after = journal.serverTime();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].window, window);
    EXPECT_NE(requests[0].time, XCB_CURRENT_TIME);
    EXPECT_LE(before, requests[0].time);
    EXPECT_LE(requests[0].time, after);
}

TEST_F(X11HotKeysTest, AKeyHeldDownFiresOnce)
{
    ASSERT_EQ(fixture->run({ "xset", "r", "rate", "100", "50" }), 0);
    ASSERT_EQ(hotKeys->registerHotKey(KeyCodes::t, hold, 0, 2), 0);
    const xcb_keycode_t t = keyOf('t');
    for (const xcb_keysym_t modifier : { controlL, altL, superL })
        fake(XCB_KEY_PRESS, keyOf(modifier));
    fake(XCB_KEY_PRESS, t);
    client->sync();
    x11test::spin(0.6); // five auto-repeats or more
    fake(XCB_KEY_RELEASE, t);
    for (const xcb_keysym_t modifier : { controlL, altL, superL })
        fake(XCB_KEY_RELEASE, keyOf(modifier));
    client->sync();
    EXPECT_EQ(presses(1), std::vector<std::uint32_t> { 2 });
    fixture->run({ "xset", "r", "rate" });
}

} // namespace
