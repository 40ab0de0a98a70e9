/*
 * Makes a head node whose mesh is built to its exact length and radii, then turned and moved
 * between the two centres. The transform sets no scale, so after a change of radius or length the
 * caller must pass a newly built mesh to setData; calculateMatrix alone only turns and moves the
 * old one.
 */
#include "TevkSupportHead.h"

#include "TevkDirector.h"
#include "TevkSupportData.h"
#include "TevkSupportHeadBuilder.h"

#include <QQuaternion>

TevkSupportHead::TevkSupportHead() = default;

TevkSupportHead::TevkSupportHead(QVector3D startCenter, QVector3D endCenter, float startRadius, float endRadius)
    : startCenter(startCenter), endCenter(endCenter), startRadius(startRadius), endRadius(endRadius)
{
    TevkSupportHeadBuilder builder;
    builder.setUpCenter(startCenter);
    builder.setDownCenter(endCenter);
    builder.setUpRadius(startRadius);
    builder.setDownRadius(endRadius);
    // A fresh mesh for each head, because the builder fills the one it is given.
    builder.setSupportData(QSharedPointer<TevkSupportData>::create());
    TevkDirector director(&builder);
    // The head builder ignores the shape, so Plus merely fills the argument.
    data = director.StartMakeSupport(TevkSupportParam::Plus);
    replaceMesh({}, data);
    calculateMatrix();
}

TevkSupportHead::TevkSupportHead(const TevkSupportHead& other)
    : TevkSupportInstance(other), startCenter(other.startCenter), endCenter(other.endCenter),
      startRadius(other.startRadius), endRadius(other.endRadius), data(other.data)
{
}

void TevkSupportHead::accept(TevkNodeVistor& visitor)
{
    acceptAs(visitor, *this);
}

void TevkSupportHead::setData(const QSharedPointer<TevkSupportData>& mesh)
{
    replaceMesh(data, mesh);
    data = mesh;
    calculateMatrix();
}

void TevkSupportHead::calculateMatrix()
{
    const float length = startCenter.distanceToPoint(endCenter);
    setPosition((startCenter + endCenter) / 2.0f);
    // Only the directions count, so length does not stretch anything. Centres at Z 10 (start) and
    // Z 4 (end) give a position at Z 7 and no turn.
    setAttitude(QQuaternion::rotationTo(QVector3D(0.0f, 0.0f, length), startCenter - endCenter));
}
