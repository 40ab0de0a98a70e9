#pragma once

#include "HalfEdge.h"
#include "TevkDrawable.h"

#include <QOpenGLFunctions>
#include <QSharedPointer>
#include <QVector3D>
#include <QVector4D>
#include <QVector>
#include <vector>

// The mesh of one support part.
class TevkSupportData : public TevkDrawable, protected QOpenGLFunctions
{
public:
    using VisitBase = TevkDrawable; // visitors without an apply for this class see it as this

    TevkSupportData();
    ~TevkSupportData() override;

    void accept(TevkNodeVistor& visitor) override;
    TevkBoundingBoxf computeBoundingBox(const QMatrix4x4& matrix) override;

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

private:
    QSharedPointer<QVector<QVector3D>> m_vertices;
    QSharedPointer<QVector<QVector3D>> m_normals;
    QSharedPointer<QVector<unsigned int>> m_indices;
    QSharedPointer<QVector<QVector4D>> m_colors;
    QSharedPointer<std::vector<HalfEdge>> m_halfEdges;
};
