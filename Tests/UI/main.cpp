// The view tests run inside a QApplication on the offscreen platform, with the
// English strings table of the build tree, as the program shows its texts.
#include "Platform/Qt/QtBundle.h"
#include "TolvaL10n/TolvaL10n.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const platform::qt::QtBundle bundle;
    tolva::TolvaL10n::configure({ bundle.resourceFolders(), { "en" }, "en_US" });
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
