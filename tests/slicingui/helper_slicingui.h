#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace SlicingUiTestHelper {
// Saves a grab of the widget as <dir>/<name>.png when TEVK_SCREENSHOT_DIR names a folder.
void saveScreenshot(QWidget* widget, const QString& name);
// Applies the application style sheet, as start-up does.
void applyTheme();

// Answers every message box with its first button while alive and keeps what each box said as
// "title|text".
class MessageLog
{
public:
    MessageLog();
    ~MessageLog();
    QStringList messages() const;
    // The text of the only box shown; empty when none or several were shown.
    QString only() const;
    void clear();
};
} // namespace SlicingUiTestHelper
