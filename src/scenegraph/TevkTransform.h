#pragma once

#include "TevkGroup.h"

// A group whose children live in a coordinate frame of their own.
class TevkTransform : public TevkGroup
{
public:
    TevkTransform();
    TevkTransform(const TevkTransform& other);

    void accept(TevkNodeVistor& visitor) override;
    TevkBoundingBoxf computeBoundingBox(const QMatrix4x4& matrix) override;

    // Multiplies the node's local transform into matrix on the right.
    virtual void computeLocalToWorldMatrix(QMatrix4x4& matrix);
    virtual void computeWorldToLocalMatrix(QMatrix4x4& matrix);
};
