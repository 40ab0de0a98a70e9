#pragma once

#include <QColor>
#include <QImage>
#include <QString>

class QWidget;

namespace WidgetsTestHelper {
// Saves a grab of the widget as <dir>/<name>.png when the environment names a screenshot folder
// (TEVK_SCREENSHOT_DIR); does nothing otherwise.
void saveScreenshot(QWidget* widget, const QString& name);
// Applies the application style sheet, as start-up does, so that a screenshot shows the house look.
void applyTheme();
// Renders the widget alone (no window background) over an opaque fill colour.
QImage renderOver(QWidget* widget, const QColor& fill);
// Source-over of a possibly translucent pixel onto an opaque one.
QRgb composite(QRgb src, QRgb dst);
bool sameColor(QRgb a, QRgb b, int tolerance = 0);
} // namespace WidgetsTestHelper
