#pragma once

#include "TevkNode.h"

#include <QMatrix4x4>
#include <QOpenGLShaderProgram>

// One off-screen traversal of the scene for a pick: the program bound around it and the view's
// camera handed to the visitor. The pick visitors come in two families, those that take the
// camera through setters and those that keep matrix stacks; every pick of the view goes through
// here so that none of them sets the camera up differently.
class TevkPickPass
{
public:
    TevkPickPass(QOpenGLShaderProgram* program, TevkNode& root, const QMatrix4x4& projection,
                 const QMatrix4x4& modelView)
        : m_program(program), m_root(root), m_projection(projection), m_modelView(modelView)
    {
    }

    // Visitors with setProgram, setProjectionMatrix and setViewMatrix.
    template <typename Visitor> void draw(Visitor& visitor) const
    {
        m_program->bind();
        visitor.setProgram(m_program);
        visitor.setProjectionMatrix(m_projection);
        visitor.setViewMatrix(m_modelView);
        m_root.accept(visitor);
        m_program->release();
    }

    // Visitors with projection and model-view stacks. Their program setters are named
    // differently, so the caller hands them the program.
    template <typename Visitor> void drawStacked(Visitor& visitor) const
    {
        m_program->bind();
        visitor.pushProjectionMatrix(m_projection);
        visitor.pushModelViewMatrix(m_modelView);
        m_root.accept(visitor);
        visitor.popModelViewMatrix();
        visitor.popProjectionMatrix();
        m_program->release();
    }

private:
    QOpenGLShaderProgram* m_program; // not owned, bound only during a draw
    TevkNode& m_root;
    const QMatrix4x4 m_projection;
    const QMatrix4x4 m_modelView;
};
