/*
 * Gives consecutive ids to support meshes as the walk reaches them and draws each mesh in the
 * colour that encodes its id. Transforms and parts push their accumulated matrix before walking on
 * and pop it afterwards, and a part also records itself for the mesh visits below it. The table
 * filled this way turns read-back colours into parts again. reset() drops the program and the
 * matrix stack but keeps the projection, so the first two are set again before the next pass.
 */
#include "TevkPickSupportsVistor.h"

#include "TevkMeshInputRules.h"
#include "TevkPickedRenderSceneVistor.h"
#include "TevkRenderInfo.h"
#include "TevkSupportData.h"
#include "TevkSupportInstance.h"
#include "TevkSupportTreeData.h"
#include "TevkTransform.h"

#include <QDebug>
#include <QOpenGLShaderProgram>

TevkPickSupportsVistor::TevkPickSupportsVistor()
    : TevkNodeVistor(TRAVERSE_ALL_CHILDREN), m_maxParts(TevkMeshInputRules::kMaxPickableTriangles)
{
}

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
    m_refused = false;
}

void TevkPickSupportsVistor::apply(TevkTransform& node)
{
    QMatrix4x4 modelView = getModelViewMatrix();
    // The matrix goes in holding what was accumulated above this node and is updated in place, so
    // nodes below start from the combined one.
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
    // Set only past the filters above; the meshes below register their ids under this part.
    m_currentSupport = &node;
    QMatrix4x4 modelView = getModelViewMatrix();
    node.computeLocalToWorldMatrix(modelView);
    pushModelViewMatrix(modelView);
    traverse(node);
    popModelViewMatrix();
}

void TevkPickSupportsVistor::apply(TevkSupportData& node)
{
    if (!m_program || m_refused)
        return;
    // Ids start at 0, so with a limit of 3 the ids 0, 1 and 2 are drawn and the fourth mesh ends
    // the pass. The table is emptied too, as the parts already drawn would otherwise still answer
    // queries.
    if (m_colorIdCounter >= m_maxParts) {
        m_refused = true;
        m_colorIdTable.clear();
        qWarning().noquote() << "Support picking refused: more than" << m_maxParts << "parts can be told apart.";
        return;
    }
    m_program->bind();
    m_program->setUniformValue("modelView", getModelViewMatrix());
    m_program->setUniformValue("projection", m_projectionMatrix);
    // Ids count meshes, not parts: a part with two meshes takes two ids, both leading back to it.
    const int id = m_colorIdCounter++;
    m_colorIdTable.insert(id, m_currentSupport);
    // The same colour code as the picking of models, so that one read-back serves both.
    m_program->setUniformValue("color", TevkPickedRenderSceneVistor::encodeIdentifier(unsigned(id)));
    TevkRenderInfo info;
    info.setProgram(m_program);
    node.draw(info);
}

TevkSupportInstance* TevkPickSupportsVistor::queryPickedSupport(const QColor& color) const
{
    return m_colorIdTable.value(int(TevkPickedRenderSceneVistor::decodeIdentifier(color)), nullptr);
}

QVector<TevkSupportInstance*> TevkPickSupportsVistor::queryPickedSupports(const QVector<QColor>& colors) const
{
    QVector<TevkSupportInstance*> parts;
    for (const QColor& color : colors) {
        // A part whose colour comes twice is listed twice.
        const auto found = m_colorIdTable.constFind(int(TevkPickedRenderSceneVistor::decodeIdentifier(color)));
        if (found != m_colorIdTable.constEnd())
            parts.append(found.value());
    }
    return parts;
}
