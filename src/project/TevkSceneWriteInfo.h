#pragma once

#include "SliceSegment.h"
#include "TevkSceneHandles.h"

#include <QMetaType>
#include <QSharedPointer>
#include <QString>
#include <QVector>

class TevkModelInstance;

namespace TevkDB {

// One placed instance to save, with the supports the support manager holds for it.
struct TevkModelInstanceWithSupports
{
    QSharedPointer<TevkModelInstance> instance;
    spSupportInstanceList supports; // null: the instance has no support list at all
    spTevkGroup supportGroup;       // not read by the writer; the workspace leaves it null
    QString name;                   // the instance's name in the instance manager
};

// A save request as the workspace assembles it on the GUI thread; it travels by value to the
// writer on the worker thread, so the writer never reads the workspace's own lists.
struct TevkSceneWriteInfo
{
    QString path;                                     // target file
    QVector<TevkModelInstanceWithSupports> instances; // in the instance manager's order
    QVector<SliceSegment> segments;                   // height ranges, bottom range first
    int selectedSegment = -1;                         // -1: none selected
    QString printerType;                              // model name of the current printer type
};

} // namespace TevkDB

Q_DECLARE_METATYPE(TevkDB::TevkSceneWriteInfo)
