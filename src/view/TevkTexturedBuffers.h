#pragma once

#include <QOpenGLBuffer>
#include <QVector2D>
#include <QVector3D>
#include <QVector>

class QOpenGLShaderProgram;

// The position and texture-coordinate buffers of a textured marker (a billboard, the plate's
// axis arrows): uploaded anew after each change of the triangles, bound to a program's
// a_position and a_texcoord.
class TevkTexturedBuffers
{
public:
    struct Locations
    {
        int position = -1; // -1: the program has no such attribute
        int texCoord = -1;
    };

    TevkTexturedBuffers();

    // Drops the buffers of an earlier upload and uploads the arrays; a context must be current.
    void upload(const QVector<QVector3D>& vertices, const QVector<QVector2D>& texCoords);
    // Binds both buffers to the program's attributes and enables them; the texture coordinates
    // stay bound until release().
    Locations bind(QOpenGLShaderProgram& program);
    void release() { m_texCoordBuffer.release(); }

private:
    QOpenGLBuffer m_vertexBuffer;
    QOpenGLBuffer m_texCoordBuffer;
};
