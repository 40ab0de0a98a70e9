/*
 * Keeps a name, a vertical position and a text colour, and paints the name from them. The setters
 * and the mouse handlers only change this state; paintEvent measures and draws the name afresh
 * each time, so a resized button elides it to its new width.
 */
#include "TevkPrinterBtn.h"

#include <QPainter>

namespace {
const QColor kGreyText(204, 204, 204);
const QColor kBlueText(51, 181, 229);

// Shared by shownName() and paintEvent, so the width measured for eliding is the width drawn.
QFont nameFont()
{
    QFont font;
    font.setPointSize(7);
    return font;
}
} // namespace

TevkPrinterBtn::TevkPrinterBtn(QWidget* parent) : QPushButton(parent), m_textColor(kGreyText) {}

void TevkPrinterBtn::setBtnName(const QString& name)
{
    m_name = name;
    update();
}

QString TevkPrinterBtn::shownName() const
{
    return QFontMetrics(nameFont()).elidedText(m_name, Qt::ElideRight, width());
}

void TevkPrinterBtn::setDisPlayPosition(const QPoint& position)
{
    m_displayPosition = position;
    update();
}

// Applies whatever the checked state; on an unchecked button the next enter or leave replaces this
// colour.
void TevkPrinterBtn::setBtnColor(bool highlighted)
{
    m_textColor = highlighted ? kBlueText : kGreyText;
    update();
}

void TevkPrinterBtn::enterEvent(QEvent* event)
{
    // A checked button keeps its colour while the mouse comes and goes.
    if (!isChecked())
        m_textColor = kBlueText;
    QPushButton::enterEvent(event);
}

void TevkPrinterBtn::leaveEvent(QEvent* event)
{
    if (!isChecked())
        m_textColor = kGreyText;
    QPushButton::leaveEvent(event);
}

void TevkPrinterBtn::paintEvent(QPaintEvent* event)
{
    {
        QPainter painter(this);
        painter.setFont(nameFont());
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(m_textColor);
        const QRect area(QPoint(0, m_displayPosition.y()), QPoint(width() - 1, height() - 1));
        painter.drawText(area, Qt::AlignCenter, shownName());
    }
    // The base paints the button's own look with a painter of its own, so ours is closed first.
    QPushButton::paintEvent(event);
}
