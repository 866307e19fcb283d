/*
 * Shows and edits the auto-organize settings, which live in the preference store. The controls
 * write to the store, and its change announcements update the pickers, the left-out list, the
 * preview and the app list. What the preview and the app list show comes from the source's
 * callbacks: refreshHomes asks for a new model, redraw shows the one there is. The selection is
 * kept in the tab itself and shared by both widgets through a binding.
 */
#include "Brantle/UI/OrganizeTab.h"

#include "Brantle/App/Settings/Prefs.h"
#include "Brantle/UI/AppsTab.h"
#include "Brantle/UI/FormParts.h"
#include "Brantle/UI/Planner/HomesAppList.h"
#include "Brantle/UI/Planner/HomesPreview.h"
#include "Brantle/UI/ShortcutRow.h"
#include "Brantle/UI/UIText.h"
#include "Platform/Bundle.h"
#include "SharedUI/MenuButton.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>
#include <string_view>
#include <utility>

namespace brantle {

namespace {

using FormParts::hint;
using FormParts::pickerRow;
using FormParts::section;

// The titles are keys that picker looks up in the strings table. It finds the overload by its
// Choice type, so a picker over another type needs a title function of its own.
std::string_view title(OrganizeRanking ranking)
{
    return ranking == OrganizeRanking::windowCount ? "Apps with the most windows" : "Apps used most recently";
}

std::string_view title(PileStyle style)
{
    return style == PileStyle::cascade ? "Cascade (every title bar shows)" : "Stack (each fills the area)";
}

std::string_view title(QuitChoice choice)
{
    switch (choice) {
    case QuitChoice::ask:
        return "Ask";
    case QuitChoice::keep:
        return "Keep arrangement";
    case QuitChoice::putBack:
        return "Put windows back";
    }
    // Reached only by a value outside the three cases, which then has an empty title.
    return "";
}

// A picker over the cases of an enum, each item carrying its raw value; a
// choice sets the store through `set`.
template <class Choice, class Set> QComboBox* picker(QWidget* parent, const char* name, Set set)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    // The localized title is only shown; the raw value in the item's data is what gets stored and
    // searched for, so neither the language nor the order of the cases matters.
    for (const Choice choice : Choice::allCases())
        box->addItem(UIText::string(title(choice)), UIText::verbatim(choice.raw()));
    // activated fires for a choice by the user but not for setCurrentIndex. That lets
    // refreshPickers set the box from the store without writing the value back.
    QObject::connect(box, &QComboBox::activated, parent, [box, set = std::move(set)](int index) {
        // Data that is no known raw value gives no choice, and the store stays as it is.
        if (const auto choice = Choice::fromRaw(box->itemData(index).toString().toStdString()))
            set(*choice);
    });
    return box;
}

// findData gives -1 for a value without an item, and the box then shows no selection.
void select(QComboBox* box, std::string_view raw)
{
    box->setCurrentIndex(box->findData(UIText::verbatim(raw)));
}

} // namespace

