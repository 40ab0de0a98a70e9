#pragma once

#include <QString>

class QWidget;

// Pictures of widgets for the review of a change: tests take them only when asked.
namespace TevkTestScreens {

// Saves a grab of the widget as <dir>/<name>.png when TEVK_SCREENSHOT_DIR names a folder; does
// nothing otherwise.
void saveScreenshot(QWidget* widget, const QString& name);

// Applies the application's style sheet, so that widgets look as they do in the program.
void applyTheme();

} // namespace TevkTestScreens
