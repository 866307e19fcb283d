#include "TemporaryFolder.h"
#include "X11EdidHelpers.h"
#include "X11TestHelpers.h"

#include "Platform/X11/X11ScreensIdentity.h"

using base::Rect;
using platform::ElementRef;

namespace {

// What two monitors of one model can both report: maker, model and serial alike.
const std::vector<std::uint8_t> twinEdid = testsupport::makeEdid({ "DEL", 0xA0B1, 1001, "", "DELL U2720Q" });

// Real outputs of Xorg's dummy driver, whose attach and detach the server
// announces as RandR changes: DUMMY0 1920x1080 is the primary at the root
// origin; DUMMY1 (2560x1440) is attached right of it by the tests that need it.
class X11DummyOutputsTest : public x11test::OwnServerTest {
protected:
    static void SetUpTestSuite()
    {
        startServer({ testsupport::X11ServerOptions::Server::xorgDummy, 4480, 1440, true });
        if (server) {
            server->run({ "xrandr", "--newmode", "2560x1440", "312.25", "2560", "2752", "3024", "3488", "1440", "1443",
                "1448", "1493", "-hsync", "+vsync" });
            server->run({ "xrandr", "--addmode", "DUMMY1", "2560x1440" });
        }
    }

    void SetUp() override
    {
        requireServer();
        if (HasFatalFailure())
            return;
        openDesk();
        if (HasFatalFailure())
            return;
        auto connected = testsupport::TestClient::connect(server->display());
        ASSERT_TRUE(connected.ok());
        client = std::move(connected).value();
    }

    // The desk as a run of the program opens it, which keeps what the display ids
    // remember in `twinsFile` (none: for the run only).
    void openDesk(std::optional<std::filesystem::path> twinsFile = std::nullopt)
    {
        changes = {};
        desk.reset();
        auto opened = platform::x11::X11Desktop::open(server->display(), std::move(twinsFile));
        ASSERT_TRUE(opened.ok()) << opened.error();
        desk = std::move(opened).value();
        changes = desk->screens().parametersChanged.connect([this] { ++changed; });
    }

    void TearDown() override
    {
        if (client) {
            for (const char* output : { "DUMMY0", "DUMMY1" })
                EXPECT_TRUE(testsupport::setOutputEdid(*client, output, {}));
        }
        client.reset();
        if (desk && desk->screens().screens().size() > 1)
            detachSecond();
        desk.reset();
    }

    bool attachSecond()
    {
        const int before = changed;
        return server->run({ "xrandr", "--output", "DUMMY0", "--mode", "1920x1080", "--primary", "--output", "DUMMY1",
                   "--mode", "2560x1440", "--right-of", "DUMMY0" })
            == 0
            && x11test::waitUntil([&] { return changed > before && desk->screens().screens().size() == 2; });
    }
    bool detachSecond()
    {
        const int before = changed;
        return server->run({ "xrandr", "--output", "DUMMY1", "--off" }) == 0
            && x11test::waitUntil([&] { return changed > before && desk->screens().screens().size() == 1; });
    }

    // Gives both outputs one EDID, as two monitors of one model can report it,
    // and waits until the desk reads it (both attached).
    bool giveBothOutputs(const std::vector<std::uint8_t>& edid)
    {
        const int before = changed;
        return testsupport::setOutputEdid(*client, "DUMMY0", edid)
            && testsupport::setOutputEdid(*client, "DUMMY1", edid)
            && x11test::waitUntil([&] { return changed > before && desk->screens().screens()[1].name != "DUMMY1"; });
    }
    // The id of the desk's monitor `i`, primary first.
    std::optional<std::string> idOf(std::size_t i)
    {
        return desk->screens().uuid(*desk->screens().screens().at(i).displayNumber);
    }

    std::optional<Rect> frameOf(const ElementRef& e)
    {
        const auto position = desk->accessibility().copy(e, platform::AXAttribute::position).value.point();
        const auto size = desk->accessibility().copy(e, platform::AXAttribute::size).value.size();
        if (!position || !size)
            return std::nullopt;
        return Rect(*position, *size);
    }

