#pragma once
// The planner's list of applications: a row per application with windows to
// organize or a home (its icon, name, home, window count and "Home" menu; in
// the planner the "New" badge for one without a home), then "Clear All Homes".
// A press on a row selects it, a drag carries it to the canvas. Rows are kept
// by bundle identifier across refreshes, so the row under the pointer survives
// the selection it makes. The host wraps the list in a scroll area. Main thread.

// Qt headers first, for moc (see CMakeLists.txt).
#include <QWidget>

#include "Brantle/UI/Planner/HomesModel.h"
#include "Brantle/UI/Planner/PlannerBinding.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QMenu;
class QPushButton;
class QPushButton;
class QVBoxLayout;

namespace brantle {

class ElidedLabel;
class NewBadge;

class AppRow final : public QWidget {
    Q_OBJECT

public:
    AppRow(Binding<quorvel::AppHomes> homes, Binding<Selection> selected, QWidget* parent = nullptr);

    void setApp(const HomesModel::App& app, const HomesModel& model, Planner planner);
    const std::string& bundleID() const { return m_app.id; }
    bool isSelected() const { return m_selectedRow; }

    QLabel* iconLabel() const { return m_icon; }
    QLabel* nameLabel() const { return m_name; }
    ElidedLabel* homeLabel() const { return m_home; }
    NewBadge* badge() const { return m_badge; }
    QLabel* pin() const { return m_pin; }
    QLabel* countLabel() const { return m_count; }
    QPushButton* homeButton() const { return m_homeButton; }
    // Refills the "Home" menu as its opening does.
    void fillHomeMenu();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Binding<quorvel::AppHomes> m_homes;
    Binding<Selection> m_selected;
    HomesModel::App m_app;
    HomesModel m_model;
    bool m_selectedRow = false;
    std::optional<QPointF> m_press;

    QLabel* m_icon = nullptr;
    QLabel* m_name = nullptr;
    ElidedLabel* m_home = nullptr;
    NewBadge* m_badge = nullptr;
    QLabel* m_pin = nullptr;
    QLabel* m_count = nullptr;
    QPushButton* m_homeButton = nullptr;
    QMenu* m_menu = nullptr;
};

class HomesAppList final : public QWidget {
    Q_OBJECT

public:
    HomesAppList(
        Binding<quorvel::AppHomes> homes, Binding<Selection> selected, Planner planner, QWidget* parent = nullptr);

    void setModel(const std::optional<HomesModel>& model);
    void refresh();
    // Runs after "Clear All Homes" has cleared the homes.
    void setOnClearAll(std::function<void()> onClearAll) { m_onClearAll = std::move(onClearAll); }

    std::vector<AppRow*> rows() const;
    QLabel* emptyLabel() const { return m_empty; }
    QPushButton* clearAllButton() const { return m_clearAll; }

private:
    void clearAll();

    Binding<quorvel::AppHomes> m_homes;
    Binding<Selection> m_selected;
    Planner m_planner;
    std::optional<HomesModel> m_model;
    std::function<void()> m_onClearAll;

    QVBoxLayout* m_rowsLayout = nullptr;
    std::map<std::string, AppRow*> m_rows;
    std::vector<std::string> m_order;
    QLabel* m_empty = nullptr;
    QPushButton* m_clearAll = nullptr;
};

} // namespace brantle
