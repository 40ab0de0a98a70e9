#pragma once

#include <QString>

// The view constants of a printer type's group (the TORVU, TORVU PIRL and kDUNL families); a
// type in no group takes the TORVU series values.
class TevkViewSettingsUtils
{
public:
    // Initial camera distance of the 3D view.
    static float getCamOringin(const QString& type);
    // Largest camera distance at which the build-plate indicator shows.
    static float getBannerMaxDist(const QString& type);
    // Writes all three: the build plate's grid interval and its X and Y margins, in mm.
    static void getPanIntevalAndMargin(const QString& type, float& interval, float& marginX, float& marginY);
};
