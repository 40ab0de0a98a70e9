#pragma once

// Small scene helpers shared by the files of the support manager. Internal to the supports
// library; not a class of its own.
#include "TevkGroup.h"
#include "TevkSupportTreeData.h"

#include <QSharedPointer>
#include <QVector3D>

namespace TevkSupportManagerHelpers {

using Record = TevkSupportTreeData;

inline bool hasChild(const spTevkGroup& group, const QSharedPointer<TevkNode>& child)
{
    return group && child && group->getChildren().contains(child);
}

template <typename T> QSharedPointer<TevkNode> asNode(const QSharedPointer<T>& p)
{
    return p.template staticCast<TevkNode>();
}

inline QVector3D safeNormalized(const QVector3D& v)
{
    return v.normalized();
}

} // namespace TevkSupportManagerHelpers
