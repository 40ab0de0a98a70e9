#pragma once

#include "TevkSupportParam.h"

#include <QSharedPointer>
#include <QVector3D>
#include <QVector>
#include <QWeakPointer>

class TevkSupportInstance;

// One part of a support in its logical form: the chains of these records, linked top to bottom,
// are what generation produces, editing changes and the project file stores. A record owns the
// records above it (previous) and is owned by its node; the links downwards (next) and to its
// node are weak, so a chain is freed from its lowest record. Lengths in mm, world frame, Z up.
//
// A chain can be as long as a file makes it, so freeing one never recurses: the records a
// record owns are released one after another by the outermost destructor on the thread.
class TevkSupportTreeData
{
public:
    enum SupportDataType
    {
        Unset = 0,
        TopTouch = 1,
        TopHead = 2,
        TopJoint = 3,
        Body = 4,
        Foot = 5,
        BottomJoint = 6,
        BottomHead = 7,
        BottomTouch = 8,
        Connection = 9,
        Little = 10,
        Base = 11
    };

    QVector3D startPoint;     // upper end of the part
    float upRadius = -1.0f;   // radius at startPoint
    QVector3D endPoint;       // lower end of the part
    float downRadius = -1.0f; // radius at endPoint
    QVector3D direction;      // unit axis; its sense depends on the type
    float length = -1.0f;     // the part's length; a touch point's or joint's radius; the base's thickness
    bool visited = false;
    int type = Unset; // SupportDataType
    int shape = TevkSupportParam::Plus;
    int baseStyle = TevkSupportParam::Point;
    QVector<QSharedPointer<TevkSupportTreeData>> previous;    // records directly above (owned)
    QWeakPointer<TevkSupportTreeData> next;                   // record directly below
    QVector<QVector3D> basePoints;                            // base record only
    QWeakPointer<TevkSupportInstance> supportInstance;        // the node built from this record
    QVector<QSharedPointer<TevkSupportTreeData>> connections; // on a body: its braces
    QVector<TevkSupportTreeData*> connectedParts;             // on a brace: the two bodies, not owned

    TevkSupportTreeData() = default;
    TevkSupportTreeData(const TevkSupportTreeData&) = default;
    TevkSupportTreeData& operator=(const TevkSupportTreeData&) = default;
    ~TevkSupportTreeData();

    QSharedPointer<TevkSupportTreeData> getNext() const { return next.toStrongRef(); }
    QSharedPointer<TevkSupportInstance> getSupportInstance() const { return supportInstance.toStrongRef(); }
};

using spTevkSupportTreeData = QSharedPointer<TevkSupportTreeData>;
using TevkSupportTreeDataList = QList<QSharedPointer<TevkSupportTreeData>>;
