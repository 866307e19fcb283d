// The platform tests run with a QApplication on the offscreen platform, so the
// Qt loop's tests have an event loop on the main thread and the key monitor's
// tests have windows to send key events to.

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Death tests fork; with the queue's threads running, re-executing is the safe way.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
