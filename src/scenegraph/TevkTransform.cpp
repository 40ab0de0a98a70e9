/*
 * Supplies a transform group that acts as identity until a subclass overrides the matrix methods.
 */
#include "TevkTransform.h"

#include <QMatrix4x4>

TevkTransform::TevkTransform() = default;

TevkTransform::TevkTransform(const TevkTransform& other) : TevkGroup(other) {}

void TevkTransform::accept(TevkNodeVistor& visitor)
{
    acceptAs(visitor, *this);
}

TevkBoundingBoxf TevkTransform::computeBoundingBox(const QMatrix4x4& matrix)
{
    QMatrix4x4 local;
    computeLocalToWorldMatrix(local);
    // The local transform acts first: scale 2 under a translation of 10 takes x = 1 to 12.
    return TevkGroup::computeBoundingBox(matrix * local);
}

void TevkTransform::computeLocalToWorldMatrix(QMatrix4x4&) {}

void TevkTransform::computeWorldToLocalMatrix(QMatrix4x4&) {}
