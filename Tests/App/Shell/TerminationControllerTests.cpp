/*
 * Drives the quit sequence over a simulated clock and loop, so time limits pass by advancing the
 * desktop and not by waiting. A request asks the owner, whose answer either ends the program at
 * once, by save and then exit, or leaves the controller waiting for a reply or for the time limit.
 * The fixture's owner answers with a preset reply and notes the reasons asked about and the steps
 * taken, and the tests compare these lists. A refusal returns the controller to running, while an
 * end is final.
 */
#include "Brantle/App/Quit/TerminationController.h"

#include "BrantleCore/Organize/QuitRule.h"
#include "Platform/Sim/SimDesktop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using brantle::TerminationController;
using Reason = TerminationController::Reason;
using Reply = TerminationController::Reply;
using State = TerminationController::State;

namespace {

// A controller over the simulated loop whose owner answers with `reply` and
// notes what happened, in order.
class TerminationTest : public ::testing::Test {
protected:
    // The callbacks capture the fixture and read its members when called, so a test may change the
    // reply or the hook after making the controller. The hook runs after the reason is noted and
    // before the answer is returned, which is the time the controller spends deciding.
    std::shared_ptr<TerminationController> make()
    {
        return TerminationController::create(desktop.clock(), desktop.loop(),
            { [this](Reason reason) {
                 asked.push_back(reason);
                 if (during)
                     during();
                 return reply;
             },
                [this] { events.push_back("save"); }, [this] { events.push_back("exit"); } });
    }

