#pragma once
// The keys a Linux user closes a window with: Escape and Ctrl+W close it as
// its title bar's close button does (`QWidget::close`, so the window's own
// close event decides what closing means: hiding, for most of ours). Live
// while the window is active; a shortcut recorder that takes every key press
// keeps them from firing while it records. Main thread.

class QWidget;

namespace brantle::WindowKeys {

void closeOnEscape(QWidget& window);

} // namespace brantle::WindowKeys
