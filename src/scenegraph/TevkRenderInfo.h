#pragma once

class QOpenGLShaderProgram;
class TevkRenderSceneVistor;

// What a drawable receives from the render traversal: the current program and the traversal
// itself, so that a drawable can push state sets of its own for its parts.
class TevkRenderInfo
{
public:
    TevkRenderInfo() = default;
    TevkRenderInfo(const TevkRenderInfo&) = default;
    TevkRenderInfo& operator=(const TevkRenderInfo&) = default;

    void setProgram(QOpenGLShaderProgram* program) { m_program = program; }
    QOpenGLShaderProgram* getProgram() const { return m_program; }
    void setRenderVistor(TevkRenderSceneVistor* visitor) { m_renderVisitor = visitor; }
    TevkRenderSceneVistor* getRenderVistor() const { return m_renderVisitor; }

private:
    QOpenGLShaderProgram* m_program = nullptr;        // not owned
    TevkRenderSceneVistor* m_renderVisitor = nullptr; // not owned
};
