// The planner tests run inside a widget application on the offscreen platform,
// with application names from a simulated desktop (PlannerFixtures.h).
#include "PlannerFixtures.h"

#include "Brantle/UI/Planner/HomeNames.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const brantle::HomeNames::Installation names(brantle::test::namesDesktop().platform().workspace);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