    platform::sim::SimDesktop desktop;
    Reply reply = Reply::now;
    // Stands in for what can happen while the quit prompt is open; left empty, the owner answers
    // straight away.
    std::function<void()> during;
    std::vector<Reason> asked;
    std::vector<std::string> events;
};

TEST_F(TerminationTest, AnImmediateQuitSavesThenExitsOnce)
{
    const auto controller = make();
    controller->requestTerminate(Reason::user);
    EXPECT_EQ(asked, std::vector<Reason> { Reason::user });
    EXPECT_EQ(events, (std::vector<std::string> { "save", "exit" }));
    EXPECT_EQ(controller->state(), State::ended);

    // Once ended, the controller ignores even a session ending and a late yes: nobody is asked
    // again, and there is no second save or exit.
    controller->requestTerminate(Reason::sessionEnding);
    controller->replyToTerminate(true);
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(events.size(), 2u);
}

TEST_F(TerminationTest, ALaterQuitWaitsForItsReply)
{
    reply = Reply::later;
    const auto controller = make();
    controller->requestTerminate(Reason::user);
    desktop.advance(14);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(controller->state(), State::waiting);

    // A second Quit command while waiting is not asked about.
    controller->requestTerminate(Reason::user);
    EXPECT_EQ(asked.size(), 1u);

    // The yes alone ends the wait, 14 seconds after the request and without the clock moving on.
    controller->replyToTerminate(true);
    EXPECT_EQ(events, (std::vector<std::string> { "save", "exit" }));
    // The time limit was called off with the reply.
    desktop.advance(5);
    EXPECT_EQ(events.size(), 2u);
}

TEST_F(TerminationTest, NoReplyWithinTheLimitEndsTheProgram)
{
    reply = Reply::later;
    const auto controller = make();
    controller->requestTerminate(Reason::user);
    // The two steps enclose the limit: 0.01 before it nothing has happened, and 0.02 later, 0.01
    // past it, the program has saved and exited without an answer.
    desktop.advance(TerminationController::replyLimit - 0.01);
    EXPECT_TRUE(events.empty());
    desktop.advance(0.02);
    EXPECT_EQ(events, (std::vector<std::string> { "save", "exit" }));
    // A reply after the end changes nothing.
    controller->replyToTerminate(true);
    EXPECT_EQ(events.size(), 2u);
}

TEST_F(TerminationTest, ANoTakesTheRequestBackAndALaterRequestIsAskedAgain)
{
    reply = Reply::later;
    const auto controller = make();
    controller->requestTerminate(Reason::user);
    // A no also has to call off the time limit; otherwise the 20 seconds that follow would end a
    // program whose user chose to stay.
    controller->replyToTerminate(false);
    EXPECT_EQ(controller->state(), State::running);
    desktop.advance(20);
    EXPECT_TRUE(events.empty());

    reply = Reply::now;
    controller->requestTerminate(Reason::user);
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(events, (std::vector<std::string> { "save", "exit" }));
}

TEST_F(TerminationTest, RequestsWhileDecidingAreDropped)
{
    // The quit prompt runs a nested loop: a second Quit command then asks nothing more.
    std::shared_ptr<TerminationController> controller;
    // The hook refers to the controller variable, which is filled in only afterwards; that works
    // because the hook first runs inside the request. It has no guard of its own, so a controller
    // that asked again for the nested request would call itself without end.
    during = [&] { controller->requestTerminate(Reason::user); };
    controller = make();
    controller->requestTerminate(Reason::user);
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(events, (std::vector<std::string> { "save", "exit" }));
}

TEST_F(TerminationTest, AQuitThatNeverAsksEndsAQuitThatIsDecidedOrWaiting)
{
    // A termination signal or a logout that came while the quit prompt was open
    // or windows were going back was dropped: the logout waited on the prompt.
    struct Row {
        const char* name;
        State during;
        Reason second;
        std::vector<Reason> asked;
        std::vector<std::string> events;
    };
    // A row gives the state the second request arrives in, its reason, the reasons asked about and
    // the steps expected at once. An unasked or session-ending request is put to the owner too,
    // but it ends the program although the answer is still "later". A second user request does
    // neither and leaves the steps empty.
    const Row rows[] = {
        { "a signal while the prompt is open", State::deciding, Reason::unasked, { Reason::user, Reason::unasked },
            { "save", "exit" } },
        { "a logout while the prompt is open", State::deciding, Reason::sessionEnding,
            { Reason::user, Reason::sessionEnding }, { "save", "exit" } },
        { "a signal while windows go back", State::waiting, Reason::unasked, { Reason::user, Reason::unasked },
            { "save", "exit" } },
        { "a logout while windows go back", State::waiting, Reason::sessionEnding,
            { Reason::user, Reason::sessionEnding }, { "save", "exit" } },
        { "a second Quit command while windows go back", State::waiting, Reason::user, { Reason::user }, {} },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        asked.clear();
        events.clear();
        reply = Reply::later;
        std::shared_ptr<TerminationController> controller;
        // The nested request asks the owner again and so runs the hook again; this flag keeps it
        // to one nested request.
        bool inside = false;
        during = [&] {
            if (row.during == State::deciding && !inside) {
                inside = true;
                controller->requestTerminate(row.second);
            }
        };
        controller = make();
        controller->requestTerminate(Reason::user);
        if (row.during == State::waiting) {
            ASSERT_EQ(controller->state(), State::waiting);
            controller->requestTerminate(row.second);
        }
        EXPECT_EQ(asked, row.asked);
        EXPECT_EQ(events, row.events);
        // The first quit's own answer or time limit coming later changes nothing.
        controller->replyToTerminate(true);
        desktop.advance(TerminationController::replyLimit + 1);
        // Rows that had already ended stay at their two steps. The last row was still waiting, so
        // the yes above completes it and it reaches two as well.
        EXPECT_EQ(events.size(), row.events.empty() ? 2u : row.events.size());
    }
}

TEST_F(TerminationTest, RepliesNobodyWaitsForAreIgnored)
{
    // Without a request a yes has nothing to confirm, so it must not end the program.
    const auto controller = make();
    controller->replyToTerminate(true);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(controller->state(), State::running);
}

TEST_F(TerminationTest, OnlyTheSessionEndingCarriesAQuitReason)
{
    EXPECT_TRUE(brantle::QuitRule::isInteractive(TerminationController::quitReason(Reason::user)));
    EXPECT_FALSE(brantle::QuitRule::isInteractive(TerminationController::quitReason(Reason::sessionEnding)));
    // An unasked quit counts as interactive here although nobody is prompted; the session's end
    // alone is told apart.
    EXPECT_TRUE(brantle::QuitRule::isInteractive(TerminationController::quitReason(Reason::unasked)));
}

TEST_F(TerminationTest, AGoneControllerLeavesItsTimeLimitHarmless)
{
    reply = Reply::later;
    // The only owner of the controller is the temporary, which is gone at the end of this
    // statement while the reply is still due. Passing the limit must then neither save nor exit.
    make()->requestTerminate(Reason::user);
    desktop.advance(20);
    EXPECT_TRUE(events.empty());
}

} // namespace
