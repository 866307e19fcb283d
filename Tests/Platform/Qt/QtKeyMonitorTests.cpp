/*
 * Checks how Qt key events become KeyDown values and how registered monitors hear them before the
 * rest of the program does. The first test calls the static keyDown() with hand-built events, so
 * it needs no window. The others share a fixture with a focused text field and a Ctrl+K command,
 * and look at three traces of a press: what the monitors heard, how often the command ran and what
 * text the field holds. A monitor that returns true takes the press away from both shortcut and
 * field.
 */
#include "Platform/Qt/QtKeyMonitor.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using platform::KeyDown;
using platform::qt::QtKeyMonitor;
using Flags = platform::KeyModifierFlags;

namespace {

// X's modifier bits in an event's state.
constexpr quint32 xShift = 0x01;
constexpr quint32 xLock = 0x02;
constexpr quint32 xControl = 0x04;
constexpr quint32 xMod1 = 0x08;
constexpr quint32 xMod2 = 0x10;
constexpr quint32 xMod4 = 0x40;

TEST(QtKeyMonitorKeyDown, MapsQtKeyEventsThroughTheHotKeyTable)
{
    // The layout's unmodified keysym of X keycode 10 (the key that types "1").
    const QtKeyMonitor::BaseKeysym layout = [](std::uint32_t keycode) -> std::optional<std::uint32_t> {
        if (keycode == 10)
            return '1';
        if (keycode == 45)
            return 'k';
        // An unknown keycode has no base keysym, so the conversion must cope with an empty answer
        // from the layout.
        return std::nullopt;
    };
    // A press as the X11 platform plugin delivers it: the X keycode, the keysym
    // with the modifiers applied and the X state; all 0 for a synthesized one.
    struct Row {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        quint32 keycode;
        quint32 keysym;
        quint32 state;
        // False passes a null function instead of the layout, which leaves just the event's own
        // keysym and key to go by.
        bool withLayout;
        // Empty means the event is no key press to report. That differs from a KeyDown whose
        // keyCode is empty, which is a press of a key with no code in the table.
        std::optional<KeyDown> down;
    };
    // In the first row the event carries 'K', the layout gives 'k' for keycode 45, and the result
    // is key code 40. The modifiers are renamed on the way: Ctrl becomes command, Super (Qt's
    // Meta) becomes control and Alt becomes option. Caps lock is seen in the X state alone, since
    // Qt::KeyboardModifiers has no flag for it.
    const Row rows[] = {
        { "Ctrl+Shift+K: command and shift", Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier, 45, 'K',
            xControl | xShift, true, KeyDown { 40, Flags::command | Flags::shift } },
        { "Super+Alt+F5: control and option", Qt::Key_F5, Qt::MetaModifier | Qt::AltModifier, 71, 0xffc2, xMod4 | xMod1,
            false, KeyDown { 96, Flags::control | Flags::option } },
        { "caps lock on", Qt::Key_A, Qt::NoModifier, 38, 'A', xLock, false, KeyDown { 0, Flags::capsLock } },
        { "NumLock only: nothing", Qt::Key_A, Qt::NoModifier, 38, 'a', xMod2, false, KeyDown { 0, 0 } },
        { "keypad 5", Qt::Key_5, Qt::KeypadModifier, 84, 0xffb5, xMod2, false, KeyDown { 87, Flags::numericPad } },
        { "escape", Qt::Key_Escape, Qt::NoModifier, 9, 0xff1b, 0, false, KeyDown { 53, 0 } },
        { "Shift+1 takes the key's unmodified keysym", Qt::Key_Exclam, Qt::ShiftModifier, 10, '!', xShift, true,
            KeyDown { 18, Flags::shift } },
        { "Shift+1 without the layout has no code", Qt::Key_Exclam, Qt::ShiftModifier, 10, '!', xShift, false,
            KeyDown { std::nullopt, Flags::shift } },
        { "a key of another script has no code", Qt::Key_Adiaeresis, Qt::NoModifier, 48, 0xe4, 0, false,
            KeyDown { std::nullopt, 0 } },
        { "a synthesized event: its Latin-1 key", Qt::Key_K, Qt::ControlModifier, 0, 0, 0, true,
            KeyDown { 40, Flags::command } },
        { "Shift alone is no key press", Qt::Key_Shift, Qt::ShiftModifier, 50, 0xffe1, 0, false, std::nullopt },
        { "Ctrl alone is no key press", Qt::Key_Control, Qt::ControlModifier, 37, 0xffe3, 0, false, std::nullopt },
        { "AltGr alone is no key press", Qt::Key_AltGr, Qt::NoModifier, 108, 0xfe03, 0, false, std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QKeyEvent event(QEvent::KeyPress, row.key, row.modifiers, row.keycode, row.keysym, row.state);
        const std::optional<KeyDown> down = QtKeyMonitor::keyDown(event, row.withLayout ? layout : nullptr);
        // Must be an ASSERT: the checks below dereference row.down once the event gave a value, so
        // both have to be present or absent together.
        ASSERT_EQ(down.has_value(), row.down.has_value());
        if (down) {
            EXPECT_EQ(down->keyCode, row.down->keyCode);
            EXPECT_EQ(down->modifierFlags, row.down->modifierFlags);
        }
    }
}

// A window of the program with a text field and a Ctrl+K command, shown and active.
class KeyMonitorTest : public ::testing::Test {
protected:
    KeyMonitorTest()
    {
        // The window owns this layout and deletes it. The field and the action stay members of the
        // fixture.
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(&field);
        command.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
        // Makes the shortcut work whichever widget of the program has the focus, so the command
        // competes with the text field for Ctrl+K.
        command.setShortcutContext(Qt::ApplicationShortcut);
        window.addAction(&command);
        QObject::connect(&command, &QAction::triggered, [this] { ++commands; });
        window.show();
        window.activateWindow();
        // Shortcuts and keyboard focus depend on an active window, so the tests must not start
        // before this. It is an EXPECT because an ASSERT cannot be used in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        field.setFocus();
    }

    // Adds a monitor that records what it hears. Its return value decides the fate of the press:
    // true consumes it, false passes it on.
    void listen(bool consume)
    {
        monitors.addLocalKeyDownMonitor([this, consume](const KeyDown& key) {
            heard.push_back(key);
            return consume;
        });
    }

    QtKeyMonitor monitors;
    // Must stay declared before the field. Members are destroyed in reverse order, so the field
    // leaves its parent first; a window destroyed earlier would delete its child, which is not on
    // the heap.
    QWidget window;
    QLineEdit field;
    QAction command;
    int commands = 0;
    std::vector<KeyDown> heard;
};

TEST_F(KeyMonitorTest, AConsumedPressFiresNoShortcutAndTypesNothing)
{
    listen(true);
    QTest::keyClick(&field, Qt::Key_K, Qt::ControlModifier);
    QTest::keyClick(&field, Qt::Key_X);
    EXPECT_EQ(commands, 0);
    EXPECT_EQ(field.text().toStdString(), "");
    // A click is a press and a release. Two clicks give two entries, so releases are not reported.
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].keyCode, 40u);
    EXPECT_EQ(heard[0].modifierFlags, Flags::command);
    EXPECT_EQ(heard[1].keyCode, 7u);
}

