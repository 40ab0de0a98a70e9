#pragma once

#include "TevkVisits.h"

#include <QMatrix4x4>
#include <QSharedPointer>

class QOpenGLShaderProgram;

class TevkModelData;
class TevkModelInstance;
// Draws the triangles of every model instance in their face colours with a program of its own.
class TevkRenderPickFaceVistor : public TevkNodeVistor,
                                 public TevkVisits<TevkModelInstance>,
                                 public TevkVisits<TevkModelData>
{
public:
    // Needs a current OpenGL context: it builds and binds its program.
    TevkRenderPickFaceVistor();

    void setProjectionMatrix(const QMatrix4x4& projection) { m_projection = projection; }
    void setViewMatrix(const QMatrix4x4& view) { m_view = view; }
    QOpenGLShaderProgram* getProgram() const { return m_program.data(); }

    using TevkNodeVistor::apply;
    void apply(TevkModelInstance& node) override;
    void apply(TevkModelData& node) override;

private:
    QMatrix4x4 m_projection;
    QMatrix4x4 m_view;
    QMatrix4x4 m_model; // of the instance last entered; replaced, not stacked
    QSharedPointer<QOpenGLShaderProgram> m_program;
};
