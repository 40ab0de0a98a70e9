/*
 * Draws the meshes of a single chosen part: transforms on the way are walked with their matrices
 * stacked, and any other part is cut off together with everything below it. The stack holds model
 * matrices only; the view is multiplied in when a mesh is drawn. Projection, view, part and
 * program are set before the walk.
 */
#include "TevkRendOneSupportPickVistor.h"

#include "TevkRenderInfo.h"
#include "TevkSupportData.h"
#include "TevkSupportInstance.h"
#include "TevkTransform.h"

#include <QOpenGLShaderProgram>

TevkRendOneSupportPickVistor::TevkRendOneSupportPickVistor() : TevkNodeVistor(TRAVERSE_ALL_CHILDREN) {}

QMatrix4x4 TevkRendOneSupportPickVistor::getModelMatrix() const
{
    return m_modelStack.isEmpty() ? QMatrix4x4() : m_modelStack.last();
}

void TevkRendOneSupportPickVistor::popModelMatrix()
{
    if (!m_modelStack.isEmpty())
        m_modelStack.removeLast();
}

void TevkRendOneSupportPickVistor::enter(TevkTransform& node)
{
    QMatrix4x4 model = getModelMatrix();
    node.computeLocalToWorldMatrix(model);
    pushModelMatrix(model);
    traverse(node);
    popModelMatrix();
}

void TevkRendOneSupportPickVistor::apply(TevkTransform& node)
{
    enter(node);
}

void TevkRendOneSupportPickVistor::apply(TevkSupportInstance& node)
{
    // Compared by address: while the chosen part is null, no part is entered.
    if (&node == m_renderedSupportInstance)
        enter(node);
}

void TevkRendOneSupportPickVistor::apply(TevkSupportData& node)
{
    if (!m_program)
        return;
    m_program->bind();
    m_program->setUniformValue("projection", m_projectionMatrix);
    m_program->setUniformValue("modelView", m_viewMatrix * getModelMatrix());
    TevkRenderInfo info;
    info.setProgram(m_program);
    node.draw(info);
}
