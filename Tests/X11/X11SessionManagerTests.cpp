// Whether the session manager answers, asked before Qt connects to it: a
// manager of the tests' own (libSM), one that takes connections and says
// nothing (a stopped one), and addresses where nobody listens.

#include "Platform/X11/X11SessionManager.h"
#include "Support/TemporaryFolder.h"
#include "TestSessionManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

using platform::x11::reachSessionManager;
using platform::x11::SessionManagerReach;

namespace {

// Qt waits for the session manager's answer for ever: a start asks first, and
// within its wait tells one that answers from one that says nothing.
TEST(X11SessionManager, AManagerThatTakesTheConnectionAndSaysNothingIsSilent)
{
    auto answering = testsupport::TestSessionManager::start();
    ASSERT_TRUE(answering.ok()) << answering.error();
    auto silent = testsupport::SilentSessionManager::start();
    ASSERT_TRUE(silent.ok()) << silent.error();
    const TemporaryFolder nothing;
    const std::string nobody = testsupport::localSessionAddress((nothing.path() / "socket").string());
    struct Row {
        const char* name;
        std::string address;
        SessionManagerReach reach;
    };
    const Row rows[] = {
        { "a session manager that answers", answering.value()->address(), SessionManagerReach::answers },
        { "one that is stopped", silent.value()->address(), SessionManagerReach::silent },
        { "nobody there", nobody, SessionManagerReach::none },
        // libICE gives up at a socket file that is not there, as Qt's connection then does.
        { "nobody at the first address, the one that answers next", nobody + "," + answering.value()->address(),
            SessionManagerReach::none },
        { "nobody at the first address, a stopped one next", nobody + "," + silent.value()->address(),
            SessionManagerReach::silent },
        { "no address", "", SessionManagerReach::none },
        { "an address of no known form", "garbage", SessionManagerReach::none },
        { "a host nobody has", "tcp/brantle-no-such-host.invalid:1", SessionManagerReach::none },
        // libICE tries a refused port again for seconds, as Qt's connection would.
        { "a port nobody listens on", "tcp/localhost:1", SessionManagerReach::silent },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto begun = std::chrono::steady_clock::now();
        EXPECT_EQ(reachSessionManager(row.address, 0.5), row.reach) << row.address;
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
        // Silent ones cost the wait and no more; the others answer at once.
        EXPECT_LT(took, 5.0);
    }
    // The manager that answered saw connections come and go, and no client.
    EXPECT_TRUE(answering.value()->clients().empty());
}

} // namespace