TEST_F(KeyMonitorTest, APressPassedOnIsHeardOnceAndWorksAsUsual)
{
    listen(false);
    QTest::keyClick(&field, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(commands, 1);
    EXPECT_EQ(heard.size(), 1u);

    // The same key twice: two presses, though synthesized ones share a time stamp.
    QTest::keyClick(&field, Qt::Key_A);
    QTest::keyClick(&field, Qt::Key_A);
    EXPECT_EQ(field.text().toStdString(), "aa");
    // One entry from Ctrl+K and two from the A presses make three.
    EXPECT_EQ(heard.size(), 3u);
}

TEST_F(KeyMonitorTest, APressDeliveredToTheWindowAndOnToTheFieldIsHeardOnce)
{
    listen(false);
    // As the X11 plugin delivers it: the override, then the press, to the
    // window, which hands each on to the focused field (checked under Xvfb).
    for (const QEvent::Type type : { QEvent::ShortcutOverride, QEvent::KeyPress }) {
        QKeyEvent event(type, Qt::Key_B, Qt::NoModifier, 56, 'b', 0, QStringLiteral("b"));
        event.setTimestamp(4711);
        // An event built in a test does not count as coming from the window system until it is
        // marked as spontaneous.
        QSpontaneKeyEvent::setSpontaneous(&event);
        // Sent to the QWindow, not to the widget, so that Qt's own forwarding to the focused field
        // takes place and the monitor meets the press more than once.
        QCoreApplication::instance()->notify(window.windowHandle(), &event);
    }
    EXPECT_EQ(field.text().toStdString(), "b");
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].keyCode, 11u);
}

TEST_F(KeyMonitorTest, MonitorsHearAPressInTheirOrderUntilOneConsumesIt)
{
    std::vector<int> order;
    platform::KeyMonitor::MonitorId second = 0;
    // Captures `second` by reference: it is still 0 now and holds the real id by the time a key is
    // pressed.
    monitors.addLocalKeyDownMonitor([&](const KeyDown&) {
        order.push_back(1);
        monitors.removeMonitor(second); // removed while the press is on its way
        return false;
    });
    second = monitors.addLocalKeyDownMonitor([&](const KeyDown&) {
        order.push_back(2);
        return true;
    });
    monitors.addLocalKeyDownMonitor([&](const KeyDown&) {
        order.push_back(3);
        return true;
    });
    monitors.addLocalKeyDownMonitor([&](const KeyDown&) {
        order.push_back(4);
        return true;
    });
    QTest::keyClick(&field, Qt::Key_C);
    // The first monitor removes the second before its turn, the third consumes the press, and so
    // the fourth is not reached.
    EXPECT_EQ(order, (std::vector<int> { 1, 3 }));
    EXPECT_EQ(field.text().toStdString(), "");
}

TEST_F(KeyMonitorTest, WithoutMonitorsKeysGoWhereTheyBelong)
{
    // This monitor would swallow both keys below, so the command count and the typed text show
    // that the removal took effect.
    const auto id = monitors.addLocalKeyDownMonitor([](const KeyDown&) { return true; });
    monitors.removeMonitor(id);
    QTest::keyClick(&field, Qt::Key_K, Qt::ControlModifier);
    QTest::keyClick(&field, Qt::Key_D);
    EXPECT_EQ(commands, 1);
    EXPECT_EQ(field.text().toStdString(), "d");
    monitors.beep();
}

} // namespace
