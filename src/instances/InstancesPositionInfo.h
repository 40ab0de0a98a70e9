#pragma once

#include "TevkSceneHandles.h"

#include <QMap>
#include <QVector3D>

class TevkModelInstance;

// Positions and supports of the moved instances before and after a move. A null group or list,
// or a missing key, means the instance has no supports in that state.
struct InstancesPositionInfo
{
    QMap<TevkModelInstance*, QVector3D> oldPositions;
    QMap<TevkModelInstance*, QVector3D> newPositions;
    QMap<TevkModelInstance*, spTevkGroup> oldSupportInfo;
    QMap<TevkModelInstance*, spTevkGroup> newSupportInfo;
    QMap<TevkModelInstance*, spSupportInstanceList> oldSupportInstanceListInfo;
    QMap<TevkModelInstance*, spSupportInstanceList> newSupportInstanceListInfo;

    QMap<TevkModelInstance*, spSupportInstanceList> getOldSupportInstanceListInfo() const
    {
        return oldSupportInstanceListInfo;
    }
    QMap<TevkModelInstance*, spSupportInstanceList> getNewSupportInstanceListInfo() const
    {
        return newSupportInstanceListInfo;
    }
    void setOldSupportInstanceListInfo(const QMap<TevkModelInstance*, spSupportInstanceList>& map)
    {
        oldSupportInstanceListInfo = map;
    }
    void setNewSupportInstanceListInfo(const QMap<TevkModelInstance*, spSupportInstanceList>& map)
    {
        newSupportInstanceListInfo = map;
    }
};
