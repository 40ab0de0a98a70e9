/*
 * Draws an axis-aligned box as line segments. The corner setters only store points; build turns
 * them into vertices, and the next draw uploads those to the GPU, so a changed corner shows only
 * after another build. Because the upload waits for draw, build needs no OpenGL context.
 */
#include "TevkBox.h"

#include "TevkRenderInfo.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>

#include <limits>

namespace {
constexpr float kFloatMax = std::numeric_limits<float>::max();
}

// Starts inside out, with the minimum above the maximum, so the first point merged in by min and
// max becomes both corners.
TevkBox::TevkBox()
    : m_minPoint(kFloatMax, kFloatMax, kFloatMax), m_maxPoint(-kFloatMax, -kFloatMax, -kFloatMax),
      m_vertices(QSharedPointer<QVector<QVector3D>>::create()), m_vertexBuffer(QOpenGLBuffer::VertexBuffer)
{
}

TevkBox::~TevkBox() = default;

TevkBox* TevkBox::setMinPoint(const QVector3D& point)
{
    m_minPoint = point;
    return this;
}

TevkBox* TevkBox::setMaxPoint(const QVector3D& point)
{
    m_maxPoint = point;
    return this;
}

// Call it after both corners are set: the values are used as they stand, including the huge start
// values.
void TevkBox::build()
{
    const float x0 = m_minPoint.x(), y0 = m_minPoint.y(), z0 = m_minPoint.z();
    const float x1 = m_maxPoint.x(), y1 = m_maxPoint.y(), z1 = m_maxPoint.z();
    QVector<QVector3D>& v = *m_vertices;
    v.clear();
    // The closed outline of each face, so every edge appears twice.
    auto outline = [&v](const QVector3D& a, const QVector3D& b, const QVector3D& c, const QVector3D& e) {
        // Four edges as separate point pairs for GL_LINES: 8 points a face, 48 for the box.
        v << a << b << b << c << c << e << e << a;
    };
    outline({x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}); // y = y0
    outline({x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}); // z = z0
    outline({x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}); // x = x0
    outline({x1, y1, z1}, {x1, y1, z0}, {x0, y1, z0}, {x0, y1, z1}); // y = y1
    outline({x1, y1, z1}, {x1, y0, z1}, {x1, y0, z0}, {x1, y1, z0}); // x = x1
    outline({x1, y1, z1}, {x0, y1, z1}, {x0, y0, z1}, {x1, y0, z1}); // z = z1
    m_uploadNeeded = true;
}

// Leaves the GPU buffer as it is: draw returns early on an empty vertex list, and the next build
// requests a new upload.
void TevkBox::reset()
{
    m_minPoint = QVector3D(kFloatMax, kFloatMax, kFloatMax);
    m_maxPoint = QVector3D(-kFloatMax, -kFloatMax, -kFloatMax);
    m_vertices->clear();
}

void TevkBox::draw(TevkRenderInfo& renderInfo)
{
    QOpenGLShaderProgram* program = renderInfo.getProgram();
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (m_vertices->isEmpty() || !m_visible || !program || !context)
        return;
    if (m_uploadNeeded) {
        if (!m_vertexBuffer.isCreated())
            m_vertexBuffer.create();
        m_vertexBuffer.bind();
        // The size is in bytes: 48 points of three 4-byte floats make 576.
        m_vertexBuffer.allocate(m_vertices->constData(), int(m_vertices->size() * sizeof(QVector3D)));
        m_uploadNeeded = false;
    }
    m_vertexBuffer.bind();
    const int location = program->attributeLocation("a_position");
    if (location < 0)
        return;
    program->enableAttributeArray(location);
    program->setAttributeBuffer(location, GL_FLOAT, 0, 3, sizeof(QVector3D));
    context->functions()->glDrawArrays(GL_LINES, 0, m_vertices->size());
    program->disableAttributeArray(location);
    m_vertexBuffer.release();
}
