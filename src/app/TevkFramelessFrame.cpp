/*
 * Paints a dialog's frame and drags its window through press, move and release, which share
 * m_dragging and m_offset.
 */
#include "TevkFramelessFrame.h"

#include "TevkShadowPainter.h"

#include <QDialog>
#include <QMouseEvent>
#include <QPainter>

void TevkFramelessFrame::setUp(QDialog* dialog)
{
    // Changing the flags hides a window already shown, so this comes before show().
    dialog->setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint);
    dialog->setWindowModality(Qt::ApplicationModal);
}

void TevkFramelessFrame::paint(QPainter& painter, int width, int height, int bandHeight)
{
    TevkShadowPainter::drawShadow(painter, width, height);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRect(12, 12, width - 24, height - 24);
    painter.setPen(QColor(0, 0, 0, 50));
    painter.setBrush(QColor(0, 161, 222, 255));
    painter.drawRect(0, 0, width, bandHeight);
}

void TevkFramelessFrame::mousePress(QWidget* window, QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    // Pressed at (510, 320) with the window at (500, 300), the offset is (10, 20); moving to (530,
    // 350) puts the window at (520, 330).
    m_offset = event->globalPos() - window->pos();
    event->accept();
}

void TevkFramelessFrame::mouseMove(QWidget* window, QMouseEvent* event)
{
    // Exactly the left button: a second button pressed during the drag stops the movement.
    if (!m_dragging || event->buttons() != Qt::LeftButton)
        return;
    window->move(event->globalPos() - m_offset);
    event->accept();
}

void TevkFramelessFrame::mouseRelease(QMouseEvent*)
{
    // Releasing any button ends the drag, not just the left one.
    m_dragging = false;
}
