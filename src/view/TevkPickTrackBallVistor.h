/*
 * Carries the camera, the shader program and a stack of model matrices through one picking
 * traversal. The program, projection and view must be set before the scene accepts the visitor.
 */
#pragma once

#include "TevkVisits.h"

#include <QMatrix4x4>
#include <QVector>

class QOpenGLShaderProgram;

class TevkTrackBall;
// Draws the rotation manipulator in flat per-ring colours for picking.
class TevkPickTrackBallVistor : public TevkNodeVistor, public TevkVisits<TevkTrackBall>
{
public:
    TevkPickTrackBallVistor();

    void setProgram(QOpenGLShaderProgram* program) { m_program = program; }
    QOpenGLShaderProgram* getProgram() const { return m_program; }
    void setProjectionMatrix(const QMatrix4x4& projection) { m_projection = projection; }
    void setViewMatrix(const QMatrix4x4& view) { m_view = view; }

    // Takes the complete model matrix, not a factor: getModelMatrix() returns the last entry
    // without multiplying the stack.
    void pushModelMatrix(const QMatrix4x4& model) { m_modelStack.append(model); }
    void popModelMatrix();
    QMatrix4x4 getModelMatrix() const;

    using TevkNodeVistor::apply;
    void apply(TevkTransform& node) override;
    void apply(TevkTrackBall& node) override;

private:
    // While this is null, trackballs are passed over without drawing.
    QOpenGLShaderProgram* m_program = nullptr; // not owned
    QMatrix4x4 m_projection;
    QMatrix4x4 m_view;
    QVector<QMatrix4x4> m_modelStack;
};
