// The app tests run inside a GUI application on the offscreen platform: icons
// need one. With "--termination-signal-child <file>" the binary plays the
// child process of the termination-signal test instead.
#include <QApplication>

#include <gtest/gtest.h>

#include <cstring>

int terminationSignalChild(const char* stateFile);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--termination-signal-child") == 0)
        return terminationSignalChild(argv[2]);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
