/*
 * Shows the excluded applications held in the store and edits them there. The menu and the file
 * dialog both end in `add`, the Remove button in `removeSelected`; each copies the current
 * exclusions, changes the copy and sets it. Neither touches the rows: the callback registered in
 * the constructor rebuilds the list from the store. `selectionChanged` then brings the Remove
 * button and the text colours in line with the new rows.
 */
#include "Brantle/UI/AppsTab.h"

#include "Brantle/App/Settings/Prefs.h"
#include "Brantle/UI/FormParts.h"
#include "Brantle/UI/UIText.h"
#include "Platform/Bundle.h"
#include "SharedUI/TextStyle.h"

#include <QCollator>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <ostream>

namespace brantle {

namespace {

// One row of the list: icon (when the application has one), name, and the
// bundle identifier on the right.
QWidget* rowWidget(platform::Workspace& workspace, const std::string& bundleID, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(6, 2, 6, 2);
    layout->setSpacing(6);
    FormParts::addAppLabel(layout, workspace, bundleID, row);
    layout->addStretch(1);
    auto* identifier = new QLabel(UIText::verbatim(bundleID), row);
    // `selectionChanged` finds this label by its object name, and the other one by "name", set in
    // FormParts::addAppLabel. If either is renamed, that text silently stops following the
    // selection.
    identifier->setObjectName(QStringLiteral("identifier"));
    applyStyle(identifier, TextStyle::caption, Tone::secondary);
    layout->addWidget(identifier);
    // Clicks go to the list, which selects the row.
    row->setAttribute(Qt::WA_TransparentForMouseEvents);
    return row;
}

} // namespace

// The store, the workspace and the bundle are held by reference and must outlive the tab. The menu
// takes the button as its parent, so m_addRunning has to stay declared before m_runningMenu in the
// class: members are initialised in that order.
AppsTab::AppsTab(
    Prefs& prefs, platform::Workspace& workspace, const platform::Bundle& bundle, ChooseFiles choose, QWidget* parent)
    : QWidget(parent)
    , m_prefs(prefs)
    , m_workspace(workspace)
    , m_bundle(bundle)
    , m_choose(std::move(choose))
    , m_list(new QListWidget(this))
    , m_addRunning(new QPushButton(UIText::string("Add Running App"), this))
    , m_runningMenu(new QMenu(m_addRunning))
    , m_chooseApp(new QPushButton(UIText::string("Choose App..."), this))
    , m_remove(new QPushButton(UIText::string("Remove"), this))
{
    auto* heading = new QLabel(UIText::string("Don't move"), this);
    applyStyle(heading, TextStyle::headline);
    auto* help
        = new QLabel(UIText::string("Windows of these apps are still remembered, but Brantle never moves them."), this);
    help->setWordWrap(true);
    applyStyle(help, TextStyle::callout, Tone::secondary);

    m_list->setObjectName(QStringLiteral("list"));
    m_list->setMinimumHeight(200);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);

    m_addRunning->setObjectName(QStringLiteral("addRunning"));
    // In a dialog, push buttons are auto-default and Return could press one; this and the two
    // calls below turn that off.
    m_addRunning->setAutoDefault(false);
    m_addRunning->setMenu(m_runningMenu);
    m_chooseApp->setObjectName(QStringLiteral("chooseApp"));
    m_chooseApp->setAutoDefault(false);
    m_remove->setObjectName(QStringLiteral("remove"));
    m_remove->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_addRunning);
    buttons->addWidget(m_chooseApp);
    buttons->addStretch(1);
    buttons->addWidget(m_remove);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    column->addWidget(heading);
    column->addWidget(help);
    column->addWidget(m_list, 1);
    column->addLayout(buttons);

    connect(m_runningMenu, &QMenu::aboutToShow, this, &AppsTab::rebuildMenu);
    // The chooser may be an empty function, and calling one would throw. A cancelled dialog gives
    // an empty vector, which adds nothing.
    connect(m_chooseApp, &QPushButton::clicked, this, [this] {
        if (m_choose)
            addFiles(m_choose(this));
    });
    connect(m_remove, &QPushButton::clicked, this, &AppsTab::removeSelected);
    connect(m_list, &QListWidget::itemSelectionChanged, this, &AppsTab::selectionChanged);
    // Later fills come through this callback; the first one is made by the direct call after it.
    m_prefs.onChange(Prefs::Setting::exclusions, this, [this] { rebuildList(); });
    rebuildList();
}