    std::unique_ptr<platform::x11::X11Desktop> desk;
    std::unique_ptr<testsupport::TestClient> client;
    platform::Connection changes;
    int changed = 0;
};

TEST_F(X11DummyOutputsTest, AttachingAndDetachingAMonitorChangesTheKeyAndBack)
{
    const std::string alone = x11test::configurationKey(desk->screens());
    ASSERT_TRUE(attachSecond());
    const std::string together = x11test::configurationKey(desk->screens());
    EXPECT_NE(together, alone);
    const auto screens = desk->screens().screens();
    EXPECT_EQ(screens[0].name, "DUMMY0");
    EXPECT_EQ(screens[1].name, "DUMMY1");
    EXPECT_EQ(screens[1].frame, Rect(1920, -360, 2560, 1440)) << "bottom-left, from the shorter primary";

    ASSERT_TRUE(detachSecond());
    EXPECT_EQ(x11test::configurationKey(desk->screens()), alone);
    ASSERT_TRUE(attachSecond());
    EXPECT_EQ(x11test::configurationKey(desk->screens()), together) << "the same monitors, the same ids";
}

TEST_F(X11DummyOutputsTest, IdenticalMonitorsWithoutSerialsKeepDifferentIds)
{
    ASSERT_TRUE(attachSecond());
    ASSERT_TRUE(giveBothOutputs(testsupport::makeEdid({ "DEL", 0xA0B1, 0, "", "DELL U2720Q" })));
    const auto screens = desk->screens().screens();
    EXPECT_EQ(screens[0].name, "DELL U2720Q");
    EXPECT_EQ(screens[1].name, "DELL U2720Q");
    const auto first = idOf(0);
    const auto second = idOf(1);
    EXPECT_NE(first, second);
    EXPECT_EQ(first, platform::x11::uuidFromSeed("edid:DEL:A0B1:@DUMMY0"));
    EXPECT_EQ(second, platform::x11::uuidFromSeed("edid:DEL:A0B1:@DUMMY1"));
}

// Two monitors of one model often report one EDID, serial and all. The one that
// stayed used to take another id when its twin was unplugged (its connector was
// in its id only while both were attached), so the program took it for gone.
TEST_F(X11DummyOutputsTest, ATwinMonitorKeepsItsIdWhenTheOtherIsUnplugged)
{
    struct Row {
        const char* name;
        const char* unplugged;
        const char* stays;
    };
    const Row rows[] = {
        { "the second one unplugged", "DUMMY1", "DUMMY0" },
        { "the first one unplugged", "DUMMY0", "DUMMY1" },
    };
    ASSERT_TRUE(attachSecond());
    ASSERT_TRUE(giveBothOutputs(twinEdid));
    const std::string together = x11test::configurationKey(desk->screens());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string stays = platform::x11::uuidFromSeed(std::string("edid:DEL:A0B1:1001@") + row.stays);
        EXPECT_NE(together.find(stays), std::string::npos) << together;

        const int attached = changed;
        ASSERT_EQ(server->run({ "xrandr", "--output", row.unplugged, "--off" }), 0);
        ASSERT_TRUE(x11test::waitUntil([&] { return changed > attached && desk->screens().screens().size() == 1; }));
        EXPECT_EQ(idOf(0), stays) << "the monitor that stays keeps its id";
        EXPECT_EQ(desk->screens().formerUuid(*desk->screens().screens().at(0).displayNumber),
            platform::x11::uuidFromSeed("edid:DEL:A0B1:1001"))
            << "and names the id it had alone before its twin was known";

        ASSERT_TRUE(attachSecond());
        EXPECT_EQ(x11test::configurationKey(desk->screens()), together) << "and both have theirs back";
    }
}

TEST_F(X11DummyOutputsTest, ATwinAloneAfterARestartKeepsItsId)
{
    const TemporaryFolder folder;
    const std::filesystem::path twinsFile = folder.path() / "Brantle" / "display-twins.json";
    openDesk(twinsFile);
    ASSERT_TRUE(attachSecond());
    ASSERT_TRUE(giveBothOutputs(twinEdid));
    EXPECT_TRUE(std::filesystem::exists(twinsFile));

    // The program ends; the second monitor goes while it does not run.
    desk.reset();
    ASSERT_EQ(server->run({ "xrandr", "--output", "DUMMY1", "--off" }), 0);
    openDesk(twinsFile);
    ASSERT_EQ(desk->screens().screens().size(), 1u);
    EXPECT_EQ(idOf(0), platform::x11::uuidFromSeed("edid:DEL:A0B1:1001@DUMMY0"));

    // A program that never saw the twins gives the monitor the id it always had.
    openDesk();
    EXPECT_EQ(idOf(0), platform::x11::uuidFromSeed("edid:DEL:A0B1:1001"));
    EXPECT_EQ(desk->screens().formerUuid(*desk->screens().screens().at(0).displayNumber), std::nullopt);
}

