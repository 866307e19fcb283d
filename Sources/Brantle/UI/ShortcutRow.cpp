/*
 * Builds a row's widgets and keeps them in step with the stored setting, the recorder's state and
 * the hot keys that could not be registered. A click changes no widget directly: it writes to the
 * store or toggles the recorder, and their change notices lead to `refresh`, which works out texts
 * and visibility afresh. Rows can share one recorder, and `m_field` tells each whether the running
 * recording is its own.
 */
#include "Brantle/UI/ShortcutRow.h"

#include "Brantle/App/Settings/HotKeys.h"
#include "Brantle/App/Settings/QtKeyText.h"
#include "Brantle/UI/FormParts.h"
#include "Brantle/UI/ShortcutRecorder.h"
#include "Brantle/UI/UIText.h"
#include "SharedUI/TextStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace brantle {

ShortcutRow::ShortcutRow(
    const QString& title, ShortcutKey key, std::string field, Prefs& prefs, ShortcutRecorder& recorder, QWidget* parent)
    : QWidget(parent)
    , m_key(key)
    , m_field(std::move(field))
    , m_prefs(prefs)
    , m_recorder(recorder)
    , m_record(new QPushButton(this))
    , m_remove(FormParts::symbolButton(
          this, "xmark.circle.fill", QStringLiteral("\u00d7"), UIText::string("Remove shortcut"), "remove"))
    , m_hint(new QLabel(this))
    , m_taken(new QLabel(UIText::string(takenKey), this))
{
    m_record->setObjectName(QStringLiteral("record"));
    m_record->setMinimumWidth(minimumButtonWidth);
    // In a dialog, Enter presses an auto-default button, which here would start a recording.
    m_record->setAutoDefault(false);

    m_hint->setObjectName(QStringLiteral("hint"));
    m_hint->setWordWrap(true);
    applyStyle(m_hint, TextStyle::caption, Tone::secondary);
    m_taken->setObjectName(QStringLiteral("taken"));
    m_taken->setWordWrap(true);
    applyStyle(m_taken, TextStyle::caption);
    setTextColour(m_taken, Colors::named(Colors::Named::orange));

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(title, this));
    row->addStretch(1);
    row->addWidget(m_record);
    row->addWidget(m_remove);
    // The remove button's place stays when it hides, so the label button never jumps.
    QSizePolicy keepPlace = m_remove->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    // `sizePolicy()` returned a copy, so the change counts only once it is set back.
    m_remove->setSizePolicy(keepPlace);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addLayout(row);
    column->addWidget(m_hint);
    column->addWidget(m_taken);

    connect(m_record, &QPushButton::clicked, this, [this] {
        // The recorder keeps both callbacks for as long as it records, which may outlast this row.
        // The pointer turns null when the row is destroyed; a press then still ends the recording
        // but stores nothing.
        const QPointer<ShortcutRow> self(this);
        m_recorder.toggle(
            m_field,
            [self](const velmor::KeyCombo& combo) {
                if (self)
                    self->m_prefs.setShortcut(self->m_key, combo);
            },
            [self] {
                if (self)
                    self->m_prefs.setShortcut(self->m_key, std::nullopt);
            });
    });
    connect(m_remove, &QToolButton::clicked, this, [this] { m_prefs.setShortcut(m_key, std::nullopt); });
    m_prefs.onChange(Prefs::setting(m_key), this, [this] { refresh(); });
    connect(&m_recorder, &ShortcutRecorder::activeChanged, this, &ShortcutRow::refresh);
    connect(&m_recorder, &ShortcutRecorder::hintChanged, this, &ShortcutRow::refresh);
    // The set of refused combinations can change while setting and recorder stay the same, so
    // without this the "taken" line would go stale.
    m_unavailable = HotKeys::shared().unavailableChanged.connect([this] { refresh(); });
    refresh();
}

// `rowName` becomes the row's field and must be unique among rows sharing a recorder: with a
// duplicate, both rows would show as recording and a click on the second would stop the first.
void ShortcutRow::addRows(
    QBoxLayout* layout, Prefs::ShortcutTab tab, Prefs& prefs, ShortcutRecorder& recorder, QWidget* parent)
{
    for (const Prefs::ShortcutSetting& row : Prefs::shortcuts())
        if (row.tab == tab)
            layout->addWidget(
                new ShortcutRow(UIText::string(row.title), row.key, row.rowName, prefs, recorder, parent));
}

// Recording wins over a stored combination, so the prompt replaces it; after a cancel the old text
// returns, since the store was not touched.
QString ShortcutRow::label(const std::optional<velmor::KeyCombo>& combo, const std::optional<std::string>& active,
    std::string_view field, brantle::QtKeyText::SuperName superName)
{
    if (active && *active == field)
        return UIText::string("Type shortcut...");
    if (!combo)
        return UIText::string("Record Shortcut");
    return brantle::QtKeyText::text(combo->keyCode, combo->modifiers, superName);
}

void ShortcutRow::refresh()
{
    const std::optional<velmor::KeyCombo> combo = m_prefs.shortcut(m_key);
    const bool recording = m_recorder.active() == m_field;
    m_record->setText(label(combo, m_recorder.active(), m_field, brantle::QtKeyText::sessionSuperName()));
    m_remove->setVisible(combo.has_value() && !recording);
    // The recorder's hint outlives its recording and is seen by other rows too, so it counts only
    // while this row records.
    const bool hinted = recording && m_recorder.hint().has_value();
    m_hint->setText(hinted ? *m_recorder.hint() : QString());
    m_hint->setVisible(hinted);
    // Matched by combination, not by row: two rows set to the same refused combination both show
    // the line.
    m_taken->setVisible(combo && !recording && HotKeys::shared().unavailable().contains(*combo));
}

} // namespace brantle
