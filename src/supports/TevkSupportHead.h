#pragma once

#include "TevkSupportInstance.h"

#include <QSharedPointer>
#include <QVector3D>

// The cone from the touch point down to the joint. Unlike the template parts it has a mesh of
// its own, made to size; a head whose geometry changes gets a new mesh through setData.
class TevkSupportHead : public TevkSupportInstance
{
public:
    using VisitBase = TevkSupportInstance; // visitors without an apply for this class see it as this

    TevkSupportHead(); // no mesh; for readers that fill the node themselves
    TevkSupportHead(QVector3D startCenter, QVector3D endCenter, float startRadius, float endRadius);
    TevkSupportHead(const TevkSupportHead& other);

    void accept(TevkNodeVistor& visitor) override;

    QVector3D getStartCenter() const { return startCenter; }
    void setStartCenter(const QVector3D& centre) { startCenter = centre; }
    QVector3D getEndCenter() const { return endCenter; }
    void setEndCenter(const QVector3D& centre) { endCenter = centre; }
    float getStartRadius() const { return startRadius; }
    void setStartRadius(float radius) { startRadius = radius; }
    float getEndRadius() const { return endRadius; }
    void setEndRadius(float radius) { endRadius = radius; }

    QSharedPointer<TevkSupportData> getData() const { return data; }
    // Swaps the mesh child and places the head from its stored centres.
    void setData(const QSharedPointer<TevkSupportData>& mesh);
    // Midpoint of the centres, +Z turned towards the start centre.
    void calculateMatrix();

private:
    QVector3D startCenter; // at the touch point
    QVector3D endCenter;   // at the joint
    float startRadius = 0.0f;
    float endRadius = 0.0f;
    QSharedPointer<TevkSupportData> data;
};
