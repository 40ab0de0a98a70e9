#include "TevkPickSupportsVistor.h"

#include "TevkRenderInfo.h"
#include "TevkSupportData.h"
#include "TevkSupportInstance.h"
#include "TevkSupportTreeData.h"
#include "TevkTransform.h"

#include <QOpenGLShaderProgram>

namespace {
int colorId(const QColor& color)
{
    return color.red() + 256 * color.green() + 65536 * color.blue();
}
} // namespace

TevkPickSupportsVistor::TevkPickSupportsVistor() : TevkNodeVistor(TRAVERSE_ALL_CHILDREN) {}

void TevkPickSupportsVistor::popModelViewMatrix()
{
    if (!m_modelViewStack.isEmpty())
        m_modelViewStack.removeLast();
}

QMatrix4x4 TevkPickSupportsVistor::getModelViewMatrix() const
{
    return m_modelViewStack.isEmpty() ? QMatrix4x4() : m_modelViewStack.last();
}

void TevkPickSupportsVistor::reset()
{
    m_program = nullptr;
    m_modelViewStack.clear();
    m_colorIdTable.clear();
    m_currentSupport = nullptr;
    m_colorIdCounter = 0;
}

void TevkPickSupportsVistor::apply(TevkTransform& node)
{
    QMatrix4x4 modelView = getModelViewMatrix();
    node.computeLocalToWorldMatrix(modelView);
    pushModelViewMatrix(modelView);
    traverse(node);
    popModelViewMatrix();
}

void TevkPickSupportsVistor::apply(TevkSupportInstance& node)
{
    const QSharedPointer<TevkSupportTreeData> record = node.treeRelation();
    const int type = record ? record->type : TevkSupportTreeData::Unset;
    // The raft is never picked, whatever the transparency.
    if (type == TevkSupportTreeData::Base)
        return;
    // See-through supports show the model behind them; only the touch points stay pickable so that
    // a click meant for the model is not taken by a body in front of it.
    if (!m_ignoreAlpha && m_transparency < 0.999f && type != TevkSupportTreeData::TopTouch &&
        type != TevkSupportTreeData::BottomTouch)
        return;
    m_currentSupport = &node;
    QMatrix4x4 modelView = getModelViewMatrix();
    node.computeLocalToWorldMatrix(modelView);
    pushModelViewMatrix(modelView);
    traverse(node);
    popModelViewMatrix();
}

void TevkPickSupportsVistor::apply(TevkSupportData& node)
{
    if (!m_program)
        return;
    m_program->bind();
    m_program->setUniformValue("modelView", getModelViewMatrix());
    m_program->setUniformValue("projection", m_projectionMatrix);
    const int id = m_colorIdCounter++;
    m_colorIdTable.insert(id, m_currentSupport);
    m_program->setUniformValue("color", QVector4D(float(id & 0xFF) / 255.0f, float((id >> 8) & 0xFF) / 255.0f,
                                                  float((id >> 16) & 0xFF) / 255.0f, 1.0f));
    TevkRenderInfo info;
    info.setProgram(m_program);
    node.draw(info);
}

TevkSupportInstance* TevkPickSupportsVistor::queryPickedSupport(const QColor& color) const
{
    return m_colorIdTable.value(colorId(color), nullptr);
}

QVector<TevkSupportInstance*> TevkPickSupportsVistor::queryPickedSupports(const QVector<QColor>& colors) const
{
    QVector<TevkSupportInstance*> parts;
    for (const QColor& color : colors) {
        const auto found = m_colorIdTable.constFind(colorId(color));
        if (found != m_colorIdTable.constEnd())
            parts.append(found.value());
    }
    return parts;
}
