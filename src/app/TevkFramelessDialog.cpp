/*
 * Hands a dialog's painting and mouse events to the shared frame code, reading the current size at
 * each paint so that the frame follows a resize.
 */
#include "TevkFramelessDialog.h"

#include "TevkShadowPainter.h"

#include <QPainter>

// Sets no window flags; a derived dialog calls TevkFramelessFrame::setUp itself.
TevkFramelessDialog::TevkFramelessDialog(QWidget* parent, int bandHeight) : QDialog(parent), m_bandHeight(bandHeight) {}

void TevkFramelessDialog::drawShadow(QPainter& painter)
{
    TevkShadowPainter::drawShadow(painter, width(), height());
}

void TevkFramelessDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    TevkFramelessFrame::paint(painter, width(), height(), m_bandHeight);
}

void TevkFramelessDialog::mousePressEvent(QMouseEvent* event)
{
    m_frame.mousePress(this, event);
}

void TevkFramelessDialog::mouseMoveEvent(QMouseEvent* event)
{
    m_frame.mouseMove(this, event);
}

void TevkFramelessDialog::mouseReleaseEvent(QMouseEvent* event)
{
    m_frame.mouseRelease(event);
}
