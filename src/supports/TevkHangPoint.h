#pragma once

#include "Face.h"

#include <QList>
#include <QSharedPointer>
#include <QVector3D>
#include <QVector>

class TevkHangLine;

// A hanging vertex of the mesh with the crease edges that leave it.
class TevkHangPoint
{
public:
    explicit TevkHangPoint(QVector3D point) : m_point(point) {}

    QVector3D point() const { return m_point; }
    QList<QSharedPointer<TevkHangLine>> hangLines() const { return m_lines; }
    bool operator==(const TevkHangPoint& other) const;

    // Keeps the line only while it is a crease once it has its two faces.
    void addHangLineAndAttachFace(QSharedPointer<TevkHangLine> line, QSharedPointer<Face> face);
    static bool isEffective(const QVector<QSharedPointer<Face>>& faces);
    // The faces around the point face downwards on balance.
    bool isEffective() const;
    QVector<QVector3D> HangLinePointAndNearestPoint(float spacing, float angle) const;
    QVector<QVector3D> findHorizontalPoint() const;
    QVector3D pointNormal() const;

private:
    QVector<QSharedPointer<Face>> distinctFaces() const;

    QVector3D m_point;
    QList<QSharedPointer<TevkHangLine>> m_lines;
};