// Regression: with twin monitors attached, the record of them went through a
// link in its place to the state file and replaced every remembered layout.
TEST_F(X11DummyOutputsTest, TwinsRememberedThroughALinkToTheStateFileLeaveTheStateAlone)
{
    const TemporaryFolder folder;
    const std::filesystem::path state = folder.path() / "Brantle" / "state.json";
    const std::string layouts = R"({"memory": {"configurations": []}, "version": 1})";
    TemporaryFolder::write(state, layouts);
    const std::filesystem::path twinsFile = state.parent_path() / "display-twins.json";
    std::filesystem::create_symlink("state.json", twinsFile);
    openDesk(twinsFile);
    std::vector<std::string> said;
    desk->screens().setTwinsProblemHandler([&said](const std::string& problem) { said.push_back(problem); });

    ASSERT_TRUE(attachSecond());
    ASSERT_TRUE(giveBothOutputs(twinEdid));
    EXPECT_EQ(TemporaryFolder::read(state), layouts);
    EXPECT_TRUE(std::filesystem::is_symlink(twinsFile));
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("cannot be kept there"), std::string::npos) << said[0];
    // Remembered for the run all the same: the one that stays keeps its id.
    ASSERT_EQ(server->run({ "xrandr", "--output", "DUMMY1", "--off" }), 0);
    ASSERT_TRUE(x11test::waitUntil([&] { return desk->screens().screens().size() == 1; }));
    EXPECT_EQ(idOf(0), platform::x11::uuidFromSeed("edid:DEL:A0B1:1001@DUMMY0"));
    EXPECT_EQ(said.size(), 1u);
}

TEST_F(X11DummyOutputsTest, ServersWithoutMonitorsAreReadFromTheirCrtcs)
{
    ASSERT_TRUE(attachSecond());
    const auto deadline = platform::x11::Deadline::after(2);
    const auto monitors = platform::x11::readScreenLayout(desk->connection(), true, deadline);
    const auto crtcs = platform::x11::readScreenLayout(desk->connection(), false, deadline);
    ASSERT_TRUE(monitors && crtcs);
    ASSERT_EQ(crtcs->monitors.size(), monitors->monitors.size());
    for (std::size_t i = 0; i < monitors->monitors.size(); ++i) {
        const auto& a = crtcs->monitors[i];
        const auto& b = monitors->monitors[i];
        SCOPED_TRACE(b.name);
        EXPECT_EQ(a.frame.rect(), b.frame.rect());
        EXPECT_EQ(a.visible.rect(), b.visible.rect());
        EXPECT_EQ(a.name, b.name);
        EXPECT_EQ(a.connector, b.connector);
        EXPECT_EQ(a.displayNumber, b.displayNumber);
        EXPECT_EQ(a.uuid, b.uuid);
        EXPECT_EQ(a.primary, b.primary);
    }
    EXPECT_EQ(crtcs->coordinates.primary().rect(), monitors->coordinates.primary().rect());
}

TEST_F(X11DummyOutputsTest, AMaximizedWindowGoesBackMaximizedToItsReattachedMonitor)
{
    ASSERT_TRUE(attachSecond());
    testsupport::TestWindow wanted;
    wanted.x = 2200;
    wanted.y = 300;
    const xcb_window_t w = client->create(wanted);
    const ElementRef e = ElementRef::window(base::ProcessId { ::getpid() }, w);
    x11test::maximize(*client, w);
    ASSERT_TRUE(x11test::waitUntil([&] {
        return x11test::maximized(desk->connection(), w) && frameOf(e) == Rect(1920, 0, 2560, 1440);
    })) << *frameOf(e);
    const Rect onSecond = *frameOf(e);

    ASSERT_TRUE(detachSecond());
    ASSERT_TRUE(x11test::waitUntil([&] { return frameOf(e) && frameOf(e)->maxX() <= 1920; })) << *frameOf(e);
    EXPECT_TRUE(x11test::maximized(desk->connection(), w))
        << "the window manager keeps it maximized on the remaining monitor";

    ASSERT_TRUE(attachSecond());
    x11test::spin(0.2);
    EXPECT_LE(frameOf(e)->maxX(), 1920) << "nothing brings it back by itself";

    // Moving it to where it was puts it back, maximized, on that monitor.
    x11test::setFrame(desk->accessibility(), e, onSecond);
    EXPECT_TRUE(x11test::waitUntil([&] { return frameOf(e) == onSecond && x11test::maximized(desk->connection(), w); }))
        << *frameOf(e);
}

} // namespace
