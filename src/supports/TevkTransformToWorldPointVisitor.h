/*
 * Collects a model's vertices in world space together with a pointer to its faces. Visiting the
 * instance stores its matrix, and the mesh reached from it is then mapped through that matrix, so
 * the results are read after the walk.
 */
#pragma once

#include "TevkVisits.h"

#include <QMatrix4x4>
#include <QVector3D>
#include <QVector>

#include <vector>

class TevkModelData;
class TevkModelInstance;
struct FacetTri;

// The vertices of a model instance's mesh in world coordinates, in vertex order.
class TevkTransformToWorldPointVisitor : public TevkNodeVistor,
                                         public TevkVisits<TevkModelInstance>,
                                         public TevkVisits<TevkModelData>
{
public:
    TevkTransformToWorldPointVisitor() : TevkNodeVistor(TRAVERSE_ALL_CHILDREN) {}

    using TevkNodeVistor::apply;
    void apply(TevkModelInstance& node) override;
    void apply(TevkModelData& node) override;

    QVector<QVector3D> getWorldPoints() const { return worldPoints; }
    // Borrowed from the mesh, not a copy, so it must not outlive the mesh's own array.
    std::vector<FacetTri>* getFaceArray() const { return faceArray; }
    void setFaceArray(std::vector<FacetTri>* faces) { faceArray = faces; }

private:
    QMatrix4x4 localToWorld;
    // Grows with each mesh visited and is never cleared.
    QVector<QVector3D> worldPoints;
    TevkModelInstance* instance = nullptr;      // not owned
    std::vector<FacetTri>* faceArray = nullptr; // not owned
};
