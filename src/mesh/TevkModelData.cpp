#include "TevkModelData.h"

#include "TevkRenderInfo.h"

#include <QMatrix4x4>
#include <QOpenGLShaderProgram>

TevkModelData::TevkModelData()
    : m_positionBuffer(QOpenGLBuffer::VertexBuffer), m_normalBuffer(QOpenGLBuffer::VertexBuffer),
      m_colorBuffer(QOpenGLBuffer::VertexBuffer)
{
}

// The buffer objects release their GL names themselves when a context is current.
TevkModelData::~TevkModelData() = default;

void TevkModelData::accept(TevkNodeVistor& visitor)
{
    if ((visitor.getTraversalMask() & m_nodeMask) == 0)
        return;
    visitor.apply(*this);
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

void TevkModelData::draw(TevkRenderInfo& renderInfo)
{
    QOpenGLShaderProgram* program = renderInfo.getProgram();
    if (!program || !m_vertices || !m_indices)
        return;
    if (!m_buffersReady) {
        initializeOpenGLFunctions();
        QVector<QVector3D> corners;
        corners.reserve(m_indices->size());
        for (unsigned int index : qAsConst(*m_indices))
            corners.append(m_vertices->value(int(index)));
        m_positionBuffer.create();
        m_positionBuffer.bind();
        m_positionBuffer.allocate(corners.constData(), int(corners.size() * sizeof(QVector3D)));
        m_normalBuffer.create();
        m_normalBuffer.setUsagePattern(QOpenGLBuffer::DynamicDraw);
        m_normalBuffer.bind();
        if (m_normals)
            m_normalBuffer.allocate(m_normals->constData(), int(m_normals->size() * sizeof(QVector3D)));
        m_colorBuffer.create();
        m_colorBuffer.bind();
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
    } attributes[] = {{"a_position", &m_positionBuffer, 3}, {"a_normal", &m_normalBuffer, 3},
                      {"a_color", &m_colorBuffer, 4}};
    for (const auto& attribute : attributes) {
        const int location = program->attributeLocation(attribute.name);
        if (location == -1)
            continue;
        attribute.buffer->bind();
        program->enableAttributeArray(location);
        program->setAttributeBuffer(location, GL_FLOAT, 0, attribute.tupleSize,
                                    attribute.tupleSize * int(sizeof(float)));
        attribute.buffer->release();
    }
    glDrawArrays(GL_TRIANGLES, 0, m_indices->size());
}
