/*
 * Keeps the face index, the matrix of the instance being walked and the points gathered so far.
 * The index is read during the walk, so it is set before an instance accepts the visitor, and the
 * points are read afterwards.
 */
#pragma once

#include "TevkVisits.h"

#include <QMatrix4x4>
#include <QVector3D>
#include <QVector>

class TevkModelData;
class TevkModelInstance;

// Collects the world corners of one face of the models it walks.
class TevkHangPointNearestPointVisitor : public TevkNodeVistor,
                                         public TevkVisits<TevkModelInstance>,
                                         public TevkVisits<TevkModelData>
{
public:
    TevkHangPointNearestPointVisitor() : TevkNodeVistor(TRAVERSE_ALL_CHILDREN) {}

    using TevkNodeVistor::apply;
    void apply(TevkModelInstance& instance) override;
    void apply(TevkModelData& data) override;

    void setFaceIndex(long index) { m_faceIndex = index; }
    QVector<QVector3D> getValidPoints() const { return m_validPoints; }
    QVector3D getFaceNormal() const { return m_faceNormal; }

private:
    // World coordinates; successive meshes append to the same list.
    QVector<QVector3D> m_validPoints;
    QVector3D m_faceNormal;
    QMatrix4x4 m_localToWorld;
    long m_faceIndex = 0;
    TevkModelInstance* m_instance = nullptr; // not owned
};
