/*
 * A tool button that reports a fixed width to its layout and shortens its text only while
 * painting.
 */
#include "StatusLineButton.h"

#include <QStyleOptionToolButton>
#include <QStylePainter>

StatusLineButton::StatusLineButton(int width, QWidget *parent)
    : QToolButton(parent)
    , m_width(width)
{
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
}

void StatusLineButton::setLine(const QString &line)
{
    setText(line);
    setToolTip(line);
}

QSize StatusLineButton::sizeHint() const
{
    return {m_width, QToolButton::sizeHint().height()};
}

QSize StatusLineButton::minimumSizeHint() const
{
    // The same as the hint, so a crowded bar cannot squeeze the button.
    return sizeHint();
}

void StatusLineButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    const int room = width() - 2 * style()->pixelMetric(QStyle::PM_ButtonMargin, &option, this) - 4;
    // Only the painted copy is cut; text() keeps the whole line, and a wider button shows more.
    option.text = fontMetrics().elidedText(text(), Qt::ElideRight, qMax(room, 0));
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
}
