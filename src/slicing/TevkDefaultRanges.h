#pragma once

#include "SliceSegment.h"
#include "TevkResinRecords.h"

#include <QString>
#include <QVector>

class TevkSliceConfigureModel;
class TevkSlicePreferenceModel;

// The layer ranges a plate starts with when nobody has edited them: the first three layers as
// the bottom range with the resin's first-three exposure, the rest above with its ordinary one.
// The headless slicer builds its ranges this way; the layer editor keeps its own, edited by the user.
class TevkDefaultRanges
{
public:
    // One range from a resin preference at the requested thickness; the exposure comes from the
    // resin's table for that thickness when it lists it.
    static SliceSegment segmentOf(const ResinSetting& resin, const SlicePreference& preference, double thicknessMm,
                                  bool bottom);
    // The bottom range up to three layers, the rest to the top; one range only when three layers
    // already reach the top (or the height is not positive).
    static QVector<SliceSegment> build(const ResinSetting& resin, double thicknessMm, double modelHeightMm);

    // Every value of a resin's default set, as the layer editor fills a range on a resin change.
    static void fillFromResin(SliceSegment& range, const SliceParameter& p);
    // What choosing a set in the panel puts into a range: all but the edge-flickering switch, the
    // pause and the fast mode.
    static void putPreference(SliceSegment& range, const SliceParameter& p);
    // The set a range's values came from: the user's set of that name for its resin, else the
    // resin's own first-three (bottom) or ordinary set. preferences may be null.
    static SliceParameter preferenceOf(const SliceSegment& range, bool bottom, const TevkSliceConfigureModel& resins,
                                       const TevkSlicePreferenceModel* preferences);

    // Keeps a range to what its printer prints: the printer's own values where its panels show
    // none, and, for a range whose fast mode the printer or resin cannot print, the values of its
    // set back in place of the fast mode's (as switching the mode off in the panel does).
    static void keepToPrinter(SliceSegment& range, bool bottom, const QString& printerType,
                              const TevkSliceConfigureModel& resins, const TevkSlicePreferenceModel* preferences);

    // The values a start with the printer type gives its ranges, as the layer editor starts and
    // the panels leave them: the first resin of the type's list, its first-three set for the
    // bottom range and its other set, started as the printer starts its ranges, for every range
    // above.
    static void startValues(const QString& printerType, const TevkSliceConfigureModel& resins,
                            const TevkSlicePreferenceModel* preferences, SliceSegment& bottom, SliceSegment& above);
};
