// The organizer's headers before any Qt header: a core header names a variable
// `slots`, which Qt's keywords would take.
#include "Brantle/App/Organize/Organizer.h"
#include "Brantle/UI/Planner/OrganizerHomes.h"

#include "Brantle/UI/PlannerWindow.h"

#include "Brantle/App/Settings/Prefs.h"
#include "Brantle/UI/Planner/HomesAppList.h"
#include "Brantle/UI/Planner/HomesPreview.h"
#include "Brantle/UI/Planner/PlannerFrame.h"
#include "TolvaL10n/TolvaL10n.h"

#include <QMetaMethod>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace brantle {

namespace {

constexpr std::string_view unavailableText = "The preview needs a window manager (and Mirelle not running).";

} // namespace

PlannerView::PlannerView(
    Prefs& prefs, Organizer& organizer, std::function<void()> organize, std::function<void()> cancel, QWidget* parent)
    : QWidget(parent)
    , m_prefs(prefs)
    , m_organizer(organizer)
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    // The frame's own spacing between the canvas and the list.
    column->setSpacing(10);

    m_preview
        = new HomesPreview(homesBinding(), selectionBinding(), tolva::TolvaL10n::string(unavailableText), Planner::yes);
    m_preview->setFixedHeight(canvasHeight);
    column->addWidget(m_preview);

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("plannerAppsScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Shown when the list is longer than its place, like an overlay indicator:
    // an empty track beside a short list only takes room.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMinimumHeight(listMinimumHeight);
    auto* listColumn = new QWidget;
    auto* listLayout = new QVBoxLayout(listColumn);
    listLayout->setContentsMargins(0, 0, 8, 0);
    listLayout->setSpacing(4);
    m_list = new HomesAppList(homesBinding(), selectionBinding(), Planner::yes);
    // The legacy pins go with the homes.
    m_list->setOnClearAll([this] { m_prefs.setPins({}); });
    listLayout->addWidget(m_list);
    listLayout->addStretch(1);
    scroll->setWidget(listColumn);
    column->addWidget(scroll, 1);

    m_frame = new PlannerFrame(content, std::move(organize), std::move(cancel));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_frame);

    // Every setting the store announces may change the plan, so the model is
    // made again after each of them.
    const QMetaMethod rebuildSlot = metaObject()->method(metaObject()->indexOfSlot("rebuild()"));
    const QMetaObject& store = *prefs.metaObject();
    for (int i = store.methodOffset(); i < store.methodCount(); ++i)
        if (store.method(i).methodType() == QMetaMethod::Signal)
            connect(&prefs, store.method(i), this, rebuildSlot);
    m_organizerChanged = organizer.changed.connect([this](Organizer::Property) { rebuild(); });
    rebuild();
}

PlannerView::~PlannerView() = default;

Binding<quorvel::AppHomes> PlannerView::homesBinding()
{
    return { [this] { return m_prefs.homes(); }, [this](const quorvel::AppHomes& homes) { m_prefs.setHomes(homes); } };
}

Binding<Selection> PlannerView::selectionBinding()
{
    return { [this] { return m_selected; },
        [this](const Selection& selected) {
            m_selected = selected;
            refresh();
        } };
}

void PlannerView::rebuild()
{
    // One model per rebuild, for the canvas and the list alike.
    const std::optional<HomesModel> model = homesModel(m_organizer);
    m_preview->setLoading(m_organizer.homesLoading());
    m_preview->setModel(model);
    m_list->setModel(model);
    m_frame->setCanOrganize(m_organizer.canOrganize());
}

void PlannerView::refresh()
{
    m_preview->refresh();
    m_list->refresh();
}

PlannerWindow::PlannerWindow(
    std::shared_ptr<Organizer> organizer, platform::Screens& screens, platform::Pointer& pointer, QObject* parent)
    : QObject(parent)
    , m_organizer(std::move(organizer))
{
    m_panel = std::make_unique<PlannerPanel>(screens, pointer);
    // Seen from the first closing on, however the planner was closed.
    m_panel->onClose = [] { Prefs::shared().setPlannerSeen(true); };
}

PlannerWindow::~PlannerWindow() = default;

void PlannerWindow::show()
{
    const QPointer<PlannerWindow> weak(this);
    auto organize = [weak] {
        if (!weak)
            return;
        // No window moves while the planner is still up.
        weak->m_panel->close();
        weak->m_organizer->organize();
    };
    auto cancel = [weak] {
        if (weak)
            weak->m_panel->close();
    };
    m_panel->show(std::make_unique<PlannerView>(Prefs::shared(), *m_organizer, std::move(organize), std::move(cancel)),
        contentSize);
}

PlannerView* PlannerWindow::view() const
{
    return qobject_cast<PlannerView*>(m_panel->content());
}

} // namespace brantle
