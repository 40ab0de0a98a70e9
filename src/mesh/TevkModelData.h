#pragma once

#include "FacetTri.h"
#include "HalfEdge.h"
#include "TevkBoundingBoxf.h"
#include "TevkDrawable.h"
#include "TevkGLContextBinding.h"

#include <QMultiMap>
#include <QOpenGLBuffer>
#include <QOpenGLFunctions>
#include <QSharedPointer>
#include <QString>
#include <QVector3D>
#include <QVector4D>
#include <QVector>
#include <atomic>
#include <vector>

class PrimitiveFunctor;
class PrimitiveIndexFunctor;

// The triangle mesh of one loaded model: a leaf of the scene under the model instances that place
// it. Every array sits behind a shared pointer so that several parts of the system can hold it;
// the record keeps only the current pointer of each.
//
// As the loading task leaves it: three indices per triangle and none degenerate; one normal,
// colour and half-edge per index entry, aligned with it; one face record per triangle; twins
// symmetric; and the overlap map holding every directed edge that more than one triangle claims.
class TevkModelData : public TevkDrawable, protected QOpenGLFunctions
{
public:
    using VisitBase = TevkDrawable; // visitors without an apply for this class see it as this

    using OverlapMap = QMultiMap<unsigned int, unsigned int>;

    TevkModelData();
    ~TevkModelData() override;

    // Tests the node mask only: a mesh is not put on the visitor's node path.
    void accept(TevkNodeVistor& visitor) override;
    // Feeds the triangles to a per-triangle pass: the vertex array, then every index as one list of
    // triangles. Nothing happens while either array is unset or empty.
    void accept(PrimitiveFunctor& functor) const;
    void accept(PrimitiveIndexFunctor& functor) const;

    // The box of every vertex mapped through matrix; the stored box is not used.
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
    // The same array as getHalfEdgeArray(): mirrored instances walk it under this name.
    std::vector<HalfEdge>* getMirrorHalfEdgeArray() const { return m_halfEdges.data(); }
    void setFaceArray(const QSharedPointer<std::vector<FacetTri>>& faces) { m_faces = faces; }
    std::vector<FacetTri>* getFaceArray() const { return m_faces.data(); }
    void setOverlapTriangle(const QSharedPointer<OverlapMap>& overlap) { m_overlap = overlap; }
    OverlapMap* getOverlapTriangle() const { return m_overlap.data(); }

    // Name of the file's length unit; the record never converts coordinates.
    void setValueUnit(const QString& unit) { m_valueUnit = unit; }
    QString getValueUnit() const { return m_valueUnit; }

    // The stored box: empty at construction, widened by genBoundBox, recentred with the mesh.
    const TevkBoundingBoxf& getBoundBox() const { return m_boundBox; }
    // Widens the stored box by every vertex; it is not reset first.
    void genBoundBox();
    // Moves the mesh so that its bounding box is centred on the origin (run once after loading;
    // the instance then places it).
    void correctVertexArray();
    // Rewrites the drawn positions from the current vertex and index arrays.
    void updateVertexSequence();
    // The index, normal or colour array was replaced or rewritten (a repair adds and removes
    // triangles): the next draw uploads all three buffers afresh. Any thread may call it; the
    // buffers themselves are touched only by the drawing thread.
    void markGeometryChanged() { m_geometryChanged.store(true, std::memory_order_release); }
    bool isGeometryChanged() const { return m_geometryChanged.load(std::memory_order_acquire); }

    // The drawn positions, three corners per triangle of the index array; a triangle naming a
    // vertex past the array is left out. Reads the arrays only.
    QVector<QVector3D> cornerPositions() const;

private:
    QSharedPointer<QVector<QVector3D>> m_vertices;
    QSharedPointer<QVector<QVector3D>> m_normals;
    QSharedPointer<QVector<QVector4D>> m_colors;
    QSharedPointer<QVector<unsigned int>> m_indices;
    QSharedPointer<std::vector<HalfEdge>> m_halfEdges;
    QSharedPointer<std::vector<FacetTri>> m_faces;
    QSharedPointer<OverlapMap> m_overlap;
    TevkBoundingBoxf m_boundBox;

    QOpenGLBuffer m_positionBuffer; // de-indexed corner positions, three floats per corner
    QOpenGLBuffer m_normalBuffer;   // the normal array, three floats per corner
    QOpenGLBuffer m_colorBuffer;    // the colour array, four floats per corner
    bool m_buffersReady = false;
    TevkGLContextBinding m_context;
    std::atomic_bool m_geometryChanged{false}; // set by markGeometryChanged, taken by draw
    int m_positionCount = 0;                   // corners in the position buffer
    int m_normalCount = 0;                     // entries in the normal buffer
    int m_colorCount = 0;                      // entries in the colour buffer
    QString m_valueUnit;
};
