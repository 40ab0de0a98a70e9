#include "TevkTrackBall.h"

#include <QMatrix4x4>
#include <QOpenGLShaderProgram>
#include <QVector4D>
#include <QtMath>

namespace {
constexpr int kSegments = 100;
} // namespace

TevkTrackBall::TevkTrackBall() : m_vertexBuffer(QOpenGLBuffer::VertexBuffer)
{
    setWritesProgramUniforms(true); // draw() sets "color" per ring
}

TevkTrackBall::~TevkTrackBall() = default;

void TevkTrackBall::accept(TevkNodeVistor& visitor)
{
    acceptAs(visitor, *this);
}

TevkTrackBall* TevkTrackBall::setNumSegments(unsigned int segments)
{
    m_numSegments = segments;
    return this;
}

TevkTrackBall* TevkTrackBall::setRadius(float radius)
{
    m_radius = radius;
    return this;
}

void TevkTrackBall::build()
{
    const float r = m_radius;
    const float pi = float(M_PI);
    m_vertices.clear();

    // Sphere: one quad strip of latitude bands from the south pole up. The angles accumulate in
    // float steps, as the ring picture was tuned with them.
    const float latitudeStep = 0.03141593f;
    const float longitudeStep = 0.06283186f;
    QVector<QVector3D> previous(kSegments, QVector3D(0.0f, 0.0f, -r));
    float phi = -pi / 2.0f;
    for (int k = 1; k <= kSegments; ++k) {
        phi += latitudeStep;
        const float ringRadius = r * std::cos(phi);
        const float z = r * std::sin(phi);
        QVector<QVector3D> current(kSegments);
        float theta = 0.0f;
        for (int j = 0; j < kSegments; ++j) {
            current[j] = QVector3D(ringRadius * std::cos(theta), ringRadius * std::sin(theta), z);
            m_vertices.append(current[j]);
            m_vertices.append(previous[j]);
            theta += longitudeStep;
        }
        m_vertices.append(QVector3D(ringRadius, 0.0f, z));
        m_vertices.append(previous[0]);
        previous = current;
    }
    m_sphereEnd = m_vertices.size();

    // Z ring: a tube of radius 1 around a circle of radius R + 1.5, clear of the sphere by 0.5.
    const float delta = 2.0f * pi / kSegments;
    auto torusPoint = [r](float u, float w) {
        const float reach = r + 1.5f + std::cos(w);
        return QVector3D(reach * std::cos(u), reach * std::sin(u), -std::sin(w));
    };
    QVector<QVector3D> ring;
    ring.reserve(kSegments * (kSegments + 1) * 2);
    for (int i = 0; i < kSegments; ++i) {
        const float u = i * delta;
        for (int j = 0; j <= kSegments; ++j) {
            const float w = j * delta;
            ring.append(torusPoint(u + delta, w));
            ring.append(torusPoint(u, w));
        }
    }
    m_vertices += ring;
    m_zRingEnd = m_vertices.size();

    QMatrix4x4 aboutX;
    aboutX.rotate(90.0f, 1.0f, 0.0f, 0.0f);
    for (const QVector3D& v : qAsConst(ring))
        m_vertices.append(aboutX.map(v));
    m_yRingEnd = m_vertices.size();
    QMatrix4x4 aboutY;
    aboutY.rotate(90.0f, 0.0f, 1.0f, 0.0f);
    for (const QVector3D& v : qAsConst(ring))
        m_vertices.append(aboutY.map(v));
    m_xRingEnd = m_vertices.size();

    m_vertices << QVector3D(0, 0, -r) << QVector3D(0, 0, r);
    m_zAxisEnd = m_vertices.size();
    m_vertices << QVector3D(0, -r, 0) << QVector3D(0, r, 0);
    m_yAxisEnd = m_vertices.size();
    m_vertices << QVector3D(-r, 0, 0) << QVector3D(r, 0, 0);
    m_uploadNeeded = true;
}

void TevkTrackBall::drawForPicked(QOpenGLShaderProgram* program)
{
    if (!program || !isShown() || m_vertices.isEmpty())
        return;
    if (!m_glInitialized) {
        initializeOpenGLFunctions();
        m_glInitialized = true;
    }
    if (m_uploadNeeded) {
        if (!m_vertexBuffer.isCreated())
            m_vertexBuffer.create();
        m_vertexBuffer.bind();
        m_vertexBuffer.allocate(m_vertices.constData(), int(m_vertices.size() * sizeof(QVector3D)));
        m_uploadNeeded = false;
    } else {
        m_vertexBuffer.bind();
    }
    const int location = program->attributeLocation("a_position");
    if (location != -1) {
        program->enableAttributeArray(location);
        program->setAttributeBuffer(location, GL_FLOAT, 0, 3, int(sizeof(QVector3D)));
    }
    glEnable(GL_DEPTH_TEST);
    const struct
    {
        int first;
        int end;
        QVector4D color;
    } strips[] = {{0, m_sphereEnd, QVector4D(0, 0, 0, 1)},
                  {m_sphereEnd, m_zRingEnd, QVector4D(0, 0, 1, 1)},
                  {m_zRingEnd, m_yRingEnd, QVector4D(0, 1, 0, 1)},
                  {m_yRingEnd, m_xRingEnd, QVector4D(1, 0, 0, 1)}};
    for (const auto& strip : strips) {
        program->setUniformValue("color", strip.color);
        glDrawArrays(GL_QUAD_STRIP, strip.first, strip.end - strip.first);
    }
    glDisable(GL_DEPTH_TEST);
    m_vertexBuffer.release();
}
