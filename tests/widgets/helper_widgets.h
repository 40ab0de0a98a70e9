#pragma once

#include "TevkTestScreens.h"
#include <QColor>
#include <QImage>

#include <QString>

class QWidget;

namespace WidgetsTestHelper {
using TevkTestScreens::applyTheme;
using TevkTestScreens::saveScreenshot;
// Renders the widget alone (no window background) over an opaque fill colour.
QImage renderOver(QWidget* widget, const QColor& fill);
// Source-over of a possibly translucent pixel onto an opaque one.
QRgb composite(QRgb src, QRgb dst);
bool sameColor(QRgb a, QRgb b, int tolerance = 0);
} // namespace WidgetsTestHelper
