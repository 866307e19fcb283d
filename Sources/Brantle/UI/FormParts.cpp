/*
 * Small builders for the rows and labels that settings views share, so that they look alike.
 * Widgets get the parent passed in, while `section` and `addAppLabel` also add what they make to
 * the layout they are given. `section` returns the column inside its box, for the caller to fill.
 */
#include "Brantle/UI/FormParts.h"

#include "Brantle/App/Names/AppNames.h"
#include "Brantle/UI/UIText.h"
#include "SharedUI/Icons.h"
#include "SharedUI/TextStyle.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace brantle::FormParts {

QVBoxLayout* section(QVBoxLayout* form, QWidget* parent, const QString& title)
{
    auto* box = new QGroupBox(title, parent);
    auto* column = new QVBoxLayout(box);
    column->setSpacing(6);
    form->addWidget(box);
    return column;
}

QHBoxLayout* pickerRow(QWidget* parent, const QString& title, QComboBox* picker)
{
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(title, parent);
    label->setWordWrap(true);
    // An "&" shortcut in the title then moves the focus to the picker.
    label->setBuddy(picker);
    row->addWidget(label, 1);
    row->addWidget(picker);
    return row;
}

QLabel* hint(QWidget* parent, const QString& text, const char* name)
{
    auto* label = new QLabel(text, parent);
    if (name)
        label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    applyStyle(label, TextStyle::callout, Tone::secondary);
    return label;
}

// Puts U+2060, an invisible character that forbids a line break, after each slash that has text
// behind it. "~/Library/Brantle" gets two; a slash at the end or before a space gets none. The
// result is for display only, since it no longer equals the path.
QString keepPathsWhole(const QString& text)
{
    QString kept;
    kept.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        kept += text[i];
        if (text[i] == QLatin1Char('/') && i + 1 < text.size() && !text[i + 1].isSpace())
            kept += QChar(0x2060);
    }
    return kept;
}

QToolButton* symbolButton(
    QWidget* parent, std::string_view symbol, const QString& fallback, const QString& help, const char* name)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoRaise(true);
    button->setToolTip(help);
    // A button with only an icon has no text for a screen reader, so the help text serves as its
    // name.
    button->setAccessibleName(help);
    if (const auto icon = Icons::symbol(symbol))
        button->setIcon(*icon);
    else
        button->setText(fallback);
    return button;
}

void addAppLabel(QHBoxLayout* row, platform::Workspace& workspace, const std::string& bundleID, QWidget* parent)
{
    constexpr int iconSide = 18;
    if (const auto icon = AppNames::icon(workspace, bundleID)) {
        auto* image = new QLabel(parent);
        image->setPixmap(icon->pixmap(iconSide, iconSide));
        image->setFixedSize(iconSide, iconSide);
        row->addWidget(image);
    }
    // Without an icon no space is held free, so the name starts at the row's left.
    auto* name = new QLabel(UIText::verbatim(AppNames::name(workspace, bundleID)), parent);
    name->setObjectName(QStringLiteral("name"));
    row->addWidget(name);
}

} // namespace brantle::FormParts
