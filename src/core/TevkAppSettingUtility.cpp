/*
 * Reads a printer type's pixel resolution from nested settings groups.
 */
#include "TevkAppSettingUtility.h"

#include <QSettings>

QPair<int, int> TevkAppSettingUtility::getPrinterResolution(const QString& type)
{
    QSettings settings;
    settings.beginGroup("Device");
    settings.beginGroup(type);
    // The default covers an absent key only; stored text that is no number gives 0.
    const int x = settings.value("ResolutionX", 2560).toInt();
    const int y = settings.value("ResolutionY", 1600).toInt();
    settings.endGroup();
    settings.endGroup();
    return qMakePair(x, y);
}
