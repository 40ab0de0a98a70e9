#pragma once

#include <QVector3D>
#include <qopengl.h>

// Receives a mesh as OpenGL-style primitive calls over vertex indices only: the passes that build
// connectivity, picking colours and face records never look at positions.
class PrimitiveIndexFunctor
{
public:
    // Thrown by a pass that ends early; the value 0 means it was cancelled.
    enum ProcessStatus
    {
        Canceled = 0
    };

    virtual ~PrimitiveIndexFunctor() = default;

    virtual void setVertexArray(int count, const QVector3D* vertices) = 0;
    virtual void drawArrays(GLenum mode, GLint first, GLsizei count) = 0;
    virtual void drawElements(GLenum mode, GLsizei count, const GLuint* indices) = 0;
};
