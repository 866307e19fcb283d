#pragma once
// One global shortcut setting in a settings form: its title, the combination
// as a button that starts and ends recording it, an icon button that removes
// it (hidden while there is none and while this row records), and under them
// the recorder's hint while this row records. The setting is one of the
// store's shortcuts; a recorded combination is written to the store at once.
// When the latest registration of the global hot keys (HotKeys::shared())
// could not have the row's combination, because another program holds it, a
// line under the row says so; the setting keeps it, and the line goes once a
// registration of it succeeds.
//
// Child names for tests: "record" (the label button), "remove", "hint",
// "taken". Main thread only.

#include "Brantle/App/Settings/Prefs.h"
#include "Brantle/App/Settings/QtKeyText.h"
#include "Platform/Signal.h"

#include <QWidget>

#include <optional>
#include <string>
#include <string_view>

class QBoxLayout;
class QLabel;
class QPushButton;
class QToolButton;

namespace brantle {

class ShortcutRecorder;

class ShortcutRow final : public QWidget {
    Q_OBJECT

public:
    static constexpr int minimumButtonWidth = 140;
    static constexpr std::string_view takenKey = "Another program holds this shortcut, so it does nothing here.";

    ShortcutRow(const QString& title, ShortcutKey key, std::string field, Prefs& prefs, ShortcutRecorder& recorder,
        QWidget* parent = nullptr);

    // A row for each shortcut of `tab`, in the shortcuts' table order, added to `layout`.
    static void addRows(
        QBoxLayout* layout, Prefs::ShortcutTab tab, Prefs& prefs, ShortcutRecorder& recorder, QWidget* parent);

    // The button's label: "Type shortcut..." while `field` records, "Record
    // Shortcut" without a combination, else the combination as the desktop
    // writes it ("Ctrl+Alt+Super+R").
    static QString label(const std::optional<velmor::KeyCombo>& combo, const std::optional<std::string>& active,
        std::string_view field, brantle::QtKeyText::SuperName superName);

private:
    void refresh();

    ShortcutKey m_key;
    std::string m_field;
    Prefs& m_prefs;
    ShortcutRecorder& m_recorder;
    QPushButton* m_record;
    QToolButton* m_remove;
    QLabel* m_hint;
    QLabel* m_taken;
    platform::Connection m_unavailable;
};

} // namespace brantle
