#pragma once

#include "HalfEdge.h"
#include "TevkDrawable.h"
#include "TevkGLContextBinding.h"

#include <QOpenGLFunctions>
#include <QSharedPointer>
#include <QString>
#include <QVector3D>
#include <QVector4D>
#include <QVector>
#include <vector>

class PrimitiveFunctor;
class PrimitiveIndexFunctor;
class QOpenGLBuffer;

// The triangle mesh of one support part, built once in a local frame centred on the origin and
// placed by its node's transform. Besides welded positions and indices it carries one normal and
// one face-index colour per corner (the hit tests read triangle numbers back from the colour) and
// the half-edge topology. The arrays are shared, never copied: template meshes are one object for
// every node of a kind, so nothing may change a mesh it did not make. The GPU buffers are made by
// the first draw in a share group and never refreshed; a part that changes shape gets a new mesh.
class TevkSupportData : public TevkDrawable, protected QOpenGLFunctions
{
public:
    using VisitBase = TevkDrawable; // visitors without an apply for this class see it as this

    TevkSupportData();
    ~TevkSupportData() override;
    TevkSupportData(const TevkSupportData&) = delete;
    TevkSupportData& operator=(const TevkSupportData&) = delete;

    void accept(TevkNodeVistor& visitor) override;
    // Calls the visitor's apply for this class at once: no mask test, no node path.
    void accept(TevkNodeVistor* visitor);
    // Feed the triangles to a functor adapter; nothing without vertices and indices.
    void accept(PrimitiveFunctor& functor) const;
    void accept(PrimitiveIndexFunctor& functor) const;

    TevkBoundingBoxf computeBoundingBox(const QMatrix4x4& matrix) override;
    void draw(TevkRenderInfo& renderInfo) override;

    void setVertexArray(const QSharedPointer<QVector<QVector3D>>& vertices) { m_vertices = vertices; }
    QVector<QVector3D>* getVertexArray() const { return m_vertices.data(); }
    void setNormalArray(const QSharedPointer<QVector<QVector3D>>& normals) { m_normals = normals; }
    QVector<QVector3D>* getNormalArray() const { return m_normals.data(); }
    void setIndiceArray(const QSharedPointer<QVector<unsigned int>>& indices) { m_indices = indices; }
    QVector<unsigned int>* getIndexArray() const { return m_indices.data(); }
    void setColorArray(const QSharedPointer<QVector<QVector4D>>& colors) { m_colors = colors; }
    QVector<QVector4D>* getColorArray() const { return m_colors.data(); }
    void setHalfEdges(const QSharedPointer<std::vector<HalfEdge>>& halfEdges) { m_halfEdges = halfEdges; }
    std::vector<HalfEdge>* getHalfEdges() const { return m_halfEdges.data(); }

    bool hasMesh() const { return m_vertices && !m_vertices->isEmpty() && m_indices && !m_indices->isEmpty(); }
    const TevkBoundingBoxf& storedBoundingBox() const { return m_box; }
    bool buffersFormed() const { return m_buffersFormed; }

    // Widens the stored box by every vertex (it is not reset first).
    void genBoundBox();
    // Centres the mesh on the middle of its box.
    void correctVertexArray();

    // Loads a binary STL template; false, and data unchanged, when the file is short or broken.
    static bool initDataFromStl(TevkSupportData* data, const QString& path);
    // Weld, centre, pick colours, normals and half-edges, from the raw arrays set on data.
    static void finishMesh(TevkSupportData* data);
    static void formDrawBuffer(TevkSupportData* data);

private:
    QSharedPointer<QVector<QVector3D>> m_vertices;
    QSharedPointer<QVector<QVector3D>> m_normals;
    QSharedPointer<QVector<unsigned int>> m_indices;
    QSharedPointer<QVector<QVector4D>> m_colors;
    QSharedPointer<std::vector<HalfEdge>> m_halfEdges;
    QSharedPointer<QOpenGLBuffer> m_vertexBuffer;
    QSharedPointer<QOpenGLBuffer> m_indexBuffer;
    QSharedPointer<QOpenGLBuffer> m_normalBuffer;
    QSharedPointer<QOpenGLBuffer> m_colorBuffer;
    int m_vertexEntries = 0; // corners in each array buffer, as made
    int m_normalEntries = 0;
    int m_colorEntries = 0;
    TevkBoundingBoxf m_box;
    bool m_buffersFormed = false;
    TevkGLContextBinding m_context;
};
