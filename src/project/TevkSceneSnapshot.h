#pragma once

#include "TevkSceneWriteInfo.h"

// Takes what a project save needs from the live scene, on the GUI thread, so that the writer on
// the worker thread reads only its own copy (as the STL export does): the placement of each
// instance, its mesh's arrays (shared, not copied) and the Support elements of its support
// chains, worked out here from the records. A chain that breaks what the format expects is left
// out with a warning and counted; the rest of the plate is still taken.
class TevkSceneSnapshot
{
public:
    // Fills info.models and info.leftOutSupports from the instances, in the instance manager's
    // order; instances that share a mesh are written as one model with several objects.
    static void take(const QVector<TevkDB::TevkModelInstanceWithSupports>& instances, TevkDB::TevkSceneWriteInfo& info);

    // The tenths of the touch radius that a head's tip measures, as the file's HeadType keeps
    // them: the nearest, so that rates of 0.7 and 0.9 in float keep their tenth. touchRadius > 0.
    static int headTypeOf(float headRadius, float touchRadius);
    // The tip a reader makes from a touch radius and a HeadType when no exact tip is stored: the
    // touch radius as Penetration keeps it (twice it, in six digits) times the tenths.
    static float tipAsRead(float touchRadius, int headType);
};
