/*
 * Makes the nodes of a support, one method per part, each passing its arguments on to a
 * constructor. The methods read and change no state of the factory, so they can be called in any
 * order, and each call gives a new node first owned by the returned pointer. Linking the parts
 * together is left to the caller.
 */
#include "TevkGeneralSupportFactory1.h"

#include "TevkSupportBase.h"
#include "TevkSupportBody.h"
#include "TevkSupportFoot.h"
#include "TevkSupportHead.h"
#include "TevkSupportJoint.h"
#include "TevkTouchSupportInstance.h"

QSharedPointer<TevkTouchSupportInstance> TevkGeneralSupportFactory1::createSupportTouchPointInstance(QVector3D center,
                                                                                                     float radius)
{
    return QSharedPointer<TevkTouchSupportInstance>(new TevkTouchSupportInstance(center, radius));
}

QSharedPointer<TevkSupportJoint> TevkGeneralSupportFactory1::createSupportJointInstance(QVector3D center, float radius)
{
    return QSharedPointer<TevkSupportJoint>(new TevkSupportJoint(center, radius));
}

QSharedPointer<TevkSupportHead> TevkGeneralSupportFactory1::createSupportHeadInstance(QVector3D startCenter,
                                                                                      QVector3D endCenter,
                                                                                      float startRadius,
                                                                                      float endRadius)
{
    // Centres and radii both go start first; swapping one pair alone would give each end the
    // other's radius.
    return QSharedPointer<TevkSupportHead>(new TevkSupportHead(startCenter, endCenter, startRadius, endRadius));
}

QSharedPointer<TevkSupportBody>
TevkGeneralSupportFactory1::createSupportBodyInstance(TevkSupportParam::SupportShape shape, QVector3D startPoint,
                                                      QVector3D endPoint, float radius)
{
    // One radius serves the whole body, where a head takes one for each end.
    return QSharedPointer<TevkSupportBody>(new TevkSupportBody(shape, startPoint, endPoint, radius));
}

QSharedPointer<TevkSupportFoot>
TevkGeneralSupportFactory1::createSupportFootInstance(TevkSupportParam::SupportShape shape, QVector3D startPoint,
                                                      QVector3D endPoint, float radius)
{
    return QSharedPointer<TevkSupportFoot>(new TevkSupportFoot(shape, startPoint, endPoint, radius));
}

QSharedPointer<TevkSupportBase> TevkGeneralSupportFactory1::createSupportBaseInstance(QVector<QVector3D> points,
                                                                                      QVector3D center,
                                                                                      TevkSupportParam::BaseStyle style,
                                                                                      float thickness, float radius)
{
    // The points go in as given; an empty list is not turned away here.
    return QSharedPointer<TevkSupportBase>(new TevkSupportBase(points, center, style, thickness, radius));
}

QSharedPointer<TevkSupportBody>
TevkGeneralSupportFactory1::createSupportConnectionInstance(TevkSupportParam::SupportShape shape, QVector3D startPoint,
                                                            QVector3D endPoint, float startRadius, float)
{
    // A connection is an ordinary body, not a class of its own. Only the start radius reaches it:
    // radii of 0.5 and 0.3 give a body of 0.5.
    return QSharedPointer<TevkSupportBody>(new TevkSupportBody(shape, startPoint, endPoint, startRadius));
}
