#include "Platform/X11/X11SingleInstance.h"

#include "X11TestHelpers.h"

#include <unistd.h>

#include <cstring>

using platform::x11::X11SingleInstance;
using Outcome = X11SingleInstance::Outcome;

namespace {

class X11SingleInstanceTest : public x11test::X11Test {
protected:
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
        auto again = X11SingleInstance::claim(fixture->display());
        ASSERT_TRUE(again.ok()) << again.error();
        EXPECT_EQ(again.value().outcome, Outcome::handedOver);
        EXPECT_EQ(again.value().instance, nullptr);
        EXPECT_TRUE(x11test::waitUntil([&] { return heard == later; })) << heard;
    }
    // An empty handler stops listening: a later start is still told to go.
    first.value().instance->onAnotherStart(nullptr);
    auto unheard = X11SingleInstance::claim(fixture->display());
    ASSERT_TRUE(unheard.ok()) << unheard.error();
    EXPECT_EQ(unheard.value().outcome, Outcome::handedOver);
    x11test::spin(0.2);
    EXPECT_EQ(heard, 2);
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
