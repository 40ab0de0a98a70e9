#pragma once

#include "HalfEdge.h"
#include "TevkDrawable.h"

#include <QOpenGLBuffer>
#include <QOpenGLFunctions>
#include <QSharedPointer>
#include <QVector3D>
#include <QVector4D>
#include <QVector>
#include <vector>

// The triangle mesh of one loaded model: a leaf of the scene under the model instances that place
// it. Every array sits behind a shared pointer so that several parts of the system can hold it.
class TevkModelData : public TevkDrawable, protected QOpenGLFunctions
{
public:
    TevkModelData();
    ~TevkModelData() override;

    // Tests the node mask only: a mesh is not put on the visitor's node path.
    void accept(TevkNodeVistor& visitor) override;
    TevkBoundingBoxf computeBoundingBox(const QMatrix4x4& matrix) override;
    void draw(TevkRenderInfo& renderInfo) override;

    void setVertexArray(const QSharedPointer<QVector<QVector3D>>& vertices) { m_vertices = vertices; }
    QVector<QVector3D>* getVertexArray() const { return m_vertices.data(); }
    void setNormalArray(const QSharedPointer<QVector<QVector3D>>& normals) { m_normals = normals; }
    QVector<QVector3D>* getNormalArray() const { return m_normals.data(); }
    void setColorArray(const QSharedPointer<QVector<QVector4D>>& colors) { m_colors = colors; }
    QVector<QVector4D>* getColorArray() const { return m_colors.data(); }
    void setIndiceArray(const QSharedPointer<QVector<unsigned int>>& indices) { m_indices = indices; }
    QVector<unsigned int>* getIndexArray() const { return m_indices.data(); }
    void setHalfEdgeArray(const QSharedPointer<std::vector<HalfEdge>>& halfEdges) { m_halfEdges = halfEdges; }
    std::vector<HalfEdge>* getHalfEdgeArray() const { return m_halfEdges.data(); }

private:
    QSharedPointer<QVector<QVector3D>> m_vertices;
    QSharedPointer<QVector<QVector3D>> m_normals;
    QSharedPointer<QVector<QVector4D>> m_colors;
    QSharedPointer<QVector<unsigned int>> m_indices;
    QSharedPointer<std::vector<HalfEdge>> m_halfEdges;

    QOpenGLBuffer m_positionBuffer; // de-indexed corner positions, three floats per corner
    QOpenGLBuffer m_normalBuffer;   // the normal array, three floats per corner
    QOpenGLBuffer m_colorBuffer;    // the colour array, four floats per corner
    bool m_buffersReady = false;
};
