/*
 * Uploads two parallel vertex arrays into GL buffers and later points a shader program's
 * attributes at them, so upload() has to run before bind().
 */
#include "TevkTexturedBuffers.h"

#include <QOpenGLShaderProgram>

TevkTexturedBuffers::TevkTexturedBuffers()
    : m_vertexBuffer(QOpenGLBuffer::VertexBuffer), m_texCoordBuffer(QOpenGLBuffer::VertexBuffer)
{
}

void TevkTexturedBuffers::upload(const QVector<QVector3D>& vertices, const QVector<QVector2D>& texCoords)
{
    // Each upload starts from fresh buffer objects, and destroy() runs only on buffers that an
    // earlier upload created.
    for (QOpenGLBuffer* buffer : {&m_vertexBuffer, &m_texCoordBuffer})
        if (buffer->isCreated())
            buffer->destroy();
    m_vertexBuffer.create();
    m_vertexBuffer.bind();
    m_vertexBuffer.allocate(vertices.constData(), int(vertices.size() * sizeof(QVector3D)));
    m_texCoordBuffer.create();
    m_texCoordBuffer.bind();
    m_texCoordBuffer.allocate(texCoords.constData(), int(texCoords.size() * sizeof(QVector2D)));
}

TevkTexturedBuffers::Locations TevkTexturedBuffers::bind(QOpenGLShaderProgram& program)
{
    Locations locations;
    m_vertexBuffer.bind();
    locations.position = program.attributeLocation("a_position");
    if (locations.position != -1) {
        program.enableAttributeArray(locations.position);
        program.setAttributeBuffer(locations.position, GL_FLOAT, 0, 3, int(sizeof(QVector3D)));
    }
    // Rebinding here leaves a_position intact, because setAttributeBuffer() ties an attribute to
    // the buffer that is bound at the time of its call.
    m_texCoordBuffer.bind();
    locations.texCoord = program.attributeLocation("a_texcoord");
    if (locations.texCoord != -1) {
        program.enableAttributeArray(locations.texCoord);
        program.setAttributeBuffer(locations.texCoord, GL_FLOAT, 0, 2, int(sizeof(QVector2D)));
    }
    return locations;
}
