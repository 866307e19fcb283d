#include "Brantle/App/Quit/SessionRequests.h"

#include "Support/TemporaryFolder.h"
#include "TestSessionManager.h"

#include <QCoreApplication>
#include <QEvent>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

using brantle::SessionRequests;

namespace {

// The session manager's end of the session reaches the application as a Quit
// event; Qt's own handling (which would end the event loop past the program's
// quit) must not see it, or the test process would stop its loops too.
TEST(SessionRequests, TheEndOfTheSessionIsTheProgramsOwnQuitAndGoesNoFurther)
{
    int ends = 0;
    int saves = 0;
    SessionRequests session({ [&] { ++saves; }, [&] { ++ends; } });
    QEvent quit(QEvent::Quit);
    EXPECT_TRUE(QCoreApplication::sendEvent(QCoreApplication::instance(), &quit)) << "taken, not passed on";
    EXPECT_EQ(ends, 1);

    // Other objects' events, and the application's other events, pass untouched.
    QObject other;
    QEvent toOther(QEvent::Quit);
    QCoreApplication::sendEvent(&other, &toOther);
    QEvent language(QEvent::LanguageChange);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &language);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(saves, 0);
}

// Qt waits for the session manager's answer for ever: a start asks first, and
// within its wait tells one that answers from one that says nothing.
TEST(SessionRequests, ASessionManagerThatTakesTheConnectionAndSaysNothingIsSilent)
{
    using Reach = SessionRequests::Reach;
    auto answering = testsupport::TestSessionManager::start();
    ASSERT_TRUE(answering.ok()) << answering.error();
    auto silent = testsupport::SilentSessionManager::start();
    ASSERT_TRUE(silent.ok()) << silent.error();
    const TemporaryFolder nothing;
    const std::string nobody = "local/brantle-test:" + (nothing.path() / "socket").string();
    struct Row {
        const char* name;
        std::string address;
        Reach reach;
    };
    const Row rows[] = {
        { "a session manager that answers", answering.value()->address(), Reach::answers },
        { "one that is stopped", silent.value()->address(), Reach::silent },
        { "nobody there", nobody, Reach::none },
        { "nobody at the first address, the one that answers next", nobody + "," + answering.value()->address(),
            Reach::answers },
        { "nobody at the first address, a stopped one next", nobody + "," + silent.value()->address(), Reach::silent },
        { "no address", "", Reach::none },
        { "an address of no known form", "garbage", Reach::none },
        { "a port nobody listens on", "tcp/localhost:1", Reach::none },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto begun = std::chrono::steady_clock::now();
        EXPECT_EQ(SessionRequests::reach(row.address, 0.5), row.reach) << row.address;
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
        // Silent ones cost the wait and no more; the others answer at once.
        EXPECT_LT(took, 5.0);
    }
    // The manager that answered saw a connection come and go, and no client.
    EXPECT_TRUE(answering.value()->clients().empty());
}

} // namespace
