#include "TevkNormalIndicator.h"

#include "TevkRenderInfo.h"

#include <QOpenGLShaderProgram>

TevkNormalIndicator::TevkNormalIndicator() : m_vertices(arrowVertices()), m_vertexBuffer(QOpenGLBuffer::VertexBuffer) {}

TevkNormalIndicator::~TevkNormalIndicator() = default;

QVector<QVector3D> TevkNormalIndicator::arrowVertices()
{
    const float s = 0.1f; // half the shaft width
    const float h = 0.7f; // shaft top, head base
    const float w = 0.2f; // half the head width
    return {
        // shaft bottom
        {s, s, 0},
        {s, -s, 0},
        {-s, -s, 0},
        {-s, -s, 0},
        {-s, s, 0},
        {s, s, 0},
        // side x = -s
        {-s, s, h},
        {-s, s, 0},
        {-s, -s, 0},
        {-s, -s, 0},
        {-s, -s, h},
        {-s, s, h},
        // side y = s
        {s, s, h},
        {s, s, 0},
        {-s, s, 0},
        {-s, s, 0},
        {-s, s, h},
        {s, s, h},
        // side x = s
        {s, s, 0},
        {s, s, h},
        {s, -s, h},
        {s, -s, h},
        {s, -s, 0},
        {s, s, 0},
        // side y = -s
        {s, -s, 0},
        {s, -s, h},
        {-s, -s, h},
        {-s, -s, h},
        {-s, -s, 0},
        {s, -s, 0},
        // shaft top
        {s, s, h},
        {-s, s, h},
        {-s, -s, h},
        {-s, -s, h},
        {s, -s, h},
        {s, s, h},
        // head
        {-w, w, h},
        {0, 0, 1},
        {w, w, h},
        {w, w, h},
        {0, 0, 1},
        {w, -w, h},
        {w, -w, h},
        {0, 0, 1},
        {-w, -w, h},
        {-w, -w, h},
        {0, 0, 1},
        {-w, w, h},
    };
}

void TevkNormalIndicator::draw(TevkRenderInfo& renderInfo)
{
    QOpenGLShaderProgram* program = renderInfo.getProgram();
    if (!m_visible || !program || m_vertices.isEmpty())
        return;
    if (m_dirty) {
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
    if (location >= 0)
        program->disableAttributeArray(location);
    m_vertexBuffer.release();
}
