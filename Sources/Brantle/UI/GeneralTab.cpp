/*
 * Builds one page of grouped settings controls and keeps them in step with two sources: the
 * preference store and the platform's login items. A picked item travels as raw text from the
 * combo box through fromRaw to a setter on Prefs. The picker handlers leave the widgets alone; the
 * store's change callback reads the value back and updates picker and hint together. The login
 * check box has no such callback, so readLoginStatus asks the platform and sets box, text and
 * button from its answer.
 */
#include "Brantle/UI/GeneralTab.h"

#include "Brantle/App/Settings/Prefs.h"
#include "Brantle/UI/FormParts.h"
#include "Brantle/UI/ShortcutRecorder.h"
#include "Brantle/UI/ShortcutRow.h"
#include "Brantle/UI/UIText.h"
#include "SharedUI/TextStyle.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace brantle {

using FormParts::hint;
using FormParts::pickerRow;
using FormParts::section;

// The tab keeps references to prefs and loginItems, so both must outlive it. The widgets are
// children of the tab, which deletes them; the layouts below only arrange them.
GeneralTab::GeneralTab(Prefs& prefs, platform::LoginItems& loginItems, ShortcutRecorder& recorder, QWidget* parent)
    : QWidget(parent)
    , m_prefs(prefs)
    , m_loginItems(loginItems)
    , m_loginStatus(loginItems.status())
    , m_mode(new QComboBox(this))
    , m_modeHelp(hint(this, {}, "modeHelp"))
    , m_goneDisplay(new QComboBox(this))
    , m_goneDisplayHelp(hint(this, {}, "goneDisplayHelp"))
    , m_launchAtLogin(new QCheckBox(UIText::string("Launch at login"), this))
    , m_loginStatusText(hint(this, {}, "loginStatus"))
    , m_openLoginItems(new QPushButton(UIText::string("Open Login Items Settings"), this))
{
    m_mode->setObjectName(QStringLiteral("mode"));
    // Each item shows a translated title but carries the raw value as its data. Saving and
    // selecting both go by that data, so titles and their order can change without touching stored
    // settings.
    for (const RestoreMode mode : RestoreMode::allCases())
        m_mode->addItem(UIText::string(mode.title()), UIText::verbatim(mode.raw()));
    m_goneDisplay->setObjectName(QStringLiteral("goneDisplay"));
    for (const GoneDisplayChoice choice : GoneDisplayChoice::allCases())
        m_goneDisplay->addItem(UIText::string(goneDisplayTitle(choice)), UIText::verbatim(choice.raw()));
    m_launchAtLogin->setObjectName(QStringLiteral("launchAtLogin"));
    m_openLoginItems->setObjectName(QStringLiteral("openLoginItems"));
    // In a dialog, Enter can press an auto-default button; with this off, Enter typed elsewhere
    // does not open the system's settings.
    m_openLoginItems->setAutoDefault(false);

    auto* form = new QVBoxLayout(this);
    form->setSpacing(10);

    QVBoxLayout* restore = section(form, this);
    restore->addLayout(pickerRow(this, UIText::string("When displays change or the Mac wakes"), m_mode));
    restore->addWidget(m_modeHelp);

    QVBoxLayout* gone = section(form, this);
    gone->addLayout(pickerRow(this, UIText::string("Windows from a monitor that's gone"), m_goneDisplay));
    gone->addWidget(m_goneDisplayHelp);

    QVBoxLayout* login = section(form, this);
    login->addWidget(m_launchAtLogin);
    login->addWidget(m_loginStatusText);
    // The stretch takes the rest of the row, so the button keeps its natural width instead of
    // filling the section.
    auto* openRow = new QHBoxLayout;
    openRow->addWidget(m_openLoginItems);
    openRow->addStretch(1);
    login->addLayout(openRow);

    QVBoxLayout* shortcuts = section(form, this, UIText::string("Shortcuts"));
    ShortcutRow::addRows(shortcuts, Prefs::ShortcutTab::general, prefs, recorder, this);
    // Spare height collects below the last section rather than spreading the sections apart.
    form->addStretch(1);

    // The activated signal comes from a user's choice, not from setCurrentIndex, so refreshMode
    // can move the picker without writing the setting again. Data that fromRaw does not know
    // changes nothing.
    connect(m_mode, &QComboBox::activated, this, [this](int index) {
        const auto mode = RestoreMode::fromRaw(m_mode->itemData(index).toString().toStdString());
        if (mode)
            m_prefs.setMode(*mode);
    });
    connect(m_goneDisplay, &QComboBox::activated, this, [this](int index) {
        const auto choice = GoneDisplayChoice::fromRaw(m_goneDisplay->itemData(index).toString().toStdString());
        if (choice)
            m_prefs.setGoneDisplay(*choice);
    });
    // The clicked signal is not sent by setChecked, so readLoginStatus cannot start this handler
    // again. The status is read after the request, and its answer, not `checked`, decides how the
    // box ends up.
    connect(m_launchAtLogin, &QCheckBox::clicked, this, [this](bool checked) {
        m_prefs.setLaunchAtLogin(checked);
        readLoginStatus();
    });
    connect(m_openLoginItems, &QPushButton::clicked, this, [this] { m_loginItems.openSettings(); });
    m_prefs.onChange(Prefs::Setting::mode, this, [this] { refreshMode(); });
    m_prefs.onChange(Prefs::Setting::goneDisplay, this, [this] { refreshGoneDisplay(); });

    // Until these run the hints are empty and each picker stands on its first item, whatever the
    // store holds.
    refreshMode();
    refreshGoneDisplay();
    readLoginStatus();
}

