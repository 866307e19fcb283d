/*
 * Keeps the whole string in m_text and hands QLabel only the shortened form, worked out again
 * whenever the text or the size changes.
 */
#include "Brantle/UI/Planner/ElidedLabel.h"

#include <QFontMetrics>

namespace brantle {

ElidedLabel::ElidedLabel(QWidget* parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    // With Ignored the layout does not hold the label to its hint width, so a long text cannot
    // widen the row.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::setFullText(const QString& text)
{
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    refresh();
}

QString ElidedLabel::shownText() const
{
    return fontMetrics().elidedText(m_text, Qt::ElideMiddle, contentsRect().width());
}

QSize ElidedLabel::minimumSizeHint() const
{
    return QSize(fontMetrics().horizontalAdvance(QStringLiteral("…")) * 3, fontMetrics().height());
}

QSize ElidedLabel::sizeHint() const
{
    // Measured from the full text, so shortening does not shrink the hint.
    return QSize(fontMetrics().horizontalAdvance(m_text) + 1, fontMetrics().height());
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    refresh();
}

void ElidedLabel::refresh()
{
    const QString shown = shownText();
    setText(shown);
    setToolTip(shown == m_text ? QString() : m_text);
}

} // namespace brantle
