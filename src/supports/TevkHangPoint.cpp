/*
 * Gathers the edges around a vertex, judges from their faces whether it hangs, and offers points
 * for support. Faces arrive one at a time through addHangLineAndAttachFace(), which merges equal
 * edges and drops flat ones. The queries read only the edges that remain, so they belong after the
 * last face is added.
 */
#include "TevkHangPoint.h"

#include "TevkHangLine.h"

#include <cmath>

bool TevkHangPoint::operator==(const TevkHangPoint& other) const
{
    const QVector3D d = m_point - other.m_point;
    return std::abs(d.x()) <= 1e-6f && std::abs(d.y()) <= 1e-6f && std::abs(d.z()) <= 1e-6f;
}

void TevkHangPoint::addHangLineAndAttachFace(QSharedPointer<TevkHangLine> line, QSharedPointer<Face> face)
{
    if (!line)
        return;
    QSharedPointer<TevkHangLine> held;
    for (const QSharedPointer<TevkHangLine>& existing : qAsConst(m_lines))
        if (*existing == *line) {
            held = existing;
            break;
        }
    if (!held) {
        held = line;
        m_lines.append(line);
    }
    held->addAttachFace(face);
    // The test waits for the second face, because a line with one face never counts as a crease.
    // Two equal normals mean a flat edge, which is dropped.
    if (held->attachFaces().size() == 2 && !held->isEffective())
        m_lines.removeOne(held);
}

bool TevkHangPoint::isEffective(const QVector<QSharedPointer<Face>>& faces)
{
    for (const QSharedPointer<Face>& face : faces)
        if (face && face->normal.z() < 0.0f)
            return true;
    return false;
}

// Neighbouring edges share a face, so each face is taken once, told apart by pointer.
QVector<QSharedPointer<Face>> TevkHangPoint::distinctFaces() const
{
    QVector<QSharedPointer<Face>> faces;
    for (const QSharedPointer<TevkHangLine>& line : m_lines)
        for (const QSharedPointer<Face>& face : line->attachFaces())
            if (face && !faces.contains(face))
                faces.append(face);
    return faces;
}

bool TevkHangPoint::isEffective() const
{
    // Unit normals make each face weigh the same: z of -0.8 and 0.3 sum to -0.5, which hangs. No
    // faces give 0 and so false.
    float sum = 0.0f;
    for (const QSharedPointer<Face>& face : distinctFaces())
        sum += face->normal.normalized().z();
    return sum < 0.0f;
}

QVector<QVector3D> TevkHangPoint::HangLinePointAndNearestPoint(float spacing, float angle) const
{
    QVector<QVector3D> points;
    for (const QSharedPointer<TevkHangLine>& line : m_lines)
        points += line->supportPoints(spacing, angle);
    return points;
}

QVector<QVector3D> TevkHangPoint::findHorizontalPoint() const
{
    QVector<QVector3D> points;
    for (const QSharedPointer<TevkHangLine>& line : m_lines)
        if (std::abs(line->anotherPoint().z() - m_point.z()) < 1e-6f)
            points.append(line->anotherPoint());
    return points;
}

QVector3D TevkHangPoint::pointNormal() const
{
    QVector3D sum;
    QVector<QVector3D> seen;
    for (const QSharedPointer<Face>& face : distinctFaces()) {
        // Triangles of one flat side share a normal and count once, so its subdivision does not
        // tilt the sum.
        if (seen.contains(face->normal))
            continue;
        seen.append(face->normal);
        sum += face->normal;
    }
    return sum;
}