// Works on its arguments alone, so it can be tried without a desktop or a store. The filters run
// before the sort, and an application that has no name is listed, and sorted, under its
// identifier.
std::vector<AppsTab::RunningEntry> AppsTab::runningEntries(const std::vector<platform::RunningApp>& apps,
    const std::string& ownBundleID, base::ProcessId ownPid, const Exclusions& listed)
{
    std::vector<RunningEntry> entries;
    for (const platform::RunningApp& app : apps) {
        if (app.policy != platform::ActivationPolicy::regular || !app.bundleID)
            continue;
        if (*app.bundleID == ownBundleID || app.pid == ownPid)
            continue;
        if (listed.contains(*app.bundleID))
            continue;
        entries.push_back({ *app.bundleID, app.localizedName.value_or(*app.bundleID) });
    }
    // Compares as the user's language does: "Zed", "mail" and "apple" come out as apple, mail,
    // Zed, where plain byte order would put Zed first.
    QCollator collator(QLocale::system());
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(entries.begin(), entries.end(), [&](const RunningEntry& a, const RunningEntry& b) {
        return collator.compare(QString::fromStdString(a.name), QString::fromStdString(b.name)) < 0;
    });
    return entries;
}

AppsTab::ChooseFiles AppsTab::fileDialog()
{
    return [](QWidget* parent) {
        // The call blocks in the dialog's own event loop until the user answers. The file pattern
        // is joined on outside the translated word, so a translation cannot alter it.
        const QStringList files = QFileDialog::getOpenFileNames(parent, QString(),
            QStringLiteral("/usr/share/applications"), UIText::string("Applications") + QStringLiteral(" (*.desktop)"));
        std::vector<std::string> paths;
        for (const QString& file : files)
            paths.push_back(file.toStdString());
        return paths;
    };
}

// Each `add` starts from the store's current value, so the second file's change includes the
// first's. Of three files where one describes no application, two changes are made.
void AppsTab::addFiles(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths) {
        const auto app = m_workspace.installedApplicationAt(path);
        // Files that describe no application, or one without an identifier, are skipped quietly.
        if (app && !app->bundleID.empty())
            add(app->bundleID);
    }
}

void AppsTab::rebuildList()
{
    // Deletes the old items and their row widgets, so no pointer to either may be kept across a
    // rebuild.
    m_list->clear();
    for (const std::string& bundleID : m_prefs.exclusions().bundleIDs()) {
        auto* item = new QListWidgetItem(m_list);
        // `removeSelected` reads the identifier back from here, not from the label in the row.
        item->setData(Qt::UserRole, UIText::verbatim(bundleID));
        QWidget* row = rowWidget(m_workspace, bundleID, m_list);
        // The item has no text of its own, and the list does not measure an item's widget; without
        // this hint the row would not get the height its labels need.
        item->setSizeHint(row->sizeHint());
        m_list->setItemWidget(item, row);
    }
    // The list was rebuilt: nothing stays selected.
    selectionChanged();
}

void AppsTab::rebuildMenu()
{
    // The menu owns its actions, so clearing deletes them together with their connections, and
    // reopening it does not pile up handlers.
    m_runningMenu->clear();
    const auto entries = runningEntries(
        m_workspace.runningApplications(), m_bundle.identifier(), m_workspace.ownPid(), m_prefs.exclusions());
    for (const RunningEntry& entry : entries) {
        QAction* action = m_runningMenu->addAction(UIText::verbatim(entry.name));
        action->setData(UIText::verbatim(entry.bundleID));
        // The identifier is captured by value because `entries` is gone by the time the action is
        // triggered.
        connect(action, &QAction::triggered, this, [this, id = entry.bundleID] { add(id); });
    }
}

void AppsTab::add(const std::string& bundleID)
{
    Exclusions changed = m_prefs.exclusions();
    changed.add(bundleID);
    m_prefs.setExclusions(changed);
}

void AppsTab::removeSelected()
{
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    if (!selected.isEmpty()) {
        Exclusions changed = m_prefs.exclusions();
        // Read before the store is changed: setting the exclusions can rebuild the list and delete
        // the items `selected` points to, so it must not be used after that.
        changed.remove(selected.front()->data(Qt::UserRole).toString().toStdString());
        m_prefs.setExclusions(changed);
    }
    m_list->clearSelection();
    selectionChanged();
}

// Runs on the list's signal and directly after a rebuild or a removal. It goes over all rows, not
// just the selected one, because the row that lost the selection needs its normal colours back.
void AppsTab::selectionChanged()
{
    m_remove->setEnabled(!m_list->selectedItems().isEmpty());
    // A selected row's texts take the selection's text colour.
    const QPalette palette = m_list->palette();
    for (int index = 0; index < m_list->count(); ++index) {
        QListWidgetItem* item = m_list->item(index);
        // The selection can change while the list is being cleared or filled, when an item may
        // have no widget.
        QWidget* row = m_list->itemWidget(item);
        if (!row)
            continue;
        const bool selected = item->isSelected();
        if (auto* name = row->findChild<QLabel*>(QStringLiteral("name")))
            setTextColour(name, palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        if (auto* identifier = row->findChild<QLabel*>(QStringLiteral("identifier")))
            setTextColour(identifier, selected ? palette.color(QPalette::HighlightedText) : Colors::secondary(palette));
    }
}

// GoogleTest finds a function of this name through the type's namespace and uses it to print
// values in failure messages.
void PrintTo(const AppsTab::RunningEntry& entry, std::ostream* os)
{
    *os << entry.bundleID << " (" << entry.name << ")";
}

} // namespace brantle
