#include "Platform/X11/X11SingleInstance.h"

#include "X11TestHelpers.h"

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>
#include <thread>

using platform::x11::X11SingleInstance;
using Outcome = X11SingleInstance::Outcome;

namespace {

class X11SingleInstanceTest : public x11test::X11Test {
protected:
    // A start from elsewhere, as another process makes it: its claim runs on a
    // thread of its own while this thread's event loop turns (the copy that
    // runs answers there), and the time it took.
    struct Start {
        base::Result<X11SingleInstance::Claim> claim;
        double seconds = 0;
    };
    Start startElsewhere()
    {
        auto started = std::async(std::launch::async, [display = fixture->display()] {
            const auto begun = std::chrono::steady_clock::now();
            auto claim = X11SingleInstance::claim(display);
            return Start { std::move(claim),
                std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count() };
        });
        EXPECT_TRUE(
            x11test::waitUntil([&] { return started.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                X11SingleInstance::answerSeconds + X11SingleInstance::claimSeconds + 5));
        return started.get();
    }

    // The selection's owner as the test client sees it.
    xcb_window_t owner()
    {
        const xcb_atom_t selection = client->atom(X11SingleInstance::selectionName(::getuid()));
        auto* reply
            = xcb_get_selection_owner_reply(client->get(), xcb_get_selection_owner(client->get(), selection), nullptr);
        const xcb_window_t found = reply ? reply->owner : xcb_window_t { XCB_WINDOW_NONE };
        std::free(reply);
        return found;
    }
};

TEST_F(X11SingleInstanceTest, TheSelectionIsNamedForTheUser)
{
    EXPECT_EQ(X11SingleInstance::selectionName(1000), "_BRANTLE_RUNNING_U1000");
    EXPECT_NE(X11SingleInstance::selectionName(0), X11SingleInstance::selectionName(1000));
}

TEST_F(X11SingleInstanceTest, TheFirstClaimHoldsTheDisplayAndHearsEveryLaterOne)
{
    auto first = X11SingleInstance::claim(fixture->display());
    ASSERT_TRUE(first.ok()) << first.error();
    ASSERT_EQ(first.value().outcome, Outcome::ours);
    ASSERT_NE(first.value().instance, nullptr);
    EXPECT_NE(owner(), xcb_window_t { XCB_WINDOW_NONE });
    int heard = 0;
    first.value().instance->onAnotherStart([&] { ++heard; });

    for (int later = 1; later <= 2; ++later) {
        SCOPED_TRACE(later);
        Start again = startElsewhere();
        ASSERT_TRUE(again.claim.ok()) << again.claim.error();
        EXPECT_EQ(again.claim.value().outcome, Outcome::handedOver);
        EXPECT_EQ(again.claim.value().instance, nullptr);
        EXPECT_EQ(heard, later) << "heard before it answered";
    }
    // An empty handler stops listening: a later start finds no answer.
    first.value().instance->onAnotherStart(nullptr);
    Start unheard = startElsewhere();
    ASSERT_TRUE(unheard.claim.ok()) << unheard.claim.error();
    EXPECT_EQ(unheard.claim.value().outcome, Outcome::unanswered);
    EXPECT_EQ(heard, 2);
}

// Regression: a start counted as handed over as soon as the server took its
// message to whatever held the selection, so with a stopped copy, a copy hung
// in its start or another client holding it, every start ended "handed over"
// while nothing ran or nothing was shown.
TEST_F(X11SingleInstanceTest, ASelectionHeldByWhatDoesNotAnswerIsNoHandOver)
{
    const xcb_atom_t selection = client->atom(X11SingleInstance::selectionName(::getuid()));
    const auto heldBy = [&](xcb_window_t window) {
        xcb_set_selection_owner(client->get(), window, selection, XCB_CURRENT_TIME);
        xcb_flush(client->get());
        return x11test::waitUntil([&] { return owner() == window; });
    };
    {
        SCOPED_TRACE("another client's window");
        testsupport::TestWindow unmapped;
        unmapped.map = false;
        ASSERT_TRUE(heldBy(client->create(unmapped)));
        Start start = startElsewhere();
        ASSERT_TRUE(start.claim.ok()) << start.claim.error();
        EXPECT_EQ(start.claim.value().outcome, Outcome::unanswered);
        EXPECT_GE(start.seconds, X11SingleInstance::answerSeconds);
    }
    {
        SCOPED_TRACE("the root window");
        ASSERT_TRUE(heldBy(client->root()));
        Start start = startElsewhere();
        ASSERT_TRUE(start.claim.ok()) << start.claim.error();
        EXPECT_EQ(start.claim.value().outcome, Outcome::unanswered);
        ASSERT_TRUE(heldBy(XCB_WINDOW_NONE));
    }
    {
        SCOPED_TRACE("a copy whose event loop does not turn");
        auto held = X11SingleInstance::claim(fixture->display());
        ASSERT_TRUE(held.ok()) << held.error();
        int heard = 0;
        held.value().instance->onAnotherStart([&] { ++heard; });
        auto stuck = X11SingleInstance::claim(fixture->display()); // on this thread: the loop waits with it
        ASSERT_TRUE(stuck.ok()) << stuck.error();
        EXPECT_EQ(stuck.value().outcome, Outcome::unanswered);
        // It hears the start once its loop turns again, late.
        EXPECT_TRUE(x11test::waitUntil([&] { return heard == 1; }));
    }
}

// Regression: a copy answered only once its program was made, so a start
// while that took over three seconds (at login, under load) was told the copy
// does not respond, and ended with status 1.
TEST_F(X11SingleInstanceTest, AStartWhileTheCopyIsStillStartingIsAnsweredOnceItListens)
{
    auto held = X11SingleInstance::claim(fixture->display());
    ASSERT_TRUE(held.ok()) << held.error();
    ASSERT_EQ(held.value().outcome, Outcome::ours);
    auto later
        = std::async(std::launch::async, [display = fixture->display()] { return X11SingleInstance::claim(display); });
    // The copy's loop is busy making the program for longer than a copy that
    // runs may take to answer.
    std::this_thread::sleep_for(std::chrono::duration<double>(X11SingleInstance::answerSeconds + 1));
    ASSERT_EQ(later.wait_for(std::chrono::seconds(0)), std::future_status::timeout) << "the start did not wait";
    int heard = 0;
    held.value().instance->onAnotherStart([&] { ++heard; });
    ASSERT_TRUE(x11test::waitUntil([&] { return later.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        X11SingleInstance::startingSeconds));
    auto claim = later.get();
    ASSERT_TRUE(claim.ok()) << claim.error();
    EXPECT_EQ(claim.value().outcome, Outcome::handedOver);
    EXPECT_EQ(heard, 1);

    // Listening, it is no longer waited for longer than that.
    held.value().instance->onAnotherStart(nullptr);
    Start unheard = startElsewhere();
    ASSERT_TRUE(unheard.claim.ok()) << unheard.claim.error();
    EXPECT_EQ(unheard.claim.value().outcome, Outcome::unanswered);
    EXPECT_LT(unheard.seconds, X11SingleInstance::startingSeconds);
}

TEST_F(X11SingleInstanceTest, TheDisplayIsFreeAgainOnceTheHolderIsGone)
{
    {
        auto held = X11SingleInstance::claim(fixture->display());
        ASSERT_TRUE(held.ok()) << held.error();
        ASSERT_EQ(held.value().outcome, Outcome::ours);
    }
    EXPECT_TRUE(x11test::waitUntil([&] { return owner() == XCB_WINDOW_NONE; }));
    auto next = X11SingleInstance::claim(fixture->display());
    ASSERT_TRUE(next.ok()) << next.error();
    EXPECT_EQ(next.value().outcome, Outcome::ours);
}

TEST_F(X11SingleInstanceTest, AskingForTheSelectionsContentsIsRefusedRatherThanLeftWaiting)
{
    auto held = X11SingleInstance::claim(fixture->display());
    ASSERT_TRUE(held.ok()) << held.error();
    held.value().instance->onAnotherStart([] {});

    testsupport::TestWindow wanted;
    wanted.map = false;
    const xcb_window_t requestor = client->create(wanted);
    const xcb_atom_t selection = client->atom(X11SingleInstance::selectionName(::getuid()));
    xcb_convert_selection(client->get(), requestor, selection, client->atom("UTF8_STRING"),
        client->atom("BRANTLE_TEST_TARGET"), XCB_CURRENT_TIME);
    xcb_flush(client->get());
    bool refused = false;
    EXPECT_TRUE(x11test::waitUntil([&] {
        while (xcb_generic_event_t* e = xcb_poll_for_event(client->get())) {
            if ((e->response_type & 0x7f) == XCB_SELECTION_NOTIFY) {
                const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(e);
                refused = notify->selection == selection && notify->property == XCB_ATOM_NONE;
            }
            std::free(e);
        }
        return refused;
    }));
}

TEST_F(X11SingleInstanceTest, ADisplayThatCannotBeOpenedIsAnError)
{
    const auto claim = X11SingleInstance::claim(":9413");
    ASSERT_FALSE(claim.ok());
    EXPECT_NE(claim.error().find(":9413"), std::string::npos) << claim.error();
}

} // namespace
