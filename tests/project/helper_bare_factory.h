/*
 * Overrides the creation calls of TevkSupportFactory so that each returns a new
 * default-constructed part and ignores the points, shapes and sizes it is given. Code that works
 * through the base class gets these parts by virtual dispatch and needs no change. The class adds
 * no state of its own, so no call here depends on an earlier one.
 */
#pragma once

#include "TevkSupportBase.h"
#include "TevkSupportBody.h"
#include "TevkSupportFactory.h"
#include "TevkSupportFoot.h"
#include "TevkSupportHead.h"
#include "TevkSupportJoint.h"
#include "TevkTouchSupportInstance.h"

#include <QSharedPointer>

// Parts without meshes, for plates too large to give every part its mesh in a test, and where
// what building the meshes costs is to be left out of a measurement.
class BareFactory : public TevkSupportFactory
{
public:
    // The parameters are unnamed because they are dropped: the part knows nothing of the position
    // asked for, so a test can't check geometry through it.
    QSharedPointer<TevkTouchSupportInstance> createSupportTouchPointInstance(QVector3D, float) override
    {
        return QSharedPointer<TevkTouchSupportInstance>::create();
    }
    QSharedPointer<TevkSupportJoint> createSupportJointInstance(QVector3D, float) override
    {
        return QSharedPointer<TevkSupportJoint>::create();
    }
    QSharedPointer<TevkSupportHead> createSupportHeadInstance(QVector3D, QVector3D, float, float) override
    {
        return QSharedPointer<TevkSupportHead>::create();
    }
    QSharedPointer<TevkSupportBody> createSupportBodyInstance(TevkSupportParam::SupportShape, QVector3D, QVector3D,
                                                              float) override
    {
        return QSharedPointer<TevkSupportBody>::create();
    }
    QSharedPointer<TevkSupportFoot> createSupportFootInstance(TevkSupportParam::SupportShape, QVector3D, QVector3D,
                                                              float) override
    {
        return QSharedPointer<TevkSupportFoot>::create();
    }
    // The points are never read, so an empty list gives a base just as a full one does.
    QSharedPointer<TevkSupportBase> createSupportBaseInstance(QVector<QVector3D>, QVector3D,
                                                              TevkSupportParam::BaseStyle, float, float) override
    {
        return QSharedPointer<TevkSupportBase>::create();
    }
    // A connection is a TevkSupportBody too, so its type alone does not tell it from a body.
    QSharedPointer<TevkSupportBody> createSupportConnectionInstance(TevkSupportParam::SupportShape, QVector3D,
                                                                    QVector3D, float, float) override
    {
        return QSharedPointer<TevkSupportBody>::create();
    }
};
