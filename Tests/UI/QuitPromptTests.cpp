#include "ViewTest.h"

#include "Brantle/App/QuitAlert.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class QuitPromptTest : public ViewTest { };

TEST_F(QuitPromptTest, PictureOfTheQuitPrompt)
{
    brantle::QuitAlert alert([](QMessageBox& box) {
        QTimer::singleShot(0, &box, [&box] {
            savePicture(box, QStringLiteral("quit-prompt"));
            box.findChild<QPushButton*>(QStringLiteral("keep"))->click();
        });
    });
    alert.ask();
}

} // namespace
