/*
 * Turns two window corners into a screen-fixed quad and draws it. The setters only store their
 * values, so build() must run after them to work out the four vertices and mark them for upload.
 * draw() creates the GL buffer on its first real use, when a context is current, and afterwards
 * rewrites it only if a build has happened since.
 */
#include "TevkDragRect.h"

#include "TevkRenderInfo.h"

#include <QOpenGLShaderProgram>

namespace {
constexpr int kQuadCorners = 4;
} // namespace

TevkDragRect::TevkDragRect() : m_vertexBuffer(QOpenGLBuffer::VertexBuffer) {}

TevkDragRect::~TevkDragRect() = default;

TevkDragRect* TevkDragRect::setMouseStartPoint(const QPoint& point)
{
    m_mouseStart = point;
    return this;
}

TevkDragRect* TevkDragRect::setMouseEndPoint(const QPoint& point)
{
    m_mouseEnd = point;
    return this;
}

TevkDragRect* TevkDragRect::setProjectMatrix(const QMatrix4x4& projection)
{
    m_projection = projection;
    return this;
}

TevkDragRect* TevkDragRect::setWindowRect(const QRect& rect)
{
    m_windowRect = rect;
    return this;
}

void TevkDragRect::build()
{
    m_vertices.clear();
    // With an identity model-view, unproject undoes only the projection and viewport, which leaves
    // the corners in eye space.
    const QMatrix4x4 identity;
    // Corners go round the rectangle, as GL_QUADS needs: (10, 20) to (50, 60) gives (10, 20), (50,
    // 20), (50, 60), (10, 60).
    const QVector<QPoint> corners = {m_mouseStart, QPoint(m_mouseEnd.x(), m_mouseStart.y()), m_mouseEnd,
                                     QPoint(m_mouseStart.x(), m_mouseEnd.y())};
    for (const QPoint& corner : corners)
        m_vertices.append(QVector3D(corner.x(), corner.y(), 0.0f).unproject(identity, m_projection, m_windowRect));
    m_uploadNeeded = true;
}

void TevkDragRect::draw(TevkRenderInfo& renderInfo)
{
    QOpenGLShaderProgram* program = renderInfo.getProgram();
    // Before the first build the list is empty, so nothing is drawn.
    if (!m_visible || !program || m_vertices.size() != kQuadCorners)
        return;
    if (!m_bufferCreated) {
        initializeOpenGLFunctions();
        // Rewritten in place on every move of the drag, never re-created.
        m_vertexBuffer.setUsagePattern(QOpenGLBuffer::DynamicDraw);
        m_vertexBuffer.create();
        m_vertexBuffer.bind();
        m_vertexBuffer.allocate(kQuadCorners * int(sizeof(QVector3D)));
        m_bufferCreated = true;
    }
    m_vertexBuffer.bind();
    if (m_uploadNeeded) {
        m_vertexBuffer.write(0, m_vertices.constData(), kQuadCorners * int(sizeof(QVector3D)));
        m_uploadNeeded = false;
    }
    const int location = program->attributeLocation("a_position");
    if (location != -1) {
        program->enableAttributeArray(location);
        program->setAttributeBuffer(location, GL_FLOAT, 0, 3, int(sizeof(QVector3D)));
    }
    glDrawArrays(GL_QUADS, 0, kQuadCorners);
    m_vertexBuffer.release();
}
