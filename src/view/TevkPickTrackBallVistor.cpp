/*
 * Draws each trackball met in the traversal with the view matrix times the model matrix
 * accumulated above it. Transforms push their product before visiting their children and pop it
 * afterwards, so siblings start from the same parent matrix.
 */
#include "TevkPickTrackBallVistor.h"

#include "TevkTrackBall.h"
#include "TevkTransform.h"

#include <QOpenGLShaderProgram>

TevkPickTrackBallVistor::TevkPickTrackBallVistor() : TevkNodeVistor(TRAVERSE_ALL_CHILDREN) {}

void TevkPickTrackBallVistor::popModelMatrix()
{
    if (!m_modelStack.isEmpty())
        m_modelStack.removeLast();
}

QMatrix4x4 TevkPickTrackBallVistor::getModelMatrix() const
{
    // An empty stack means no transform above, hence the identity.
    return m_modelStack.isEmpty() ? QMatrix4x4() : m_modelStack.last();
}

void TevkPickTrackBallVistor::apply(TevkTransform& node)
{
    QMatrix4x4 model = getModelMatrix();
    node.computeLocalToWorldMatrix(model);
    pushModelMatrix(model);
    traverse(node);
    popModelMatrix();
}

void TevkPickTrackBallVistor::apply(TevkTrackBall& node)
{
    if (!m_program)
        return;
    m_program->setUniformValue("projection", m_projection);
    m_program->setUniformValue("modelView", m_view * getModelMatrix());
    node.drawForPicked(m_program);
}
