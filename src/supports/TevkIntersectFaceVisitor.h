#pragma once

#include "FacetTri.h"
#include "HalfEdge.h"
#include "TevkFaceHitVisitor.h"

#include <QMatrix4x4>
#include <QVector>
#include <vector>

class QImage;
class TevkModelData;

// Where does a ray first meet a model instance? The instance is drawn twice from a camera on
// the ray, once showing the faces turned away from it and once those turned towards it; a face
// turned away that is nearer than every face turned towards it means the ray starts inside.
class TevkIntersectFaceVisitor : public TevkFaceHitVisitor, public TevkVisits<TevkModelData>
{
public:
    TevkIntersectFaceVisitor() = default;

    using TevkFaceHitVisitor::apply;
    void apply(TevkModelInstance& node) override;
    void apply(TevkModelData& node) override; // keeps the mesh's arrays

    bool Intersection() const { return intersection; }
    bool getBInvalidPoint() const { return bInvalidPoint; }
    QVector3D getIntersectPoint() const { return intersectPoint; }
    // The hit triangle's own outward normal in world coordinates; (0, 0, 0) without a hit.
    QVector3D getIntersectFaceNormal() const { return intersectFaceNormal; }
    int intersectFaceIndex() const { return faceIndex; }

    // The best face of the sampled pixels (the one nearest to the eye along the ray) and the
    // sample's offset from the centre, in samples (7 pixels each); -1 when every sample is empty.
    long getFaceIndexByImage(const QImage& image, int& x, int& y);
    // Meets the line from point along dir with the face's plane and records the face as the hit.
    QVector3D validInternalPoint(long face, const QVector3D& point, const QVector3D& dir);
    // The face's corners in world coordinates; false for a face the mesh does not have.
    bool face3Point(long face, QVector3D& a, QVector3D& b, QVector3D& c) const;

private:
    bool meetFace(long face, const QVector3D& point, const QVector3D& dir, QVector3D& met) const;
    QVector3D faceNormal(long face) const;
    QVector3D samplePoint(const QMatrix4x4& view, int x, int y) const;
    float alongRay(const QVector3D& p) const { return QVector3D::dotProduct(p - eye, direction); }

    bool intersection = false;
    long faceIndex = -1;
    bool bInvalidPoint = false;
    QVector3D intersectPoint;
    QVector3D intersectFaceNormal;
    std::vector<FacetTri>* faceArray = nullptr;
    QVector<QVector3D>* normalArray = nullptr;
    std::vector<HalfEdge>* halfEdgeArray = nullptr;
    QVector<QVector3D>* vertexArray = nullptr;
    QMatrix4x4 modelMatrix;
};
