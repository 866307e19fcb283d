/*
 * Builds a QMenu from a tree of plain entries, going down into submenus by recursion. The entries
 * are needed only while filling; what an action does later rests on the copies its connection
 * holds.
 */
#include "Brantle/UI/Planner/HomeMenuWidgets.h"

#include <QAction>
#include <QMenu>

namespace brantle {

void clearMenu(QMenu* menu)
{
    // clear() deletes the actions but leaves the submenus it made as children.
    for (QMenu* submenu : menu->findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
        submenu->deleteLater();
    // Deleting the submenus is only queued at this point, but their entries leave the menu here at
    // once.
    menu->clear();
}

void fillMenu(QMenu* menu, const std::vector<MenuEntry>& entries, const Binding<quorvel::AppHomes>& homes)
{
    for (const MenuEntry& entry : entries) {
        switch (entry.kind) {
        case MenuEntry::Kind::separator:
            menu->addSeparator();
            break;
        case MenuEntry::Kind::submenu:
            fillMenu(menu->addMenu(QString::fromStdString(entry.title)), entry.children, homes);
            break;
        case MenuEntry::Kind::action: {
            QAction* action = menu->addAction(QString::fromStdString(entry.title));
            action->setEnabled(entry.enabled);
            if (entry.edit) {
                // The lambda copies the binding and the edit because the entries may be gone when
                // the user picks the action. Using the menu as context ends the connection with
                // it.
                QObject::connect(action, &QAction::triggered, menu,
                    [homes, edit = *entry.edit] { homes.update([&](quorvel::AppHomes& h) { edit.apply(h); }); });
            }
            break;
        }
        }
    }
}

void fillHomeMenu(QMenu* menu, std::string_view app, const HomesModel& model, const Binding<quorvel::AppHomes>& homes,
    HomeMenu::Detail detail)
{
    fillMenu(menu, HomeMenu::items(app, model, homes.get(), detail), homes);
}

} // namespace brantle
