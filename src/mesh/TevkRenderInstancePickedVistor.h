/*
 * Declares a pass that is set up with a projection, a view, a program and the chosen instance
 * before the scene is traversed. These settings stay in place from one traversal to the next, so a
 * changed camera or choice has to be set again before drawing.
 */
#pragma once

#include "TevkVisits.h"

#include <QMatrix4x4>
#include <QVector>

class QOpenGLShaderProgram;

class TevkModelData;
class TevkModelInstance;
// Draws the triangles of one chosen model instance, each in the colour that encodes its index.
class TevkRenderInstancePickedVistor : public TevkNodeVistor,
                                       public TevkVisits<TevkModelInstance>,
                                       public TevkVisits<TevkModelData>
{
public:
    TevkRenderInstancePickedVistor();

    void setProjectionMatrix(const QMatrix4x4& projection) { m_projection = projection; }
    void setViewMatrix(const QMatrix4x4& view) { m_view = view; }
    void setProgram(QOpenGLShaderProgram* program) { m_program = program; }
    void setRenderedInstance(TevkModelInstance* instance) { m_renderedInstance = instance; }

    // The stack holds model matrices without the view; pushing a model-view matrix here would
    // apply the view twice when a mesh is drawn.
    void pushModelMatrix(const QMatrix4x4& model) { m_modelStack.append(model); }
    void popModelMatrix();
    QMatrix4x4 getModelMatrix() const;

    using TevkNodeVistor::apply;
    void apply(TevkTransform& node) override;
    void apply(TevkModelInstance& node) override;
    void apply(TevkModelData& node) override;

private:
    void enterTransform(TevkTransform& node);

    QMatrix4x4 m_projection;
    QMatrix4x4 m_view;
    // Empty stands for identity, and pushes and pops balance within a traversal, so a matrix
    // pushed beforehand stays as the base.
    QVector<QMatrix4x4> m_modelStack;
    QOpenGLShaderProgram* m_program = nullptr;       // not owned
    TevkModelInstance* m_renderedInstance = nullptr; // not owned; the only instance drawn
};
