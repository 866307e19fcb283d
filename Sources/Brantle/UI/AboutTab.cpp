/*
 * Builds the tab once, in the constructor: the labels are made from top to bottom, styled, then
 * stacked in one column. Nothing is kept in members or updated later, and Qt frees the child
 * widgets with the tab. The bundle is read only for the version text, so the tab keeps no
 * reference to it.
 */
#include "Brantle/UI/AboutTab.h"

#include "Brantle/App/Names/AppVersion.h"
#include "Brantle/UI/ApplicationIcon.h"
#include "Brantle/UI/FormParts.h"
#include "Brantle/UI/UIText.h"
#include "SharedUI/TextStyle.h"

#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace brantle {

namespace {

QLabel* centredText(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignHCenter);
    // Without wrapping, the longest sentence would set the tab's minimum width.
    label->setWordWrap(true);
    return label;
}

} // namespace

AboutTab::AboutTab(const platform::Bundle& bundle, QWidget* parent)
    : QWidget(parent)
{
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("icon"));
    // An icon may give a smaller pixmap than asked for, or an empty one; the fixed size below
    // keeps the 96 by 96 space either way.
    icon->setPixmap(applicationIcon(palette()).pixmap(96, 96));
    icon->setFixedSize(96, 96);
    icon->setAlignment(Qt::AlignCenter);

    auto* name = centredText(UIText::string("Brantle"), this);
    applyStyle(name, brantle::font(TextStyle::title, QFont::Bold));

    auto* version = centredText(UIText::verbatim(AppVersion::text(bundle)), this);
    version->setObjectName(QStringLiteral("version"));
    // Digits of one width, like the rest of the callout text's size.
    QFont digits = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    digits.setPointSizeF(brantle::font(TextStyle::callout).pointSizeF());
    applyStyle(version, digits, Tone::secondary);
    version->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);

    auto* purpose = centredText(
        UIText::string("Puts your windows back when you plug in a monitor, wake your Mac or unlock it."), this);
    // The joiners go into the finished text, so the literal handed to UIText::string stays free of
    // them.
    auto* privacy
        = centredText(FormParts::keepPathsWhole(UIText::string(
                          "No account, no analytics. Window positions stay in ~/Library/Application Support/Brantle.")),
            this);
    applyStyle(privacy, TextStyle::callout, Tone::secondary);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    divider->setFixedWidth(260);

    auto* maker = centredText(UIText::string("Corvinade"), this);
    applyStyle(maker, TextStyle::caption, Tone::secondary);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(10);
    // This stretch and the one at the end have the same factor, so spare height is split evenly:
    // of 100 spare pixels, 50 go above the icon and 50 below the last label.
    column->addStretch(1);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addWidget(name);
    column->addWidget(version);
    column->addWidget(purpose);
    column->addWidget(privacy);
    column->addSpacing(4);
    column->addWidget(divider, 0, Qt::AlignHCenter);
    column->addSpacing(4);
    column->addWidget(maker);
    column->addStretch(1);
}

} // namespace brantle
