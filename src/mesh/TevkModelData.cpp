#include "TevkModelData.h"

#include "PrimitiveFunctor.h"
#include "PrimitiveIndexFunctor.h"
#include "TevkRenderInfo.h"

#include <QMatrix4x4>
#include <QOpenGLShaderProgram>
#include <algorithm>
#include <cstring>

TevkModelData::TevkModelData()
    : m_positionBuffer(QOpenGLBuffer::VertexBuffer), m_normalBuffer(QOpenGLBuffer::VertexBuffer),
      m_colorBuffer(QOpenGLBuffer::VertexBuffer)
{
}

// The buffer objects release their GL names themselves (through the context's shared resource
// guard), also when the record goes away on another thread than the one that drew it.
TevkModelData::~TevkModelData() = default;

void TevkModelData::accept(TevkNodeVistor& visitor)
{
    if ((visitor.getTraversalMask() & m_nodeMask) == 0)
        return;
    tevkApplyAs(visitor, *this);
}

void TevkModelData::accept(PrimitiveFunctor& functor) const
{
    if (!m_vertices || !m_indices || m_vertices->isEmpty() || m_indices->isEmpty())
        return;
    functor.setVertexArray(m_vertices->size(), m_vertices->constData());
    functor.drawElements(GL_TRIANGLES, m_indices->size(), m_indices->constData());
}

void TevkModelData::accept(PrimitiveIndexFunctor& functor) const
{
    if (!m_vertices || !m_indices || m_vertices->isEmpty() || m_indices->isEmpty())
        return;
    functor.setVertexArray(m_vertices->size(), m_vertices->constData());
    functor.drawElements(GL_TRIANGLES, m_indices->size(), m_indices->constData());
}

TevkBoundingBoxf TevkModelData::computeBoundingBox(const QMatrix4x4& matrix)
{
    TevkBoundingBoxf box;
    if (!m_vertices)
        return box;
    for (const QVector3D& v : qAsConst(*m_vertices))
        box.expandBy(matrix.map(v));
    return box;
}

void TevkModelData::genBoundBox()
{
    if (!m_vertices)
        return;
    for (const QVector3D& v : qAsConst(*m_vertices))
        m_boundBox.expandBy(v);
}

void TevkModelData::correctVertexArray()
{
    if (!m_vertices || m_vertices->isEmpty())
        return;
    genBoundBox();
    const QVector3D centre = m_boundBox.center();
    for (QVector3D& v : *m_vertices)
        v -= centre;
    m_boundBox = TevkBoundingBoxf(m_boundBox.minimum() - centre, m_boundBox.maximum() - centre);
}

// The de-indexing of CollectVertexesFunctor as a plain loop: this file is built into the scene
// graph library, which must not depend on the progress handler the functor templates report to.
QVector<QVector3D> TevkModelData::cornerPositions() const
{
    QVector<QVector3D> corners;
    if (!m_vertices || !m_indices || m_vertices->isEmpty())
        return corners;
    const int count = m_indices->size() - m_indices->size() % 3;
    corners.reserve(count);
    const unsigned int vertexCount = unsigned(m_vertices->size());
    const QVector3D* vertices = m_vertices->constData();
    const unsigned int* indices = m_indices->constData();
    for (int k = 0; k < count; k += 3) {
        // A triangle with an index past the vertex array names no position and is left out.
        if (indices[k] >= vertexCount || indices[k + 1] >= vertexCount || indices[k + 2] >= vertexCount)
            continue;
        corners.append(vertices[indices[k]]);
        corners.append(vertices[indices[k + 1]]);
        corners.append(vertices[indices[k + 2]]);
    }
    return corners;
}

void TevkModelData::draw(TevkRenderInfo& renderInfo)
{
    QOpenGLShaderProgram* program = renderInfo.getProgram();
    if (!program || !m_indices)
        return;
    if (m_geometryChanged.exchange(false, std::memory_order_acq_rel))
        m_buffersReady = false; // create() keeps the buffers, allocate() gives them their new sizes
    switch (m_context.follow()) {
    case TevkGLContextBinding::NewBuffers:
        // Buffers of another share group name nothing here; dropping the handles frees them in
        // their own group (or nowhere, when it is gone).
        m_positionBuffer = QOpenGLBuffer(QOpenGLBuffer::VertexBuffer);
        m_normalBuffer = QOpenGLBuffer(QOpenGLBuffer::VertexBuffer);
        m_colorBuffer = QOpenGLBuffer(QOpenGLBuffer::VertexBuffer);
        m_buffersReady = false;
        break;
    case TevkGLContextBinding::NewFunctions:
        initializeOpenGLFunctions();
        break;
    case TevkGLContextBinding::SameContext:
        break;
    }
    if (!m_buffersReady) {
        initializeOpenGLFunctions();
        const QVector<QVector3D> corners = cornerPositions();
        m_positionCount = corners.size();
        m_positionBuffer.create();
        m_positionBuffer.bind();
        m_positionBuffer.allocate(corners.constData(), int(corners.size() * sizeof(QVector3D)));
        m_normalBuffer.create();
        m_normalBuffer.setUsagePattern(QOpenGLBuffer::DynamicDraw);
        m_normalBuffer.bind();
        m_normalCount = m_normals ? m_normals->size() : 0;
        if (m_normals)
            m_normalBuffer.allocate(m_normals->constData(), int(m_normals->size() * sizeof(QVector3D)));
        m_colorBuffer.create();
        m_colorBuffer.bind();
        m_colorCount = m_colors ? m_colors->size() : 0;
        if (m_colors)
            m_colorBuffer.allocate(m_colors->constData(), int(m_colors->size() * sizeof(QVector4D)));
        m_colorBuffer.release();
        m_buffersReady = true;
    }

    const struct
    {
        const char* name;
        QOpenGLBuffer* buffer;
        int tupleSize;
        int entries;
    } attributes[] = {{"a_position", &m_positionBuffer, 3, m_positionCount},
                      {"a_normal", &m_normalBuffer, 3, m_normalCount},
                      {"a_color", &m_colorBuffer, 4, m_colorCount}};
    // Never draw more corners than an enabled attribute's buffer holds: reading past a buffer's
    // end is undefined in OpenGL.
    int count = m_indices->size();
    for (const auto& attribute : attributes) {
        const int location = program->attributeLocation(attribute.name);
        if (location == -1)
            continue;
        count = std::min(count, attribute.entries);
        attribute.buffer->bind();
        program->enableAttributeArray(location);
        program->setAttributeBuffer(location, GL_FLOAT, 0, attribute.tupleSize,
                                    attribute.tupleSize * int(sizeof(float)));
        if (attribute.buffer == &m_colorBuffer)
            attribute.buffer->release();
    }
    count -= count % 3;
    if (count > 0)
        glDrawArrays(GL_TRIANGLES, 0, count);
}

void TevkModelData::updateVertexSequence()
{
    if (!m_buffersReady)
        return; // the first draw builds the positions from the current arrays anyway
    const QVector<QVector3D> corners = cornerPositions();
    m_positionBuffer.bind();
    // The buffer keeps the size of its first fill: copy no more than fits.
    const int bytes = std::min(int(corners.size() * sizeof(QVector3D)), m_positionBuffer.size());
    if (void* mapped = m_positionBuffer.map(QOpenGLBuffer::ReadWrite)) {
        if (bytes > 0)
            std::memcpy(mapped, corners.constData(), size_t(bytes));
        m_positionBuffer.unmap();
    }
    m_positionBuffer.release();
}
