#pragma once

#include "TevkSphere.h"

class QMatrix4x4;
#include <QVector3D>
#include <QVector4D>

// Line, plane, sphere and triangle tests shared by the interactive tools. Lines run through two
// points and are unbounded; a plane (a, b, c, w) holds the points with a x + b y + c z + w = 0.
class TevkGeometryUtils
{
public:
    // False, leaving out unchanged, when the line is parallel to the plane.
    static bool getPlaneLineIntersection(const QVector4D& plane, const QVector3D& p0, const QVector3D& p1,
                                         QVector3D& out);
    static bool getPlaneLineIntersection(const QVector3D& a, const QVector3D& b, const QVector3D& c,
                                         const QVector3D& p0, const QVector3D& p1, QVector3D& out, bool inside);
    static bool getPlaneLineIntersection(const QVector3D& point, const QVector3D& normal, const QVector3D& p0,
                                         const QVector3D& p1, QVector3D& out);

    static bool isPointinTriangle(const QVector3D& a, const QVector3D& b, const QVector3D& c, const QVector3D& p);
    static bool isPointinTriangle1(const QVector3D& a, const QVector3D& b, const QVector3D& c, const QVector3D& p);
    static bool isSameSide(const QVector3D& a, const QVector3D& b, const QVector3D& p, const QVector3D& q);

    // True when the matrix's linear part has a negative determinant: it mirrors what it maps, so
    // the triangles it maps turn their faces the other way (an odd number of mirrored axes, a
    // negative scale factor). The one mirror rule of drawing, picking, slicing and export.
    static bool isMirroring(const QMatrix4x4& matrix);

    static bool getSphereLineIntersection(const TevkSphere& sphere, const QVector3D& p0, const QVector3D& p1,
                                          QVector3D& nearHit, QVector3D& farHit);
};
