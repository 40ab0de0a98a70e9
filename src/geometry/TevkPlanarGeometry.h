#pragma once

#include <QVector2D>
#include <QVector3D>

class TevkSegment;

// Small planar tests of the contour slicer on float vectors, each with its tolerance spelled out
// at the call.

bool IsZero(float value, float tolerance);
// Per axis, not Euclidean.
bool PointsShare(QVector2D a, QVector2D b, float tolerance);
// Negative exactly when query lies left of the line through point along direction; a query on
// the line or less than one unit of cross product to its right gives 0.
int PointLineCompare(QVector2D point, QVector2D direction, QVector2D query);
// Crossing of segment p1-p2 with segment p3-p4; touching end points count, parallel and collinear
// segments do not. out is written only when true.
bool SegmentIntersection(QVector2D& out, QVector2D p1, QVector2D p2, QVector2D p3, QVector2D p4);
// Some end point of s lies strictly closer than tolerance to some end point of t.
bool SegmentsAffiliated(const TevkSegment* s, const TevkSegment* t, float tolerance);
float Distance2D(QVector2D a, QVector2D b);
float Distance3D(QVector3D a, QVector3D b);
bool VectorComponentsEqual(const QVector3D& v);
float VectorMaxComponentLength(QVector3D v);
// The angle between two unit vectors in radians; a dot product beyond [-1, 1] is clamped.
float MinAngleBetweenVectors(QVector3D a, QVector3D b);
