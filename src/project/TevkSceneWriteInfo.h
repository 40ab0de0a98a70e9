#pragma once

#include "SliceSegment.h"
#include "TevkCancelTokens.h"
#include "TevkSceneHandles.h"

#include <QMetaType>
#include <QSharedPointer>
#include <QString>
#include <QVector3D>
#include <QVector>

#include <limits>

class TevkModelInstance;

namespace TevkDB {

// One placed instance to save, with the supports the support manager holds for it: the live
// scene, as the workspace hands it to TevkSceneSnapshot on the GUI thread. It never crosses to
// the worker thread.
struct TevkModelInstanceWithSupports
{
    QSharedPointer<TevkModelInstance> instance;
    spSupportInstanceList supports; // null: the instance has no support list at all
    spTevkGroup supportGroup;       // not read by the writer; the workspace leaves it null
    QString name;                   // the instance's name in the instance manager
};

// One Support element as the file stores it.
struct TevkSupportElement
{
    QVector3D topPoint, bottomPoint, topNormal, bottomNormal;
    bool headTypeEarly = false; // a head keeps its type before AngleFactor
    bool headTypeLate = false;  // a body ending in a lower head keeps its type after Grounded
    int headType = 0;           // tenths of the touch radius that the head's tip measures
    // The exact radius of that tip where the tenths do not give it, and in the element of a head
    // whose chain ends on the model, the lower head's; NaN where the tenths give it.
    float tip = std::numeric_limits<float>::quiet_NaN();
    float lowerTip = std::numeric_limits<float>::quiet_NaN();
    double lengthTop = 0.0, lengthBottom = 0.0;
    double penetrationTop = 0.0, penetrationBottom = 0.0;
    double radiusTop = 0.0, radiusMid = 0.0, radiusBottom = 0.0;
    int type = 0; // 0 a chain or a brace, 1 a little support
    bool grounded = false;
    QString attachMid, attachBottom;
    int index = -1;
    int next = 0; // 0: the chain continues into no other support
    bool connections = false;
    int index1 = -1, index2 = -1;
};

// The base under an object's supports.
struct TevkBaseElement
{
    int style = 0;
    float thicknessMm = 0.0f;
    float diameterMm = 0.0f;
    QVector<QVector3D> points;
};

// One placed object as the file stores it.
struct TevkObjectSnapshot
{
    QString unit;
    int mirrorFlag = 0;
    QVector3D position;
    QVector3D rotation; // Euler angles (pitch, yaw, roll), degrees
    QVector3D scale{1, 1, 1};
    bool hasSupports = false; // a support list, however empty, gives its element
    QVector<TevkSupportElement> supports;
    bool hasBase = false;
    TevkBaseElement base;
};

// One mesh with the objects placed from it. The arrays are shared with the scene's, not copied:
// whatever the scene does to its own arrays later leaves these as they were.
struct TevkModelSnapshot
{
    QString name; // of its first instance
    QVector<QVector3D> vertices;
    QVector<unsigned int> indices;
    QVector<TevkObjectSnapshot> objects;
};

// A save request: what the file is to hold, taken from the scene on the GUI thread by
// TevkSceneSnapshot. It travels by value to the writer on the worker thread, which reads nothing
// else: no instance, record or array of the scene.
struct TevkSceneWriteInfo
{
    QString path;                      // target file
    QVector<TevkModelSnapshot> models; // in the order their first instances have
    QVector<SliceSegment> segments;    // height ranges, bottom range first
    int selectedSegment = -1;          // -1: none selected
    QString printerType;               // model name of the current printer type
    // Supports whose chains break what the format expects: left out of the snapshot, each with a
    // warning, and reported again by the writer when the file is written.
    int leftOutSupports = 0;
    // Made by the exporter's makeCancelToken() when the request is sent, so that a Cancel while
    // the request waits in the worker's queue stops it; none: cancel() reaches it once it runs.
    TevkCancelTokens::Token cancelToken;
};

} // namespace TevkDB

Q_DECLARE_METATYPE(TevkDB::TevkSceneWriteInfo)
