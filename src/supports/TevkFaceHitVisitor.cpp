/*
 * Turns a line into the camera settings of the hit tests.
 */
#include "TevkFaceHitVisitor.h"

#include <cmath>

TevkFaceHitVisitor::TevkFaceHitVisitor() : TevkNodeVistor(TRAVERSE_ALL_CHILDREN) {}

void TevkFaceHitVisitor::setEyesAndDirectionAndLength(const QVector3D& eyePoint, const QVector3D& lineDirection,
                                                      float length, float offset)
{
    eye = eyePoint;
    direction = lineDirection.normalized();
    nearPlane = offset;
    farPlane = length + offset;
    // The window spans viewPort at the far plane: side 2 at distance 10 gives about 11.4 degrees.
    fieldOfView = float(2.0 * std::atan(0.5 * double(viewPort) / double(farPlane)) * 57.29577951308232);
}
