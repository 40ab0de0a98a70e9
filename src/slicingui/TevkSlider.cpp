/*
 * Reports a press with its rounded y, and a release, through signals, each sent before QSlider's
 * own handling of the event changes the slider.
 */
#include "TevkSlider.h"

#include <QMouseEvent>

TevkSlider::TevkSlider(QWidget* parent) : QSlider(parent) {}

void TevkSlider::mousePressEvent(QMouseEvent* event)
{
    emit showLayerInfo(qRound(event->localPos().y()));
    QSlider::mousePressEvent(event);
}

void TevkSlider::mouseReleaseEvent(QMouseEvent* event)
{
    emit hideLayerInfo();
    QSlider::mouseReleaseEvent(event);
}

void TevkSlider::mouseMoveEvent(QMouseEvent* event)
{
    QSlider::mouseMoveEvent(event);
}
