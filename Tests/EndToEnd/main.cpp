// The end-to-end tests run the program's Qt main loop: the X11 backend reads
// its events through a socket notifier, timers and scan results come through it.
#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
