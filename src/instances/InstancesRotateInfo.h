#pragma once

#include "TevkSceneHandles.h"

#include <QMap>
#include <QQuaternion>
#include <QVector3D>

class TevkModelInstance;

// Attitudes and supports of the turned instances before and after a rotation; positions holds
// where each stood when the record was made, so that undo can lift it off the plate again.
struct InstancesRotateInfo
{
    QMap<TevkModelInstance*, QQuaternion> oldAttitudes;
    QMap<TevkModelInstance*, QQuaternion> newAttitudes;
    QMap<TevkModelInstance*, spTevkGroup> oldSupportInfo;
    QMap<TevkModelInstance*, spTevkGroup> newSupportInfo;
    QMap<TevkModelInstance*, spSupportInstanceList> oldSupportInstanceListInfo;
    QMap<TevkModelInstance*, spSupportInstanceList> newSupportInstanceListInfo;
    QMap<TevkModelInstance*, QVector3D> positions;

    QMap<TevkModelInstance*, spTevkGroup> getOldSupportInfo() const { return oldSupportInfo; }
    QMap<TevkModelInstance*, spTevkGroup> getNewSupportInfo() const { return newSupportInfo; }
    QMap<TevkModelInstance*, spSupportInstanceList> getOldSupportInstanceListInfo() const
    {
        return oldSupportInstanceListInfo;
    }
    QMap<TevkModelInstance*, spSupportInstanceList> getNewSupportInstanceListInfo() const
    {
        return newSupportInstanceListInfo;
    }
    void setOldSupportInfo(const QMap<TevkModelInstance*, spTevkGroup>& map) { oldSupportInfo = map; }
    void setNewSupportInfo(const QMap<TevkModelInstance*, spTevkGroup>& map) { newSupportInfo = map; }
    void setOldSupportInstanceListInfo(const QMap<TevkModelInstance*, spSupportInstanceList>& map)
    {
        oldSupportInstanceListInfo = map;
    }
    void setNewSupportInstanceListInfo(const QMap<TevkModelInstance*, spSupportInstanceList>& map)
    {
        newSupportInstanceListInfo = map;
    }
};
