#include "TevkHemispheroidIndicator.h"

#include "TevkNormalIndicator.h"
#include "TevkRenderInfo.h"

#include <QDebug>
#include <QFile>
#include <QOpenGLShaderProgram>
#include <QtEndian>

namespace {
constexpr qint64 kHeaderBytes = 80;
constexpr qint64 kTriangleBytes = 50; // normal, three corners, attribute field

float floatAt(const char* bytes)
{
    return qFromLittleEndian<float>(reinterpret_cast<const uchar*>(bytes));
}
} // namespace

TevkHemispheroidIndicator::TevkHemispheroidIndicator(const QString& path) : m_vertexBuffer(QOpenGLBuffer::VertexBuffer)
{
    load(path);
}

TevkHemispheroidIndicator::~TevkHemispheroidIndicator() = default;

void TevkHemispheroidIndicator::load(const QString& path)
{
    QFile file(path);
    bool sound = false;
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        const qint64 size = bytes.size();
        qint64 triangles = 0;
        if (size >= kHeaderBytes + 4) {
            const quint32 count = qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(bytes.constData() + 80));
            sound = size >= kHeaderBytes + 4 + kTriangleBytes * qint64(count);
            if (sound)
                qDebug() << "support attachment file is legal!";
            // Whole records only; a sound file is read up to its count, so trailing bytes after
            // the last counted triangle are not taken for geometry.
            triangles = (size - kHeaderBytes - 4) / kTriangleBytes;
            if (sound)
                triangles = qMin<qint64>(triangles, count);
        }
        m_vertices.reserve(int(triangles * 3 + 48));
        const char* record = bytes.constData() + kHeaderBytes + 4;
        for (qint64 t = 0; t < triangles; ++t, record += kTriangleBytes) {
            const char* corner = record + 12; // skip the normal
            for (int c = 0; c < 3; ++c, corner += 12)
                m_vertices.append(QVector3D(floatAt(corner), floatAt(corner + 4), floatAt(corner + 8)));
        }
    }
    if (!sound)
        m_vertices += TevkNormalIndicator::arrowVertices();
}

void TevkHemispheroidIndicator::draw(TevkRenderInfo& renderInfo)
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
