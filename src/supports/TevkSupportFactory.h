#pragma once

#include "TevkSupportParam.h"

#include <QSharedPointer>
#include <QVector3D>
#include <QVector>

class TevkSupportBase;
class TevkSupportBody;
class TevkSupportFoot;
class TevkSupportHead;
class TevkSupportJoint;
class TevkTouchSupportInstance;

// The one mapping from a kind of support part to its node class: generation, the support
// manager, the project reader and the editor all build nodes through it. A returned node is
// complete (transform and mesh) but not yet linked: no record, instance or parent, index -1.
// Held by shared pointers of the concrete class, so there is no virtual destructor.
class TevkSupportFactory
{
public:
    virtual QSharedPointer<TevkTouchSupportInstance> createSupportTouchPointInstance(QVector3D center,
                                                                                     float radius) = 0;
    virtual QSharedPointer<TevkSupportJoint> createSupportJointInstance(QVector3D center, float radius) = 0;
    virtual QSharedPointer<TevkSupportHead> createSupportHeadInstance(QVector3D startCenter, QVector3D endCenter,
                                                                      float startRadius, float endRadius) = 0;
    virtual QSharedPointer<TevkSupportBody> createSupportBodyInstance(TevkSupportParam::SupportShape shape,
                                                                      QVector3D startPoint, QVector3D endPoint,
                                                                      float radius) = 0;
    virtual QSharedPointer<TevkSupportFoot> createSupportFootInstance(TevkSupportParam::SupportShape shape,
                                                                      QVector3D startPoint, QVector3D endPoint,
                                                                      float radius) = 0;
    virtual QSharedPointer<TevkSupportBase> createSupportBaseInstance(QVector<QVector3D> points, QVector3D center,
                                                                      TevkSupportParam::BaseStyle style,
                                                                      float thickness, float radius) = 0;
    // A bracing rod is an ordinary body of the start radius.
    virtual QSharedPointer<TevkSupportBody> createSupportConnectionInstance(TevkSupportParam::SupportShape shape,
                                                                            QVector3D startPoint, QVector3D endPoint,
                                                                            float startRadius, float endRadius) = 0;

protected:
    ~TevkSupportFactory() = default;
};
