/*
 * Shows one question at a time and passes on the first reply to it. The buttons, Return, the timer
 * and a newer question all lead to `close`, which stops the timer, drops the panel and then calls
 * the answer. The view decides nothing itself: it gets two callbacks that capture the AskPanel, so
 * it must not outlive it.
 */
#include "Brantle/UI/AskPanel.h"

#include "Brantle/UI/UIText.h"
#include "Platform/Clock.h"
#include "SharedUI/Icons.h"
#include "SharedUI/TextStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <utility>

namespace brantle {

namespace {

// The prompt's content, on a frameless panel of its own drawing.
class AskView final : public QWidget {
public:
    AskView(int count, const std::string& setup, std::function<void()> restore, std::function<void()> notNow)
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    {
        setAttribute(Qt::WA_ShowWithoutActivating);

        auto* symbol = new QLabel(this);
        const int side = QFontMetrics(brantle::font(TextStyle::title2)).height();
        if (const auto icon = Icons::tinted("rectangle.2.swap", Colors::accent(palette())))
            symbol->setPixmap(icon->pixmap(side, side));
        symbol->setFixedSize(side, side);

        // The count is worded first and then put into the sentence: 3 and "Desk" give "Restore 3
        // windows for Desk?". The numbered places let a translation swap the two.
        const QString windows = UIText::format("%lld windows", count);
        auto* question = new QLabel(UIText::format("Restore %1$@ for %2$@?", windows.toStdString(), setup), this);
        question->setObjectName(QStringLiteral("question"));
        question->setWordWrap(true);
        applyStyle(question, TextStyle::headline);

        auto* notNowButton = new QPushButton(UIText::string("Not now"), this);
        notNowButton->setObjectName(QStringLiteral("notNow"));
        notNowButton->setAutoDefault(false);
        auto* restoreButton = new QPushButton(UIText::string("Restore"), this);
        restoreButton->setObjectName(QStringLiteral("restore"));
        // On a plain widget this does not make Return press the button, as it would in a QDialog;
        // the shortcuts below do that.
        restoreButton->setDefault(true);
        connect(notNowButton, &QPushButton::clicked, this, notNow);
        connect(restoreButton, &QPushButton::clicked, this, restore);
        // The panel never takes the focus by itself: Return answers only once the user clicked into it.
        for (const auto key : { Qt::Key_Return, Qt::Key_Enter }) {
            auto* shortcut = new QShortcut(QKeySequence(key), this);
            shortcut->setContext(Qt::WindowShortcut);
            connect(shortcut, &QShortcut::activated, this, restore);
        }

        auto* top = new QHBoxLayout;
        top->setSpacing(10);
        top->addWidget(symbol, 0, Qt::AlignVCenter);
        top->addWidget(question, 1, Qt::AlignVCenter);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        buttons->addWidget(notNowButton);
        buttons->addWidget(restoreButton);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(10);
        column->addLayout(top);
        column->addLayout(buttons);

        // The question wraps, so the height depends on the width: the layout gets 340 less two
        // margins of 16, so 308 for its rows. It has to be filled before this call.
        setFixedSize(AskPanel::width, column->heightForWidth(AskPanel::width));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Square corners: without a compositor, transparent ones would show black.
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Window));
        painter.setPen(palette().color(QPalette::Mid));
        // A one-pixel outline reaches one pixel past the rectangle's size, so at full width its
        // right edge would fall at x = 340, outside the panel; reduced by one, it is drawn at 339.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        // Movable by its background.
        if (event->button() == Qt::LeftButton && windowHandle())
            windowHandle()->startSystemMove();
        QWidget::mousePressEvent(event);
    }
};

} // namespace

AskPanel::AskPanel(Services services)
    : m_services(std::move(services))
{
}

AskPanel::~AskPanel()
{
    // The timer's callback captures this object, so it is stopped before anything goes.
    platform::invalidate(m_timer);
    delete m_panel.data();
}

void AskPanel::show(int count, const std::string& setup, Answer answer)
{
    // Must come before the new answer is stored, or the new question would be answered "no" in
    // place of the older one.
    close(false);
    m_answer = std::move(answer);

    auto* view = new AskView(
        count, setup, [this] { close(true); }, [this] { close(false); });
    m_panel = view;
    if (m_services.screen) {
        if (const std::optional<QRect> visible = m_services.screen())
            view->move(place(*visible, view->size()));
    }
    if (m_services.sticky) {
        view->winId(); // the platform window the window manager is told about
        m_services.sticky(*view);
    }
    view->show();
    // With the clock at 100, the question closes as "Not now" at about 115.
    m_timer = m_services.timer.once(m_services.clock.now() + timeout, timeoutTolerance, [this] { close(false); });
}

void AskPanel::close(bool restore)
{
    platform::invalidate(m_timer);
    if (m_panel) {
        m_panel->hide();
        // Later: this may run inside one of the panel's own button handlers.
        m_panel->deleteLater();
        m_panel = nullptr;
    }
    // Taken before it is called: whatever comes first answers, nothing after it.
    Answer answer = std::exchange(m_answer, nullptr);
    // Called last, since the callback may ask a new question: by now the old panel and timer are
    // out of its way.
    if (answer)
        answer(restore);
}

// For a frame at (0, 30) that is 1920 wide and a panel 340 wide, x is 1920 - 340 - 16 = 1564 and y
// is 42. The edge is x plus width because QRect::right() is one less.
QPoint AskPanel::place(const QRect& visibleFrame, QSize size)
{
    return QPoint(visibleFrame.x() + visibleFrame.width() - size.width() - rightMargin, visibleFrame.y() + topMargin);
}

} // namespace brantle
