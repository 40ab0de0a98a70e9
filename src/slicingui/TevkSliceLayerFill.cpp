/*
 * Keeps a layer's outlines in memory and paints them as one filled shape with an edge line.
 * setOutlines() only filters and measures, so it needs no OpenGL context; it marks the data dirty,
 * and the next draw() with a usable context uploads it. draw() then makes three passes from one
 * buffer: count, silhouette, fill. Their order matters, because the silhouette reads the counts
 * that the fill erases.
 */
#include "TevkSliceLayerFill.h"

#include "TevkRenderInfo.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions_2_1>
#include <QOpenGLShaderProgram>

#include <limits>

void TevkSliceOutlines::append(const QVector<QVector3D>& outline)
{
    // The start is taken before the points are added: with 4 points held, an outline of 3 gets
    // start 4 and count 3.
    starts.append(points.size());
    counts.append(outline.size());
    points += outline;
}

TevkSliceLayerFill::TevkSliceLayerFill() : m_buffer(QOpenGLBuffer::VertexBuffer)
{
    setWritesProgramUniforms(true); // draw() sets "color" and "isImage"
}

TevkSliceLayerFill::~TevkSliceLayerFill() = default;

void TevkSliceLayerFill::setOutlines(const TevkSliceOutlines& outlines)
{
    m_outlines = outlines;
    m_fanStarts.clear();
    m_fanCounts.clear();
    // The first accepted point replaces these infinities. If no outline is accepted they stay, but
    // draw() returns before it builds a rectangle from them.
    const float inf = std::numeric_limits<float>::infinity();
    m_low = QVector3D(inf, inf, outlines.heightMm);
    m_high = QVector3D(-inf, -inf, outlines.heightMm);
    const int pointCount = outlines.points.size();
    for (int i = 0; i < outlines.starts.size() && i < outlines.counts.size(); ++i) {
        const int start = outlines.starts[i], count = outlines.counts[i];
        // A list that names points it does not hold would make OpenGL read past the buffer.
        if (count < 3 || start < 0 || start > pointCount - count)
            continue;
        m_fanStarts.append(start);
        m_fanCounts.append(count);
        for (int k = start; k < start + count; ++k) {
            const QVector3D& p = outlines.points[k];
            m_low.setX(qMin(m_low.x(), p.x()));
            m_low.setY(qMin(m_low.y(), p.y()));
            m_high.setX(qMax(m_high.x(), p.x()));
            m_high.setY(qMax(m_high.y(), p.y()));
        }
    }
    m_dirty = true;
}

void TevkSliceLayerFill::draw(TevkRenderInfo& renderInfo)
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    QOpenGLShaderProgram* program = renderInfo.getProgram();
    if (!context || !program)
        return;
    auto* gl = context->versionFunctions<QOpenGLFunctions_2_1>();
    if (!gl)
        return;
    if (m_dirty) {
        if (m_buffer.isCreated())
            m_buffer.destroy();
        // Cleared before the empty check, so an empty layer is handled once; later draws stop at
        // the isCreated() test.
        m_dirty = false;
        if (m_fanStarts.isEmpty())
            return;
        // The outlines, then the rectangle over them.
        const QVector<QVector3D> cover{{m_low.x(), m_low.y(), m_low.z()},
                                       {m_high.x(), m_low.y(), m_low.z()},
                                       {m_high.x(), m_high.y(), m_low.z()},
                                       {m_low.x(), m_high.y(), m_low.z()}};
        // Points of skipped outlines are uploaded too, which keeps the starts valid as vertex
        // indices. Seven points take 84 bytes, and the rectangle follows as vertices 7 to 10.
        const int bytes = int(m_outlines.points.size() * sizeof(QVector3D));
        m_buffer.create();
        m_buffer.bind();
        m_buffer.allocate(bytes + int(cover.size() * sizeof(QVector3D)));
        m_buffer.write(0, m_outlines.points.constData(), bytes);
        m_buffer.write(bytes, cover.constData(), int(cover.size() * sizeof(QVector3D)));
        m_buffer.release();
    }
    if (!m_buffer.isCreated())
        return;
    const int position = program->attributeLocation("a_position");
    if (position < 0)
        return;
    m_buffer.bind();
    program->enableAttributeArray(position);
    program->setAttributeBuffer(position, GL_FLOAT, 0, 3, sizeof(QVector3D));
    const int texcoord = program->attributeLocation("a_texcoord");
    if (texcoord >= 0) {
        program->disableAttributeArray(texcoord);
        program->setAttributeValue(texcoord, QVector2D(0.0f, 0.0f));
    }
    program->setUniformValue("isImage", 0);

    const GLboolean stencilWasOn = gl->glIsEnabled(GL_STENCIL_TEST);
    const GLboolean cullWasOn = gl->glIsEnabled(GL_CULL_FACE);
    GLfloat lineWidth = 1.0f;
    gl->glGetFloatv(GL_LINE_WIDTH, &lineWidth);
    gl->glEnable(GL_STENCIL_TEST);
    gl->glDisable(GL_CULL_FACE);

    // The winding numbers: seen from below, every outline turns the other way and every count
    // changes sign, which leaves the non-zero rule as it was.
    gl->glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    // A fan over a concave outline also covers ground outside it, so its depth must not be
    // written.
    gl->glDepthMask(GL_FALSE);
    gl->glStencilMask(0xFF);
    gl->glStencilFunc(GL_ALWAYS, 0, 0xFF);
    // Wrapping makes the order of faces irrelevant: a back face first takes 0 to 255, and the
    // front face brings it back to 0. Clamping would leave 1.
    gl->glStencilOpSeparate(GL_FRONT, GL_KEEP, GL_KEEP, GL_INCR_WRAP);
    gl->glStencilOpSeparate(GL_BACK, GL_KEEP, GL_KEEP, GL_DECR_WRAP);
    gl->glMultiDrawArrays(GL_TRIANGLE_FAN, m_fanStarts.constData(), m_fanCounts.constData(), m_fanStarts.size());

    // The silhouette, outside the filled part only.
    gl->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl->glStencilFunc(GL_EQUAL, 0, 0xFF);
    gl->glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    if (m_lineWidth > 0.0f) {
        program->setUniformValue("color", m_lineColor);
        gl->glLineWidth(m_lineWidth);
        gl->glMultiDrawArrays(GL_LINE_LOOP, m_fanStarts.constData(), m_fanCounts.constData(), m_fanStarts.size());
    }

    // The fill, which also clears every count it passes over.
    gl->glDepthMask(GL_TRUE);
    program->setUniformValue("color", m_fillColor);
    gl->glStencilFunc(GL_NOTEQUAL, 0, 0xFF);
    // Zeroed even where the depth test fails, so no count remains behind nearer geometry.
    gl->glStencilOp(GL_KEEP, GL_ZERO, GL_ZERO);
    gl->glDrawArrays(GL_TRIANGLE_FAN, m_outlines.points.size(), 4);

    // These return to OpenGL's defaults, while line width, stencil test and culling return to the
    // values read earlier.
    gl->glStencilFunc(GL_ALWAYS, 0, 0xFF);
    gl->glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    gl->glLineWidth(lineWidth);
    if (!stencilWasOn)
        gl->glDisable(GL_STENCIL_TEST);
    if (cullWasOn)
        gl->glEnable(GL_CULL_FACE);
    program->disableAttributeArray(position);
    m_buffer.release();
}