// Builds the page, connects it and then fills it. The two Shown strings start with the store's
// present values, so the first announcement is compared with what the tab was made with. The
// members set to null are made further down, once the page exists.
OrganizeTab::OrganizeTab(Prefs& prefs, platform::Workspace& workspace, const platform::Bundle& bundle,
    ShortcutRecorder& recorder, Source source, QWidget* parent)
    : QWidget(parent)
    , m_prefs(prefs)
    , m_workspace(workspace)
    , m_bundle(bundle)
    , m_source(std::move(source))
    , m_preview(new HomesPreview(homesBinding(), selectionBinding(),
          UIText::string("The preview needs a window manager (and Mirelle not running).").toStdString(), Planner::no))
    , m_appList(new HomesAppList(homesBinding(), selectionBinding(), Planner::no))
    , m_ranking(picker<OrganizeRanking>(this, "ranking", [this](OrganizeRanking r) { m_prefs.setOrganizeRanking(r); }))
    , m_pileStyle(picker<PileStyle>(this, "pileStyle", [this](PileStyle s) { m_prefs.setPileStyle(s); }))
    , m_quitChoice(picker<QuitChoice>(this, "quitChoice", [this](QuitChoice c) { m_prefs.setQuitChoice(c); }))
    , m_leftOutRows(nullptr)
    , m_leftOut(nullptr)
    , m_leaveOut(nullptr)
    , m_leaveOutMenu(nullptr)
    , m_rankingShown(prefs.organizeRanking().raw())
    , m_pileStyleShown(prefs.pileStyle().raw())
{
    // Made without a parent, like the preview and the app list: setWidget hands the page to the
    // scroll area, and the layouts on the page take in the other two.
    auto* page = new QWidget;
    auto* form = new QVBoxLayout(page);
    form->setSpacing(10);

    // Layout preview.
    QVBoxLayout* preview = section(form, page, UIText::string("Layout preview"));
    m_preview->setObjectName(QStringLiteral("preview"));
    m_preview->setFixedHeight(previewHeight);
    preview->addWidget(m_preview);
    auto* refreshRow = new QHBoxLayout;
    refreshRow->addWidget(hint(page,
                              UIText::string("Apps without a home fill the rest, the busiest ones in the halves. Moves "
                                             "nothing until you choose Auto-Organize.")),
        1);
    auto* refresh = new QPushButton(UIText::string("Refresh"), page);
    refresh->setObjectName(QStringLiteral("refresh"));
    // In a dialog, Return pressed elsewhere must not set off a refresh.
    refresh->setAutoDefault(false);
    refreshRow->addWidget(refresh, 0, Qt::AlignTop);
    preview->addLayout(refreshRow);

    // Ranking and pile style.
    QVBoxLayout* organizing = section(form, page);
    organizing->addLayout(pickerRow(page, UIText::string("Bigger areas go to"), m_ranking));
    organizing->addLayout(pickerRow(page, UIText::string("Windows in an area"), m_pileStyle));

    // Quitting.
    QVBoxLayout* quitting = section(form, page);
    quitting->addLayout(pickerRow(page, UIText::string("When quitting"), m_quitChoice));
    quitting->addWidget(hint(page,
        UIText::string("Windows are never put back on their own. Logging out, restarting or shutting down always "
                       "keeps the arrangement. Undo works while Brantle runs.")));

    // Shortcuts.
    QVBoxLayout* shortcuts = section(form, page, UIText::string("Shortcuts"));
    ShortcutRow::addRows(shortcuts, Prefs::ShortcutTab::organize, prefs, recorder, page);

    // Applications with windows and their homes.
    QVBoxLayout* apps = section(form, page, UIText::string("Apps"));
    apps->addWidget(hint(page,
        UIText::string("Every app with windows now. Drag a row onto the preview, or use its Home menu. An app whose "
                       "home display is not connected is placed as usual until it is.")));
    m_appList->setObjectName(QStringLiteral("appList"));
    // Clearing every home also drops the pins of the older format.
    m_appList->setOnClearAll([this] { m_prefs.setPins({}); });
    apps->addWidget(m_appList);

    // Left out of auto-organize.
    QVBoxLayout* leftOut = section(form, page, UIText::string("Left out of Auto-Organize"));
    leftOut->addWidget(hint(page,
        UIText::string(
            "Windows of these apps stay where they are. Apps on the \"Don't move\" list are left out too.")));
    // The rows have a container of their own so that the whole list can be hidden when it is
    // empty.
    m_leftOut = new QWidget(page);
    m_leftOut->setObjectName(QStringLiteral("leftOut"));
    m_leftOutRows = new QVBoxLayout(m_leftOut);
    m_leftOutRows->setContentsMargins(0, 0, 0, 0);
    m_leftOutRows->setSpacing(4);
    leftOut->addWidget(m_leftOut);
    m_leaveOut = menuButton(UIText::string("Leave Out a Running App"), page);
    m_leaveOut->setObjectName(QStringLiteral("leaveOut"));
    // Kept because its entries are made anew each time it opens.
    m_leaveOutMenu = m_leaveOut->menu();
    leftOut->addWidget(m_leaveOut, 0, Qt::AlignLeft);
    form->addStretch(1);

    auto* scroll = new QScrollArea(this);
    // The page follows the width of the view, so long hints wrap. This is needed because the
    // horizontal scroll bar is off and text beyond the edge could not be reached.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(page);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(scroll);

    connect(refresh, &QPushButton::clicked, this, &OrganizeTab::refreshHomes);
    connect(m_leaveOutMenu, &QMenu::aboutToShow, this, &OrganizeTab::rebuildLeaveOutMenu);
    // std::exchange returns the value seen last and records the new one in the same step, so each
    // announcement is compared with the one before it. The strings are copies and do not change
    // with the store.
    m_prefs.onChange(Prefs::Setting::organizeRanking, this, [this] {
        refreshPickers();
        // A new ranking changes the plan; the same one picked again does not.
        if (std::exchange(m_rankingShown, std::string(m_prefs.organizeRanking().raw()))
            != m_prefs.organizeRanking().raw())
            refreshHomes();
    });
    m_prefs.onChange(Prefs::Setting::pileStyle, this, [this] {
        refreshPickers();
        if (std::exchange(m_pileStyleShown, std::string(m_prefs.pileStyle().raw())) != m_prefs.pileStyle().raw())
            refreshHomes();
    });
    // Quitting plays no part in the preview, so only the picker is updated.
    m_prefs.onChange(Prefs::Setting::quitChoice, this, [this] { refreshPickers(); });
    // A changed home needs no new request: redraw asks the source for its model again and hands it
    // to both widgets.
    m_prefs.onChange(Prefs::Setting::homes, this, [this] { redraw(); });
    m_prefs.onChange(Prefs::Setting::organizeExcluded, this, [this] {
        rebuildLeftOut();
        redraw();
    });

    // The first fill, from what the store and the source hold now. New homes are not requested
    // here but when the tab is shown.
    refreshPickers();
    rebuildLeftOut();
    redraw();
}

