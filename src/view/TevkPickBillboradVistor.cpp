/*
 * Walks the scene with a stack of accumulated model matrices and draws each billboard in a colour
 * that encodes its running id. The same ids key a map, so queryPickedBillboard can turn a pixel
 * colour back into a node once the traversal is done.
 */
#include "TevkPickBillboradVistor.h"

#include "TevkBillBoard.h"
#include "TevkTransform.h"

#include <QOpenGLShaderProgram>
#include <QVector4D>

TevkPickBillboradVistor::TevkPickBillboradVistor() : TevkNodeVistor(TRAVERSE_ALL_CHILDREN) {}

QMatrix4x4 TevkPickBillboradVistor::topModelMatrix() const
{
    return m_modelStack.isEmpty() ? QMatrix4x4() : m_modelStack.last();
}

void TevkPickBillboradVistor::apply(TevkTransform& node)
{
    QMatrix4x4 model = topModelMatrix();
    node.computeLocalToWorldMatrix(model);
    // Each entry is the full product down to this node, so the top alone suffices; popping it
    // restores the parent's matrix for the siblings.
    m_modelStack.append(model);
    traverse(node);
    m_modelStack.removeLast();
}

void TevkPickBillboradVistor::apply(TevkBillBoard& node)
{
    if (!m_program)
        return;
    QMatrix4x4 modelView = m_view * topModelMatrix();
    node.computeMatrix(modelView);
    // Every billboard gets an id, shown or not, so the ids do not depend on the mode.
    const unsigned int id = unsigned(m_nextId++);
    m_billboards.insert(id, &node);
    // Low byte goes first: id 300 becomes red 44, green 1, and reads back as 44 + 256.
    const QVector4D color((id & 0xFFu) / 255.0f, ((id >> 8) & 0xFFu) / 255.0f, ((id >> 16) & 0xFFu) / 255.0f, 1.0f);
    m_program->setUniformValue("color", color);
    m_program->setUniformValue("projection", m_projection);
    m_program->setUniformValue("modelView", modelView);
    node.drawForPicked(*m_program);
}

TevkBillBoard* TevkPickBillboradVistor::queryPickedBillboard(const QColor& color) const
{
    const unsigned int id = unsigned(color.red()) + 256u * unsigned(color.green()) + 65536u * unsigned(color.blue());
    return m_billboards.value(id, nullptr);
}
