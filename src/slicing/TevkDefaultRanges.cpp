/*
 * Turns the value sets of resins into layer ranges. build() splits a model at three layers and
 * fills each part with segmentOf(), while startValues() fills a bottom range and an upper one from
 * the first resin of the printer's type. Later changes rest on preferenceOf(), which finds the set
 * behind a range by its resin and preference name, so that keepToPrinter() can restore it. A range
 * therefore needs both names before it is passed there.
 */
#include "TevkDefaultRanges.h"

#include "TevkPrinterTypeMgr.h"
#include "TevkSliceConfigureModel.h"
#include "TevkSlicePreferenceModel.h"
#include "TevkSliceSettingModel.h"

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
    // The exposure has three sources: a positive value in the resin's table wins, then the one of
    // the set, then 2.
    s.exposure = p.exposure > 0.0f ? p.exposure : 2.0f;
    for (const ThicknessItem& item : resin.thicknessSetting) {
        // The table's thickness is converted to double, and equal decimals can differ in their
        // last bits, so an exact comparison could miss the entry.
        if (std::fabs(item.thickness.toDouble() - thicknessMm) < 1e-9) {
            const float fromTable = (bottom ? item.firstThreeExposure : item.exposure).toFloat();
            // An entry that does not convert to a positive number leaves the earlier exposure
            // standing.
            if (fromTable > 0.0f)
                s.exposure = fromTable;
        }
    }
    s.cooldown = p.cooldown;
    s.pixelShrink = p.pixelShrink;
    s.flicker = false;
    // Zero or less counts as not set, for the power here as for the two offsets below.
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
    // Ratios are shares of the model height: at 0.05 mm and 30 mm the bottom range ends at 0.15 /
    // 30 = 0.005. A model of 0.1 mm would give 1.5, which is cut to 1. A height of zero takes 1
    // directly and avoids the division.
    bottom.upRatio = modelHeightMm > 0.0 ? std::min(1.0, 3.0 * thicknessMm / modelHeightMm) : 1.0;
    QVector<SliceSegment> segments{bottom};
    if (bottom.upRatio < 1.0) {
        SliceSegment rest = segmentOf(resin, resin.others, thicknessMm, false);
        // Takes over the very same double, so the two ranges meet without gap or overlap.
        rest.downRatio = bottom.upRatio;
        rest.upRatio = 1.0;
        segments << rest;
    }
    return segments;
}

void TevkDefaultRanges::fillFromResin(SliceSegment& s, const SliceParameter& p)
{
    putPreference(s, p);
    s.flicker = p.flicker;
    s.jvx = p.jvx;
}

// Names, ratios and pause are not touched, so a range can be refilled without losing its place in
// the model or its link to the resin.
void TevkDefaultRanges::putPreference(SliceSegment& s, const SliceParameter& p)
{
    s.thickness = p.thickness;
    s.exposure = p.exposure;
    s.cooldown = p.cooldown;
    s.pixelShrink = p.pixelShrink;
    s.flickerValue = p.flickerValue;
    s.flickerRatio = p.flickerRatio;
    s.ledPower = p.ledPower;
    s.speed = p.speed;
    s.height = p.liftHeight;
    s.infill = p.infill;
    s.offsetX = p.offsetX;
    s.offsetY = p.offsetY;
}

SliceParameter TevkDefaultRanges::preferenceOf(const SliceSegment& range, bool bottom,
                                               const TevkSliceConfigureModel& resins,
                                               const TevkSlicePreferenceModel* preferences)
{
    // "Default" stands for the resin's own set, so it is not looked up among the user's sets even
    // if one has that name.
    if (preferences && range.preferenceName != QLatin1String("Default") &&
        preferences->hasPreferenceName(range.resinType, range.preferenceName))
        return preferences->getPreferenceById(range.resinType, range.preferenceName).parameter;
    const ResinSetting resin = resins.getResinSetting(range.resinType);
    return bottom ? resin.firstThree.parameter : resin.others.parameter;
}

void TevkDefaultRanges::keepToPrinter(SliceSegment& range, bool bottom, const QString& printerType,
                                      const TevkSliceConfigureModel& resins,
                                      const TevkSlicePreferenceModel* preferences)
{
    const bool fastModeResin = resins.getResinSetting(range.resinType).jvx;
    // The fast mode needs both the resin and the printer; if either lacks it, the mode is taken
    // out of the range.
    if (range.jvx && !(fastModeResin && TevkSliceSettingModel::isFastModePrinter(printerType))) {
        // The fast mode fixed thickness, speed, rise height and cool-down; without it the range's
        // own set holds again.
        putPreference(range, preferenceOf(range, bottom, resins, preferences));
        range.jvx = false;
    }
    // Has to come after the restore, since the values just put back must be fitted to the printer
    // as well.
    TevkSliceSettingModel::keepToPrinter(range, printerType, fastModeResin);
}

void TevkDefaultRanges::startValues(const QString& printerType, const TevkSliceConfigureModel& resins,
                                    const TevkSlicePreferenceModel* preferences, SliceSegment& bottom,
                                    SliceSegment& above)
{
    const ResinSetting resin = resins.getFirstResinSettingByType(TevkPrinterTypeMgr::isSeriesTORVUC(printerType));
    // Starts from a fresh range, so nothing the caller's object held before survives, its ratios
    // included.
    bottom = SliceSegment();
    fillFromResin(bottom, resin.firstThree.parameter);
    above = SliceSegment();
    fillFromResin(above, resin.others.parameter);
    for (SliceSegment* range : {&bottom, &above}) {
        // Set before keepToPrinter(), which looks up the resin by this id; the name "Default"
        // leads it to the resin's own sets.
        range->resinType = resin.id;
        range->preferenceName = QStringLiteral("Default");
        range->pause = false;
    }
    // The flag picks the set that is restored if the fast mode is dropped: first-three here, the
    // ordinary one for the range above.
    keepToPrinter(bottom, true, printerType, resins, preferences);
    keepToPrinter(above, false, printerType, resins, preferences);
    // The panels' first look at the printer starts the range they edit; the first-three range
    // comes later, from the editor's own record.
    TevkSliceSettingModel::startRange(above, printerType);
}