// The model and the loading flag come from callbacks that announce nothing to the tab, so a change
// in them reaches the widgets through this call.
void OrganizeTab::organizerChanged()
{
    redraw();
}

void OrganizeTab::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Asked for on every show, since windows may have come and gone while the tab was hidden.
    refreshHomes();
}

// Both functions capture the tab, so a binding must not be used after it is gone; its two users
// are widgets inside the tab.
Binding<quorvel::AppHomes> OrganizeTab::homesBinding()
{
    // The store announces the change, and the tab redraws from it.
    return { [this] { return m_prefs.homes(); }, [this](const quorvel::AppHomes& homes) { m_prefs.setHomes(homes); } };
}

// Setting the selection refreshes both widgets, so a choice made in one shows in the other without
// a new model. A widget's refresh must not set the selection through this binding, or the setter
// would call itself again.
Binding<Selection> OrganizeTab::selectionBinding()
{
    return { [this] { return m_selected; },
        [this](const Selection& selected) {
            m_selected = selected;
            m_preview->refresh();
            m_appList->refresh();
        } };
}

// Only passes the request on, and does nothing when the source has no such callback. The widgets
// change with the next redraw.
void OrganizeTab::refreshHomes()
{
    if (m_source.refreshHomes)
        m_source.refreshHomes();
}

void OrganizeTab::redraw()
{
    // Fetched once and given to both widgets, so the preview and the list agree. A source without
    // the callback counts as having no model.
    const std::optional<HomesModel> model = m_source.model ? m_source.model() : std::nullopt;
    m_preview->setLoading(m_source.loading && m_source.loading());
    m_preview->setModel(model);
    // Last, so that the preview draws with the new loading flag and the new model together.
    m_preview->refresh();
    m_appList->setModel(model);
}

void OrganizeTab::refreshPickers()
{
    select(m_ranking, m_prefs.organizeRanking().raw());
    select(m_pileStyle, m_prefs.pileStyle().raw());
    select(m_quitChoice, m_prefs.quitChoice().raw());
}

void OrganizeTab::rebuildLeftOut()
{
    // takeAt gives up the layout item but leaves its widget with the parent, so both are deleted;
    // otherwise the old rows would stay on screen under the new ones.
    while (QLayoutItem* item = m_leftOutRows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const std::string& bundleID : m_prefs.organizeExcluded().bundleIDs()) {
        auto* row = new QWidget(m_leftOut);
        row->setObjectName(UIText::verbatim(bundleID));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        FormParts::addAppLabel(layout, m_workspace, bundleID, row);
        layout->addStretch(1);
        auto* remove
            = FormParts::symbolButton(row, "minus.circle", QStringLiteral("−"), UIText::string("Remove"), "remove");
        layout->addWidget(remove);
        // Queued: the row and its button go away with the list they change.
        connect(
            remove, &QToolButton::clicked, this, [this, bundleID] { takeBack(bundleID); }, Qt::QueuedConnection);
        m_leftOutRows->addWidget(row);
    }
    // An empty list would leave a gap between the hint and the button below.
    m_leftOut->setVisible(!m_prefs.organizeExcluded().bundleIDs().empty());
}

void OrganizeTab::rebuildLeaveOutMenu()
{
    // Also deletes the old actions, which the menu owns, and their connections with them.
    m_leaveOutMenu->clear();
    // This tab's own exclusions are passed in, not the "Don't move" list that the hint above the
    // rows mentions.
    const auto entries = AppsTab::runningEntries(
        m_workspace.runningApplications(), m_bundle.identifier(), m_workspace.ownPid(), m_prefs.organizeExcluded());
    for (const AppsTab::RunningEntry& entry : entries) {
        QAction* action = m_leaveOutMenu->addAction(UIText::verbatim(entry.name));
        action->setData(UIText::verbatim(entry.bundleID));
        // A direct connection is enough here: the choice changes the store, but the menu's actions
        // are deleted only when it opens again. The id is copied because the entries are gone by
        // then.
        connect(action, &QAction::triggered, this, [this, id = entry.bundleID] { leaveOut(id); });
    }
}

// Changes a copy and sets it as a whole, because the setter is what leads to the announcement that
// rebuilds the rows.
void OrganizeTab::leaveOut(const std::string& bundleID)
{
    Exclusions changed = m_prefs.organizeExcluded();
    changed.add(bundleID);
    m_prefs.setOrganizeExcluded(changed);
    // The redraw that follows the store's change only shows the model at hand; the set of windows
    // to arrange is different now, so a new one is requested.
    refreshHomes();
}

// The reverse of leaveOut. Setting the list leads to rebuildLeftOut, which deletes the row whose
// button was clicked, so a direct call from that button's signal would destroy it while it is
// still running.
void OrganizeTab::takeBack(const std::string& bundleID)
{
    Exclusions changed = m_prefs.organizeExcluded();
    changed.remove(bundleID);
    m_prefs.setOrganizeExcluded(changed);
    refreshHomes();
}

} // namespace brantle
