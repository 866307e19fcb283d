#pragma once
// The floating panel the planner shows in. Made at the first `show` and kept
// (closing only hides it); each `show` puts new content in, sizes the panel for
// the display under the mouse pointer and centres it there. `onClose` runs
// once for every closing, however it happens: the title bar's close button,
// Escape, `close()` (the planner's Cancel and Organize). Showing it again while
// it is open only replaces the content. The display's frame comes in the X
// server's pixels and is converted to Qt's device-independent ones
// (SharedUI/ScreenScale.h) before the panel is sized and placed. Main thread.

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>
#include <memory>
#include <optional>

class QDialog;
class QWidget;

namespace platform {
class Pointer;
class Screens;
} // namespace platform

namespace brantle {

class PlannerPanel final : public QObject {
    Q_OBJECT

public:
    // The display and the pointer come from the platform; `primaryOrigin` gives
    // where Qt puts the primary display's top-left corner (the platform's
    // origin): by default the primary screen's, from Qt.
    PlannerPanel(platform::Screens& screens, platform::Pointer& pointer, std::function<QPoint()> primaryOrigin = {});
    ~PlannerPanel() override;

    bool isVisible() const;
    // Takes `content`; `size` is the wanted content size in points.
    void show(std::unique_ptr<QWidget> content, QSize size);
    // Closes the panel when there is one.
    void close();

    // Read and replaced by the owner at any time.
    std::function<void()> onClose;

    // None before the first `show`.
    QDialog* panel() const;
    QWidget* content() const { return m_content; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Window;

    void closing();
    void centre();

    platform::Screens& m_screens;
    platform::Pointer& m_pointer;
    std::function<QPoint()> m_primaryOrigin;
    std::unique_ptr<Window> m_window;
    QWidget* m_content = nullptr;
    // The visible frame to centre in, Qt's global coordinates.
    std::optional<QRect> m_centreIn;
    // Centre again once the panel is on screen with its frame.
    bool m_centrePending = false;
};

} // namespace brantle
