#pragma once

#include "Face.h"

#include <QSharedPointer>
#include <QVector3D>
#include <QVector>

class TevkHangPoint;

// An edge leaving a hanging vertex, with the faces on either side of it.
class TevkHangLine
{
public:
    TevkHangLine(QSharedPointer<TevkHangPoint> hangPoint, QVector3D anotherPoint);

    QSharedPointer<TevkHangPoint> hangPoint() const { return m_hangPoint; }
    QVector3D anotherPoint() const { return m_anotherPoint; }
    QVector<QSharedPointer<Face>> attachFaces() const { return m_faces; }
    void setAttachFaces(const QVector<QSharedPointer<Face>>& faces) { m_faces = faces; }
    void addAttachFace(QSharedPointer<Face> face) { m_faces.append(face); }

    // Lines with equal end points are the same line.
    bool operator==(const TevkHangLine& other) const { return m_anotherPoint == other.m_anotherPoint; }
    // A crease: exactly two faces whose normals differ.
    bool isEffective() const;
    static bool isEffective(const QVector<QVector3D>& normals);
    // Points every spacing mm along the line, for a line at least spacing long and leaning more
    // than angle (radians) away from +Z.
    QVector<QVector3D> supportPoints(float spacing, float angle) const;

private:
    QSharedPointer<TevkHangPoint> m_hangPoint;
    QVector<QSharedPointer<Face>> m_faces;
    QVector3D m_anotherPoint;
};
