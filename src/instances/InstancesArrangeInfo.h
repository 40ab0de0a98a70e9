#pragma once

#include "TevkSceneHandles.h"

#include <QMap>
#include <QPair>
#include <QQuaternion>
#include <QVector3D>

class TevkModelInstance;

// Position and attitude of every arranged instance before and after; the support maps are the
// same before and after, because supports always follow their instance.
struct InstancesArrangeInfo
{
    QMap<TevkModelInstance*, QPair<QVector3D, QQuaternion>> oldPostures;
    QMap<TevkModelInstance*, QPair<QVector3D, QQuaternion>> newPostures;
    QMap<TevkModelInstance*, spTevkGroup> oldSupportInfo;
    QMap<TevkModelInstance*, spTevkGroup> newSupportInfo;
    QMap<TevkModelInstance*, spSupportInstanceList> oldSupportInstanceListInfo;
    QMap<TevkModelInstance*, spSupportInstanceList> newSupportInstanceListInfo;
};
