#pragma once
// Pieces the settings tabs build their grouped forms from: a section (a group
// box with an optional header), a picker row (title left, menu right) and a
// hint (callout size, secondary colour, wrapping). Main thread only.

#include <QString>

#include <string>
#include <string_view>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace platform {
class Workspace;
}

namespace brantle::FormParts {

// Adds a section to `form` and returns the column its rows go into.
QVBoxLayout* section(QVBoxLayout* form, QWidget* parent, const QString& title = {});
// A row with `title` on the left (the picker's buddy) and `picker` on the right.
QHBoxLayout* pickerRow(QWidget* parent, const QString& title, QComboBox* picker);
// A hint under a control; `name` is its object name (for tests), may be empty.
QLabel* hint(QWidget* parent, const QString& text = {}, const char* name = nullptr);
// The text with its paths ("~/.config/autostart") never broken across lines
// when it wraps: a word joiner after each slash followed by more of the path
// takes away the break the line breaker would allow there.
QString keepPathsWhole(const QString& text);

// A borderless button showing `symbol` (else the text `fallback`), with `help`
// as its tooltip and accessible name, and `name` as its object name.
QToolButton* symbolButton(
    QWidget* parent, std::string_view symbol, const QString& fallback, const QString& help, const char* name);
// Adds an application's icon (18 x 18, only when it has one) and its name
// (a label named "name") to `row`.
void addAppLabel(QHBoxLayout* row, platform::Workspace& workspace, const std::string& bundleID, QWidget* parent);

} // namespace brantle::FormParts
