#pragma once
// The bar under the planner canvas. With an application selected: its icon,
// name and home, and a "Set Home" menu, with the size chips of its rect home
// below; without one, a hint. Chips and menus write homes through the binding.
// Main thread.

// Qt headers first, for moc (see CMakeLists.txt).
#include <QWidget>

#include "Brantle/UI/Planner/HomesModel.h"
#include "Brantle/UI/Planner/PlannerBinding.h"

#include <vector>

class QLabel;
class QPushButton;
class QMenu;

namespace brantle {

class ChipButton;
class ElidedLabel;

// The "Size" row of one application's chips and, for a rect home on a shown
// display, its size and the move-and-resize hint.
class SizeChipsView final : public QWidget {
    Q_OBJECT

public:
    SizeChipsView(Binding<quorvel::AppHomes> homes, QWidget* parent = nullptr);

    // Shows the chips of `app`; the model must show a display.
    void setApp(const std::string& app, const HomesModel& model);
    const std::vector<ChipButton*>& chips() const { return m_chips; }
    QLabel* sizeLabel() const { return m_sizeText; }
    QLabel* hintLabel() const { return m_hint; }

private:
    void choose(std::size_t chip);

    Binding<quorvel::AppHomes> m_homes;
    std::string m_app;
    HomesModel m_model;
    int m_display = 0;
    std::vector<ChipButton*> m_chips;
    QLabel* m_sizeText = nullptr;
    QLabel* m_hint = nullptr;
};

class SelectionBar final : public QWidget {
    Q_OBJECT

public:
    SelectionBar(Binding<quorvel::AppHomes> homes, Binding<Selection> selected, QWidget* parent = nullptr);

    void setModel(const HomesModel& model);
    void refresh();

    QLabel* nameLabel() const { return m_name; }
    ElidedLabel* homeLabel() const { return m_home; }
    QLabel* hintLabel() const { return m_hint; }
    QPushButton* setHomeButton() const { return m_setHome; }
    SizeChipsView* chips() const { return m_chips; }
    // Refills the "Set Home" menu as its opening does.
    void fillSetHomeMenu();

private:
    Binding<quorvel::AppHomes> m_homes;
    Binding<Selection> m_selected;
    HomesModel m_model;
    QLabel* m_icon = nullptr;
    QLabel* m_name = nullptr;
    ElidedLabel* m_home = nullptr;
    QLabel* m_hint = nullptr;
    QPushButton* m_setHome = nullptr;
    QMenu* m_menu = nullptr;
    SizeChipsView* m_chips = nullptr;
};

} // namespace brantle
