#include "TevkDefaultRanges.h"

#include <algorithm>
#include <cmath>

SliceSegment TevkDefaultRanges::segmentOf(const ResinSetting& resin, const SlicePreference& preference,
                                          double thicknessMm, bool bottom)
{
    const SliceParameter& p = preference.parameter;
    SliceSegment s;
    s.preferenceName = preference.name;
    s.resinType = resin.id;
    s.thickness = thicknessMm;
    s.exposure = p.exposure > 0.0f ? p.exposure : 2.0f;
    for (const ThicknessItem& item : resin.thicknessSetting) {
        if (std::fabs(item.thickness.toDouble() - thicknessMm) < 1e-9) {
            const float fromTable = (bottom ? item.firstThreeExposure : item.exposure).toFloat();
            if (fromTable > 0.0f)
                s.exposure = fromTable;
        }
    }
    s.cooldown = p.cooldown;
    s.pixelShrink = p.pixelShrink;
    s.flicker = false;
    s.ledPower = p.ledPower > 0 ? p.ledPower : 250;
    s.speed = p.speed;
    s.height = p.liftHeight;
    s.infill = 10; // solid: hollowing is a choice the user makes in the layer editor
    s.offsetX = p.offsetX > 0.0f ? p.offsetX : 1.0f;
    s.offsetY = p.offsetY > 0.0f ? p.offsetY : 1.0f;
    return s;
}

QVector<SliceSegment> TevkDefaultRanges::build(const ResinSetting& resin, double thicknessMm, double modelHeightMm)
{
    SliceSegment bottom = segmentOf(resin, resin.firstThree, thicknessMm, true);
    bottom.downRatio = 0.0;
    bottom.upRatio = modelHeightMm > 0.0 ? std::min(1.0, 3.0 * thicknessMm / modelHeightMm) : 1.0;
    QVector<SliceSegment> segments{bottom};
    if (bottom.upRatio < 1.0) {
        SliceSegment rest = segmentOf(resin, resin.others, thicknessMm, false);
        rest.downRatio = bottom.upRatio;
        rest.upRatio = 1.0;
        segments << rest;
    }
    return segments;
}
