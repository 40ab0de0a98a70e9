#pragma once

#include "TevkSceneHandles.h"

#include <QVector3D>

class TevkModelInstance;

// Copies the supports of one model instance for a copy of that instance standing elsewhere:
// every part node of its real class, every record with its values, and the links between the
// records re-pointed to the copies, so the copied supports are the same tree moved by the offset.
class TevkSupportCopier
{
public:
    struct Result
    {
        spTevkGroup group;          // the copied nodes, in list order
        spSupportInstanceList list; // the same nodes
        int skipped = 0;            // parts of an unknown kind, left out
    };

    // A part whose record is missing, of an unknown type, or whose node is not of the class its
    // type names is left out with a warning; links to it become empty links at the same place.
    static Result copy(const spSupportInstanceList& source, TevkModelInstance* target, const QVector3D& offset);
};
