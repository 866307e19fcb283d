/*
 * Lays out the welcome content once in the constructor; afterwards only the access card and the
 * footer button change. The model's grantedChanged signal runs refresh, which reads the state
 * again, while the footer button and the Return keys run the done callback. The card's text
 * changes length with the state, so the view's height is worked out from its layout at the fixed
 * width.
 */
#include "Brantle/UI/OnboardingView.h"

#include "Brantle/UI/ApplicationIcon.h"
#include "Brantle/UI/OnboardingModel.h"
#include "Brantle/UI/UIText.h"
#include "SharedUI/Icons.h"
#include "SharedUI/TextStyle.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <string_view>

namespace brantle {

namespace {

QLabel* wrapped(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

// Gives a null pixmap when there is no icon for the name. The labels that show it have a fixed
// width, so the layout holds even then.
QPixmap symbolPixmap(std::string_view name, const QColor& tint, int side)
{
    const auto icon = Icons::tinted(name, tint);
    return icon ? icon->pixmap(side, side) : QPixmap();
}

// A feature row: a tinted symbol in a 20 wide column, then its text.
QHBoxLayout* bulletRow(QWidget* parent, std::string_view symbol, std::string_view text)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    auto* image = new QLabel(parent);
    image->setPixmap(symbolPixmap(symbol, Colors::accent(parent->palette()), 18));
    // The symbol is at most 18 wide and the column 20, so the texts of the rows start at the same
    // place whatever the symbol's shape.
    image->setFixedWidth(20);
    image->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    row->addWidget(image, 0, Qt::AlignTop);
    row->addWidget(wrapped(UIText::string(text), parent), 1, Qt::AlignTop);
    return row;
}

} // namespace

OnboardingView::OnboardingView(OnboardingModel& model, Mirelle mirelle, std::function<void()> done, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_onDone(std::move(done))
    , m_cardSymbol(new QLabel(this))
    , m_cardText(wrapped({}, this))
    , m_openSettings(new QPushButton(UIText::string("Open Settings"), this))
    , m_doneButton(new QPushButton(this))
{
    setFixedWidth(width);
    // As high as its texts need, never stretched by its window.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Maximum);

    // Header: icon, name and tagline.
    auto* icon = new QLabel(this);
    icon->setPixmap(applicationIcon(palette()).pixmap(56, 56));
    icon->setFixedSize(56, 56);
    auto* name = new QLabel(UIText::string("Brantle"), this);
    applyStyle(name, brantle::font(TextStyle::title2, QFont::Bold));
    auto* tagline = wrapped(UIText::string("Your windows, back where they belong."), this);
    applyStyle(tagline, TextStyle::body, Tone::secondary);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(name);
    titles->addWidget(tagline);
    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(icon, 0, Qt::AlignVCenter);
    header->addLayout(titles, 1);

    auto* features = new QVBoxLayout;
    features->setSpacing(8);
    features->addLayout(
        bulletRow(this, "display", "Plug a monitor in or out: every window goes back where it was on those displays."));
    features->addLayout(bulletRow(this, "moon", "After sleep and at unlock, windows macOS moved are put back."));
    features->addLayout(bulletRow(this, "lock.shield", "Everything stays on this Mac. No account, no tracking."));

    // The access card.
    auto* card = new QGroupBox(this);
    auto* cardRow = new QHBoxLayout(card);
    cardRow->setContentsMargins(10, 8, 10, 8);
    cardRow->setSpacing(10);
    m_cardSymbol->setObjectName(QStringLiteral("cardSymbol"));
    // The symbol's box follows the line height of the title font; refresh reads the side back from
    // the label's width, so the size is set in this one place.
    const int symbolSide = QFontMetrics(brantle::font(TextStyle::title2)).height();
    m_cardSymbol->setFixedSize(symbolSide, symbolSide);
    auto* cardTitle = new QLabel(UIText::string("Accessibility"), card);
    applyStyle(cardTitle, TextStyle::headline);
    m_cardText->setObjectName(QStringLiteral("cardText"));
    applyStyle(m_cardText, TextStyle::callout, Tone::secondary);
    auto* cardTexts = new QVBoxLayout;
    cardTexts->setSpacing(2);
    cardTexts->addWidget(cardTitle);
    cardTexts->addWidget(m_cardText);
    m_openSettings->setObjectName(QStringLiteral("openSettings"));
    // Keeps this button from taking over as the default, so that Return stays with the footer's
    // button.
    m_openSettings->setAutoDefault(false);
    cardRow->addWidget(m_cardSymbol, 0, Qt::AlignVCenter);
    cardRow->addLayout(cardTexts, 1);
    cardRow->addWidget(m_openSettings, 0, Qt::AlignVCenter);

    m_doneButton->setObjectName(QStringLiteral("done"));
    m_doneButton->setDefault(true);
    auto* footer = new QHBoxLayout;
    footer->addStretch(1);
    footer->addWidget(m_doneButton);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    column->addLayout(header);
    column->addLayout(features);
    // Decided once: refresh does not touch the note, so it stays or stays away for the life of the
    // view.
    if (mirelle == Mirelle::running) {
        auto* paused
            = wrapped(UIText::string("Mirelle already restores your windows; Brantle is paused while it runs."), this);
        paused->setObjectName(QStringLiteral("pausedNote"));
        applyStyle(paused, TextStyle::callout);
        setTextColour(paused, Colors::named(Colors::Named::orange));
        column->addWidget(paused);
    }
    column->addWidget(card);
    column->addLayout(footer);

    // The click itself changes nothing in the card; that happens when the model's poll sees the
    // access.
    connect(m_openSettings, &QPushButton::clicked, this, [this] { m_model.requestAccess(); });
    // done may be empty, and calling an empty std::function throws.
    const auto finish = [this] {
        if (m_onDone)
            m_onDone();
    };
    connect(m_doneButton, &QPushButton::clicked, this, finish);
    // A default button answers Return only inside a QDialog, and this view also sits in plain
    // widgets, so the keys are connected here. Qt tells the main Return key and the keypad's Enter
    // apart, hence two shortcuts. They work wherever the focus is in the window.
    for (const auto key : { Qt::Key_Return, Qt::Key_Enter }) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, finish);
    }
    connect(&m_model, &OnboardingModel::grantedChanged, this, &OnboardingView::refresh);
    // The card's symbol and text and the footer button have no content until this first call.
    refresh();
}

// Wrapped labels have a definite height only for a given width, so the layout is asked for its
// height at the fixed 460, margins included.
QSize OnboardingView::sizeHint() const
{
    return QSize(width, layout()->heightForWidth(width));
}

void OnboardingView::refresh()
{
    const bool granted = m_model.granted();
    const int side = m_cardSymbol->width();
    m_cardSymbol->setPixmap(granted ? symbolPixmap("checkmark.circle.fill", Colors::named(Colors::Named::green), side)
                                    : symbolPixmap("hand.raised.circle", Colors::named(Colors::Named::orange), side));
    m_cardText->setText(granted ? UIText::string("Granted. Brantle can move your windows.")
                                : UIText::string("Needed to read and move windows. Switch Brantle on in the list."));
    // Hiding the button also gives its width to the card's text, which may then wrap into fewer
    // lines.
    m_openSettings->setVisible(!granted);
    m_doneButton->setText(granted ? UIText::string("Done") : UIText::string("Later"));
    // The new text can change the height needed, so the parent layout has to ask sizeHint again.
    updateGeometry();
}

} // namespace brantle
