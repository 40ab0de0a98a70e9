/*
 * Draws the meshes below one chosen model instance, placing them with the matrices gathered on the
 * way down. The traversal stacks model matrices only, and the view is multiplied in when a mesh is
 * drawn. Uniforms go to the bound program, so the caller must have bound the one it set here.
 */
#include "TevkRenderInstancePickedVistor.h"

#include "TevkModelData.h"
#include "TevkModelInstance.h"
#include "TevkRenderInfo.h"
#include "TevkTransform.h"

#include <QOpenGLShaderProgram>

TevkRenderInstancePickedVistor::TevkRenderInstancePickedVistor() : TevkNodeVistor(TRAVERSE_ALL_CHILDREN) {}

void TevkRenderInstancePickedVistor::popModelMatrix()
{
    if (!m_modelStack.isEmpty())
        m_modelStack.removeLast();
}

QMatrix4x4 TevkRenderInstancePickedVistor::getModelMatrix() const
{
    return m_modelStack.isEmpty() ? QMatrix4x4() : m_modelStack.last();
}

void TevkRenderInstancePickedVistor::enterTransform(TevkTransform& node)
{
    QMatrix4x4 model = getModelMatrix();
    node.computeLocalToWorldMatrix(model);
    pushModelMatrix(model);
    traverse(node);
    popModelMatrix();
}

void TevkRenderInstancePickedVistor::apply(TevkTransform& node)
{
    enterTransform(node);
}

void TevkRenderInstancePickedVistor::apply(TevkModelInstance& node)
{
    // Returning without traversing skips the whole subtree of other instances, so their meshes are
    // never reached; a null choice matches no instance.
    if (&node != m_renderedInstance)
        return;
    enterTransform(node);
}

void TevkRenderInstancePickedVistor::apply(TevkModelData& node)
{
    // The caller always sets a program; without one there is nothing to draw with.
    if (!m_program)
        return;
    m_program->setUniformValue("projection", m_projection);
    m_program->setUniformValue("modelView", m_view * getModelMatrix());
    TevkRenderInfo info;
    info.setProgram(m_program);
    node.draw(info);
}
