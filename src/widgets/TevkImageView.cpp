/*
 * Keeps one image and rescales it at each paint, so a new widget height needs no extra step.
 */
#include "TevkImageView.h"

#include <QPainter>

TevkImageView::TevkImageView(QWidget* parent) : QWidget(parent) {}

void TevkImageView::setImage(const QImage& image)
{
    m_image = image;
    update();
}

void TevkImageView::paintEvent(QPaintEvent* event)
{
    if (!m_image.isNull()) {
        const QImage scaled = m_image.scaledToHeight(height(), Qt::FastTransformation);
        QPainter painter(this);
        // Widget width 300 and scaled width 100 give x = 100.
        painter.drawImage(QPoint(width() / 2 - scaled.width() / 2, 0), scaled);
    }
    QWidget::paintEvent(event);
}
