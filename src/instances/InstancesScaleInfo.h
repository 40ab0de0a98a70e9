#pragma once

#include "TevkSceneHandles.h"

#include <QMap>
#include <QPair>
#include <QString>
#include <QVector3D>

class TevkModelInstance;

// Scales and supports of the scaled instances before and after; positions as for a rotation.
struct InstancesScaleInfo
{
    QMap<TevkModelInstance*, QVector3D> oldScales; // per-axis scale before
    QMap<TevkModelInstance*, QVector3D> newScales;
    QMap<TevkModelInstance*, spTevkGroup> oldSupportInfo;
    QMap<TevkModelInstance*, spTevkGroup> newSupportInfo;
    QMap<TevkModelInstance*, spSupportInstanceList> oldSupportInstanceListInfo;
    QMap<TevkModelInstance*, spSupportInstanceList> newSupportInstanceListInfo;
    QMap<TevkModelInstance*, QVector3D> positions;
    float oldScaleValue = -1.0f; // the manager's uniform scale value before
    float newScaleValue = -1.0f;
    // Unit name and unit scale of each instance before and after a unit switch or a reset, so
    // that undo gives the unit back with the size. Empty for drags, which leave units alone.
    QMap<TevkModelInstance*, QPair<QString, float>> oldUnits;
    QMap<TevkModelInstance*, QPair<QString, float>> newUnits;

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
