#include "Brantle/App/Quit/QuitAlert.h"

#include "TolvaL10n/TolvaL10n.h"

#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <QTimer>

namespace brantle {

namespace {

QString text(std::string_view key)
{
    return QString::fromStdString(tolva::TolvaL10n::string(key));
}

} // namespace

QuitAlert::QuitAlert(Showing showing)
    : m_showing(std::move(showing))
{
}

QuitPrompt::Result QuitAlert::ask()
{
    QMessageBox box;
    box.setIcon(QMessageBox::Information);
    box.setWindowTitle(QStringLiteral("Brantle"));
    box.setText(text("Keep your windows where they are?"));
    box.setInformativeText(text(
        "Auto-Organize arranged your windows. Keep them where they are, or put them back where they were before?"));
    // Qt sizes the box to its shortest line, which wrapped the question into
    // four lines: give it the width of a desktop's dialog.
    if (auto* informative = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setMinimumWidth(informativeWidth);
    QPushButton* keep = box.addButton(text("Keep Arrangement"), QMessageBox::AcceptRole);
    keep->setObjectName(QStringLiteral("keep"));
    QPushButton* putBack = box.addButton(text("Put Them Back"), QMessageBox::ActionRole);
    putBack->setObjectName(QStringLiteral("putBack"));
    putBack->setAutoDefault(false);
    box.setDefaultButton(keep);
    // Dismissing the box moves no window.
    box.setEscapeButton(keep);
    auto* remember = new QCheckBox(text("Remember my choice"));
    remember->setObjectName(QStringLiteral("remember"));
    box.setCheckBox(remember);

    // The program has no window of its own in front: bring the box forward once it shows.
    QTimer::singleShot(0, &box, [&box] {
        box.raise();
        box.activateWindow();
    });
    if (m_showing)
        m_showing(box);
    box.exec();

    Result result;
    result.answer = box.clickedButton() == putBack ? QuitAnswer::putThemBack : QuitAnswer::keepArrangement;
    result.remember = remember->isChecked() ? QuitRule::Remember::yes : QuitRule::Remember::no;
    return result;
}

} // namespace brantle
