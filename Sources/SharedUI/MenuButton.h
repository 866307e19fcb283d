#pragma once
// A button that opens a menu when pressed ("Home", "Set Home", "Leave Out a
// Running App"): a push button with the menu, so its size includes the style's
// room for the menu arrow and the arrow never crowds the title, as it does in
// a tool button. Never a dialog's default button (Return keeps its meaning in
// the planner). The caller fills the menu, usually on `aboutToShow`. Main thread.

#include <QString>

class QMenu;
class QPushButton;
class QWidget;

namespace brantle {

// The button, parented to `parent`, with a new empty menu that the button owns.
QPushButton* menuButton(const QString& title, QWidget* parent = nullptr);

} // namespace brantle
