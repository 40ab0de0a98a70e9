/*
 * Draws widgets into images and does the pixel arithmetic with which tests predict and compare
 * colours.
 */
#include "helper_widgets.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QWidget>

#include <cstdlib>

namespace WidgetsTestHelper {

QImage renderOver(QWidget* widget, const QColor& fill)
{
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(fill);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image.convertToFormat(QImage::Format_ARGB32);
}

QRgb composite(QRgb src, QRgb dst)
{
    const int a = qAlpha(src);
    // Adding 127 makes the division round to nearest: 3 at alpha 128 over 0 gives 511 / 255 = 2,
    // not 1.
    auto mix = [a](int s, int d) { return (s * a + d * (255 - a) + 127) / 255; };
    return qRgb(mix(qRed(src), qRed(dst)), mix(qGreen(src), qGreen(dst)), mix(qBlue(src), qBlue(dst)));
}

// Alpha is not compared.
bool sameColor(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

} // namespace WidgetsTestHelper
