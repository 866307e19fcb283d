#pragma once
// Pieces the settings tabs build their grouped forms from: a section (a group
// box with an optional header), a picker row (title left, menu right) and a
// hint (callout size, secondary colour, wrapping). Main thread only.

#include <QString>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class QWidget;

namespace brantle::FormParts {

// Adds a section to `form` and returns the column its rows go into.
QVBoxLayout* section(QVBoxLayout* form, QWidget* parent, const QString& title = {});
// A row with `title` on the left (the picker's buddy) and `picker` on the right.
QHBoxLayout* pickerRow(QWidget* parent, const QString& title, QComboBox* picker);
// A hint under a control; `name` is its object name (for tests), may be empty.
QLabel* hint(QWidget* parent, const QString& text = {}, const char* name = nullptr);

} // namespace brantle::FormParts
