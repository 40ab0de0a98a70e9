#pragma once

#include "SliceSegment.h"
#include "TevkResinRecords.h"

#include <QVector>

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
};
