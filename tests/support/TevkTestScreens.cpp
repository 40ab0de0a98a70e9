/*
 * Saves pictures of widgets on request and loads the program's style sheet from its resources.
 * Neither can fail a test by itself: a picture that cannot be saved gives a warning, and a style
 * sheet that cannot be opened leaves the look as it was.
 */
#include "TevkTestScreens.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QWidget>

namespace TevkTestScreens {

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

} // namespace TevkTestScreens
