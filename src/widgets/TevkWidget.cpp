/*
 * Each repaint draws the border at the widget's current size and then the white body over it,
 * while the mouse handlers only accept their events.
 */
#include "TevkWidget.h"

#include "TevkShadowPainter.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr int kBodyInset = 12; // the body covers the inner part of the border band
}

TevkWidget::TevkWidget(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(50, 50);
}

TevkWidget::~TevkWidget() = default;

void TevkWidget::drawShadow(QPainter& painter)
{
    TevkShadowPainter::drawShadow(painter, width(), height());
}

void TevkWidget::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void TevkWidget::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

void TevkWidget::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
}

void TevkWidget::paintEvent(QPaintEvent* event)
{
    {
        // The inner scope ends this painter before the base paintEvent runs, since a widget takes
        // one active painter at a time.
        QPainter painter(this);
        drawShadow(painter);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255));
        // At the minimum size of 50 by 50 the body is 26 by 26.
        painter.drawRect(kBodyInset, kBodyInset, width() - 2 * kBodyInset, height() - 2 * kBodyInset);
    }
    QWidget::paintEvent(event);
}