// The returned English text is the lookup key that refreshMode translates. The 15 seconds is plain
// wording here, not computed from the panel's timing.
std::string_view GeneralTab::modeHelp(RestoreMode mode)
{
    switch (mode) {
    case RestoreMode::automatic:
        return "Windows go back on their own.";
    case RestoreMode::ask:
        return "A small panel asks first; it goes away after 15 seconds.";
    case RestoreMode::off:
        return "Nothing moves on its own. Restore Now still works.";
    }
    return "";
}

std::string_view GeneralTab::goneDisplayTitle(GoneDisplayChoice choice)
{
    switch (choice) {
    case GoneDisplayChoice::tidy:
        return "Tidy on the laptop";
    case GoneDisplayChoice::keepSpot:
        return "Keep their relative spot";
    case GoneDisplayChoice::minimize:
        return "Minimize until it returns";
    }
    return "";
}

std::string_view GeneralTab::goneDisplayHelp(GoneDisplayChoice choice)
{
    switch (choice) {
    case GoneDisplayChoice::tidy:
        return "Windows with no saved spot for the screens you have now are arranged in tidy areas, grouped by app. "
               "Plug the monitor back in and every window goes home.";
    case GoneDisplayChoice::keepSpot:
        return "Windows with no saved spot keep the same relative place on the screen they land on.";
    case GoneDisplayChoice::minimize:
        return "Windows with no saved spot are minimized, and go back to their places when the monitor returns.";
    }
    return "";
}

// notRegistered leaves the switch to share "Off." with any value outside the listed ones.
std::string_view GeneralTab::loginStatusText(platform::LoginItems::Status status)
{
    switch (status) {
    case platform::LoginItems::Status::enabled:
        return "On: Brantle starts when you log in.";
    case platform::LoginItems::Status::requiresApproval:
        return "Waiting for your approval in System Settings > General > Login Items.";
    case platform::LoginItems::Status::notFound:
        return "macOS cannot find this copy of Brantle. Move it to Applications and try again.";
    case platform::LoginItems::Status::notRegistered:
        break;
    }
    return "Off.";
}

// If a click to turn launching on leads to requiresApproval, the box stays ticked and the approval
// button appears; if it leads to notFound, the box clears itself.
bool GeneralTab::launchesAtLogin(platform::LoginItems::Status status)
{
    return status == platform::LoginItems::Status::enabled || status == platform::LoginItems::Status::requiresApproval;
}

// The user may have changed the login item in the system's settings while this tab was hidden.
void GeneralTab::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    readLoginStatus();
}

// findData compares with the same raw text the constructor stored. Without a match it gives -1,
// which leaves the picker with nothing selected.
void GeneralTab::refreshMode()
{
    const RestoreMode mode = m_prefs.mode();
    m_mode->setCurrentIndex(m_mode->findData(UIText::verbatim(mode.raw())));
    m_modeHelp->setText(UIText::string(modeHelp(mode)));
}

void GeneralTab::refreshGoneDisplay()
{
    const GoneDisplayChoice choice = m_prefs.goneDisplay();
    m_goneDisplay->setCurrentIndex(m_goneDisplay->findData(UIText::verbatim(choice.raw())));
    m_goneDisplayHelp->setText(UIText::string(goneDisplayHelp(choice)));
}

void GeneralTab::readLoginStatus()
{
    m_loginStatus = m_loginItems.status();
    // Holds back the toggled signal while the box is set from the platform's answer; the block
    // ends with this function.
    const QSignalBlocker quiet(m_launchAtLogin);
    m_launchAtLogin->setChecked(launchesAtLogin(m_loginStatus));
    m_loginStatusText->setText(FormParts::keepPathsWhole(UIText::string(loginStatusText(m_loginStatus))));
    // Linux never asks for approval, so this shows only where a platform does.
    m_openLoginItems->setVisible(m_loginStatus == platform::LoginItems::Status::requiresApproval);
}

} // namespace brantle
