/*
 * Draws a fixed list of triangles whose vertices are uploaded once, at the first visible draw with
 * a program, and reused from then on.
 */
#include "TevkTriangleIndicator.h"

#include "TevkRenderInfo.h"

#include <QOpenGLShaderProgram>

TevkTriangleIndicator::TevkTriangleIndicator(const QVector<QVector3D>& vertices)
    : m_vertices(vertices), m_vertexBuffer(QOpenGLBuffer::VertexBuffer)
{
}

TevkTriangleIndicator::~TevkTriangleIndicator() = default;

void TevkTriangleIndicator::draw(TevkRenderInfo& renderInfo)
{
    QOpenGLShaderProgram* program = renderInfo.getProgram();
    if (!m_visible || !program || m_vertices.isEmpty())
        return;
    if (m_dirty) {
        // The GL functions have to be resolved before glDrawArrays() below. This branch runs once,
        // as the vertices stay the same after construction.
        initializeOpenGLFunctions();
        m_vertexBuffer.create();
        m_vertexBuffer.bind();
        m_vertexBuffer.allocate(m_vertices.constData(), int(m_vertices.size() * sizeof(QVector3D)));
        m_dirty = false;
    }
    m_vertexBuffer.bind();
    const int location = program->attributeLocation("a_position");
    if (location >= 0) {
        program->enableAttributeArray(location);
        program->setAttributeBuffer(location, GL_FLOAT, 0, 3, sizeof(QVector3D));
    }
    glDrawArrays(GL_TRIANGLES, 0, m_vertices.size());
    // Keeps a later draw with other attributes from reading this buffer through an array left
    // enabled.
    if (location >= 0)
        program->disableAttributeArray(location);
    m_vertexBuffer.release();
}
