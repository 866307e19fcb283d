#include "Brantle/App/Quit/SessionRequests.h"

#include <QCoreApplication>
#include <QEvent>

#include <gtest/gtest.h>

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

} // namespace
