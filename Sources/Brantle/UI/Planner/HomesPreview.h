#pragma once
// The planner's picture of the displays: the canvas over the selection bar when
// there is a model with a display; otherwise a placeholder saying the windows
// are being read, or why there is nothing to show. The host sets the model
// whenever it redraws and calls `refresh` after the homes or the selection
// changed; the canvas's view state survives both. Main thread.

// Qt headers first, for moc (see CMakeLists.txt).
#include <QStackedWidget>

#include "Brantle/UI/Planner/HomesModel.h"
#include "Brantle/UI/Planner/PlannerBinding.h"

#include <optional>
#include <string>

class QLabel;
class QProgressBar;

namespace brantle {

class HomesCanvas;
class SelectionBar;

class HomesPreview final : public QStackedWidget {
    Q_OBJECT

public:
    // `unavailable`: shown as given (looked up by the host) when there is no
    // model and nothing is loading.
    HomesPreview(Binding<quorvel::AppHomes> homes, Binding<Selection> selected, std::string unavailable,
        Planner planner, QWidget* parent = nullptr);

    void setModel(const std::optional<HomesModel>& model);
    void setLoading(bool loading);
    void refresh();

    HomesCanvas* canvas() const { return m_canvas; }
    SelectionBar* selectionBar() const { return m_bar; }
    // True while the canvas (not the placeholder) shows.
    bool showsCanvas() const;
    QLabel* placeholderLabel() const { return m_message; }
    QProgressBar* progress() const { return m_progress; }

private:
    void showCurrent();

    std::optional<HomesModel> m_model;
    bool m_loading = false;
    std::string m_unavailable;
    QWidget* m_placeholder = nullptr;
    QLabel* m_message = nullptr;
    QProgressBar* m_progress = nullptr;
    QWidget* m_page = nullptr;
    HomesCanvas* m_canvas = nullptr;
    SelectionBar* m_bar = nullptr;
};

} // namespace brantle
