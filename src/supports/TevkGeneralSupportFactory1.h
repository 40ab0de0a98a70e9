/*
 * Declares the concrete factory that turns positions, shapes and radii into support nodes. Callers
 * can work through the TevkSupportFactory interface and hold the results by shared pointer, so
 * another factory can take its place without changes to them. The class adds no data members of
 * its own.
 */
#pragma once

#include "TevkSupportFactory.h"

// The factory of the system: each operation constructs its node class with the same arguments.
class TevkGeneralSupportFactory1 : public TevkSupportFactory
{
public:
    QSharedPointer<TevkTouchSupportInstance> createSupportTouchPointInstance(QVector3D center, float radius) override;
    QSharedPointer<TevkSupportJoint> createSupportJointInstance(QVector3D center, float radius) override;
    // The head is the one part whose node receives a separate radius for each end.
    QSharedPointer<TevkSupportHead> createSupportHeadInstance(QVector3D startCenter, QVector3D endCenter,
                                                              float startRadius, float endRadius) override;
    QSharedPointer<TevkSupportBody> createSupportBodyInstance(TevkSupportParam::SupportShape shape,
                                                              QVector3D startPoint, QVector3D endPoint,
                                                              float radius) override;
    QSharedPointer<TevkSupportFoot> createSupportFootInstance(TevkSupportParam::SupportShape shape,
                                                              QVector3D startPoint, QVector3D endPoint,
                                                              float radius) override;
    QSharedPointer<TevkSupportBase> createSupportBaseInstance(QVector<QVector3D> points, QVector3D center,
                                                              TevkSupportParam::BaseStyle style, float thickness,
                                                              float radius) override;
    // Returns a body, so the type does not tell a connection from a body made by
    // createSupportBodyInstance(). endRadius belongs to the interface and has no effect here.
    QSharedPointer<TevkSupportBody> createSupportConnectionInstance(TevkSupportParam::SupportShape shape,
                                                                    QVector3D startPoint, QVector3D endPoint,
                                                                    float startRadius, float endRadius) override;
};
