#pragma once

#include "HalfEdge.h"
#include "TevkVisits.h"

#include <QMatrix4x4>
#include <QSharedPointer>
#include <QVector3D>
#include <QVector>
#include <vector>

class TevkModelData;
class TevkModelInstance;
class TevkPositionAttitudeTransfrom;
class TevkSupportData;
class TevkSupportInstance;

// Gives the slicer every mesh of the scene with its vertices already in plate coordinates, its
// half-edges, and whether it is drawn mirrored (its faces then turn the other way), split into
// model meshes and support meshes. Hidden supports are not visited below their part node.
class TevkCollectSliceInfoVisitor : public TevkNodeVistor,
                                    public TevkVisits<TevkModelInstance>,
                                    public TevkVisits<TevkSupportInstance>,
                                    public TevkVisits<TevkModelData>,
                                    public TevkVisits<TevkSupportData>
{
public:
    struct MeshSliceInfo
    {
        QSharedPointer<QVector<QVector3D>> worldVertices; // a new array, same order as the mesh's
        std::vector<HalfEdge>* halfEdges = nullptr;       // the mesh's own; not owned
        bool mirrored = false;                            // its placement's determinant is negative
    };
    struct SceneSliceInfo
    {
        QVector<MeshSliceInfo> modelMeshes;
        QVector<MeshSliceInfo> supportMeshes;
    };

    TevkCollectSliceInfoVisitor();

    // Empties both lists for a second run; the matrix stack stays.
    void reset() override;
    SceneSliceInfo getSliceInfo() const;

    using TevkNodeVistor::apply;
    void apply(TevkModelInstance& instance) override;
    void apply(TevkSupportInstance& instance) override;
    void apply(TevkModelData& model) override;
    void apply(TevkSupportData& data) override;

private:
    void enterPlacement(TevkPositionAttitudeTransfrom& node);
    // The mesh's entry under the current placement.
    MeshSliceInfo placedMesh(const QVector<QVector3D>* vertices, std::vector<HalfEdge>* halfEdges) const;
    static QSharedPointer<QVector<QVector3D>> mapVertices(const QVector<QVector3D>* vertices, const QMatrix4x4& matrix);

    QVector<MeshSliceInfo> m_modelMeshes;
    QVector<MeshSliceInfo> m_supportMeshes;
    QVector<QMatrix4x4> m_matrixStack;
};
