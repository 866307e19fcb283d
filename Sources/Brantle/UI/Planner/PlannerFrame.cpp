/*
 * The planner's content sits between an explanation and a footer, and the two outcomes are passed
 * on through callbacks. Keys take the same path as the mouse: the key handler clicks the buttons,
 * whose signals run the callbacks, so there is one route for each outcome.
 */
#include "Brantle/UI/Planner/PlannerFrame.h"

#include "Brantle/UI/Planner/OrganizeUIText.h"
#include "Brantle/UI/Planner/UIText.h"
#include "SharedUI/TextStyle.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace brantle {

PlannerFrame::PlannerFrame(
    QWidget* content, std::function<void()> organize, std::function<void()> cancel, QWidget* parent)
    : QWidget(parent)
    , m_organizeAction(std::move(organize))
    , m_cancelAction(std::move(cancel))
    , m_content(content)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    m_intro = new QLabel(uiText("Drag apps onto a display or an area to give them a home. Apps marked New have no home "
                                "yet: place them, or leave them and they fill the free areas."));
    applyStyle(m_intro, TextStyle::callout, Tone::secondary);
    m_intro->setWordWrap(true);
    column->addWidget(m_intro);
    // Only the content has a stretch factor, so extra height goes to it.
    column->addWidget(m_content, 1);

    auto* footer = new QHBoxLayout;
    m_footer = new QLabel(uiText("Homes are saved as you place them. No window moves until you click Organize."));
    applyStyle(m_footer, TextStyle::caption, Tone::secondary);
    m_footer->setWordWrap(true);
    footer->addWidget(m_footer, 1);
    m_cancel = new QPushButton(uiText("Cancel"));
    m_organize = new QPushButton(uiText("Organize"));
    // Return and Escape are handled here, so they act the same inside a dialog and outside one.
    m_cancel->setAutoDefault(false);
    // A focused button with auto-default would take Return for itself; without it, Return on a
    // focused Cancel reaches keyPressEvent and organizes.
    m_organize->setAutoDefault(false);
    m_organize->setDefault(true);
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_cancelAction(); });
    connect(m_organize, &QPushButton::clicked, this, [this] { m_organizeAction(); });
    footer->addWidget(m_cancel);
    footer->addWidget(m_organize);
    column->addLayout(footer);
}

void PlannerFrame::setCanOrganize(bool canOrganize)
{
    m_organize->setEnabled(canOrganize);
}

void PlannerFrame::keyPressEvent(QKeyEvent* event)
{
    Qt::KeyboardModifiers modifiers = event->modifiers();
    // Enter on the number pad arrives with the keypad modifier, which must not make it differ from
    // Return. Real modifiers such as Shift stay set and send the key to the base class.
    modifiers.setFlag(Qt::KeypadModifier, false);
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (modifiers != Qt::NoModifier)
            break;
        if (m_organize->isEnabled())
            m_organize->click();
        // Accepted even when Organize is disabled, so the key does not travel on to an enclosing
        // dialog.
        event->accept();
        return;
    case Qt::Key_Escape:
        if (modifiers != Qt::NoModifier)
            break;
        // Handled before an enclosing dialog sees Escape, so the cancel callback runs rather than
        // the dialog's own reject.
        m_cancel->click();
        event->accept();
        return;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

} // namespace brantle
