#include "helper_widgets.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QWidget>

#include <cstdlib>

namespace WidgetsTestHelper {

void saveScreenshot(QWidget* widget, const QString& name)
{
    const QString dir = qEnvironmentVariable("TEVK_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    const QString path = QDir(dir).filePath(name + ".png");
    if (!widget->grab().save(path))
        qWarning("could not save the screenshot %s", qPrintable(path));
}

void applyTheme()
{
    QFile file(QStringLiteral(":/theme.qss"));
    if (file.open(QIODevice::ReadOnly))
        qApp->setStyleSheet(QString::fromUtf8(file.readAll()));
}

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
    auto mix = [a](int s, int d) { return (s * a + d * (255 - a) + 127) / 255; };
    return qRgb(mix(qRed(src), qRed(dst)), mix(qGreen(src), qGreen(dst)), mix(qBlue(src), qBlue(dst)));
}

bool sameColor(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

} // namespace WidgetsTestHelper
