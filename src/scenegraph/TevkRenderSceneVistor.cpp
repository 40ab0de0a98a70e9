#include "TevkRenderSceneVistor.h"

#include "TevkDrawable.h"
#include "TevkGeometryUtils.h"
#include "TevkGroup.h"
#include "TevkTransform.h"
#include "Uniform.h"

#include <QOpenGLShaderProgram>

namespace {
// An entry from above that carries the override bit wins unless the entry below is protected.
template <typename Pair> bool takesTopInstead(const QVector<Pair>& stack, unsigned int value)
{
    return !stack.isEmpty() && (stack.last().second & TevkStateSet::OVERRIDE) && !(value & TevkStateSet::PROTECTED);
}
} // namespace

TevkRenderSceneVistor::TevkRenderSceneVistor() : TevkNodeVistor(TRAVERSE_ALL_CHILDREN), m_state(this)
{
    m_renderInfo.setRenderVistor(this);
}

void TevkRenderSceneVistor::initFunctionsProc()
{
    initializeOpenGLFunctions();
}

void TevkRenderSceneVistor::reset()
{
    m_stateSetStack.clear();
    m_modeMap.clear();
    m_attributeMap.clear();
    m_uniformMap.clear();
    m_textureAttributeMapList.clear();
    m_projection.setToIdentity();
    m_modelViewStack.clear();
    m_currentProgram = nullptr;
}

void TevkRenderSceneVistor::popModelViewMatrix()
{
    if (!m_modelViewStack.isEmpty())
        m_modelViewStack.removeLast();
}

QMatrix4x4 TevkRenderSceneVistor::getModelViewMatrix() const
{
    return m_modelViewStack.isEmpty() ? QMatrix4x4() : m_modelViewStack.last();
}

void TevkRenderSceneVistor::ClearAllStateSet()
{
    while (!m_stateSetStack.isEmpty())
        popStateSet();
    applyState();
}

void TevkRenderSceneVistor::pushStateSet(TevkStateSet* stateSet)
{
    m_stateSetStack.append(stateSet);
    if (!stateSet)
        return;

    const TevkStateSet::ModeList& modes = stateSet->getModeList();
    for (auto it = modes.constBegin(); it != modes.constEnd(); ++it) {
        QVector<unsigned int>& values = m_modeMap[it.key()].valueList;
        const bool takeTop =
            !values.isEmpty() && (values.last() & TevkStateSet::OVERRIDE) && !(it.value() & TevkStateSet::PROTECTED);
        values.append(takeTop ? values.last() : it.value());
    }

    pushAttributeList(m_attributeMap, stateSet->getAttributeList());

    const TevkStateSet::TextureAttributeList& textures = stateSet->getTextureAttributeList();
    for (int unit = 0; unit < textures.size(); ++unit) {
        if (unit >= m_textureAttributeMapList.size())
            m_textureAttributeMapList.resize(unit + 1);
        pushAttributeList(m_textureAttributeMapList[unit], textures.at(unit));
    }

    const TevkStateSet::UniformList& uniforms = stateSet->getUniformList();
    for (auto it = uniforms.constBegin(); it != uniforms.constEnd(); ++it) {
        UniformStack& stack = m_uniformMap[it.key()];
        if (takesTopInstead(stack, it.value().second))
            stack.append(stack.last());
        else
            stack.append(UniformPair(it.value().first.data(), it.value().second));
    }
}

void TevkRenderSceneVistor::popStateSet()
{
    if (m_stateSetStack.isEmpty())
        return;
    TevkStateSet* stateSet = m_stateSetStack.last();
    if (stateSet) {
        const TevkStateSet::ModeList& modes = stateSet->getModeList();
        for (auto it = modes.constBegin(); it != modes.constEnd(); ++it) {
            auto stack = m_modeMap.find(it.key());
            if (stack != m_modeMap.end() && !stack->valueList.isEmpty())
                stack->valueList.removeLast();
        }
        popAttributeList(m_attributeMap, stateSet->getAttributeList());
        const TevkStateSet::TextureAttributeList& textures = stateSet->getTextureAttributeList();
        for (int unit = 0; unit < textures.size(); ++unit) {
            if (unit >= m_textureAttributeMapList.size())
                m_textureAttributeMapList.resize(unit + 1);
            popAttributeList(m_textureAttributeMapList[unit], textures.at(unit));
        }
        const TevkStateSet::UniformList& uniforms = stateSet->getUniformList();
        for (auto it = uniforms.constBegin(); it != uniforms.constEnd(); ++it) {
            auto stack = m_uniformMap.find(it.key());
            if (stack != m_uniformMap.end() && !stack->isEmpty())
                stack->removeLast();
        }
    }
    m_stateSetStack.removeLast();
}

void TevkRenderSceneVistor::pushAttributeList(AttributeMap& map, const TevkStateSet::AttributeList& list)
{
    for (auto it = list.constBegin(); it != list.constEnd(); ++it) {
        QVector<AttributePair>& stack = map[it.key()].attributeList;
        if (takesTopInstead(stack, it.value().second))
            stack.append(stack.last());
        else
            stack.append(AttributePair(it.value().first.data(), it.value().second));
    }
}

void TevkRenderSceneVistor::popAttributeList(AttributeMap& map, const TevkStateSet::AttributeList& list)
{
    for (auto it = list.constBegin(); it != list.constEnd(); ++it) {
        auto stack = map.find(it.key());
        if (stack != map.end() && !stack->attributeList.isEmpty())
            stack->attributeList.removeLast();
    }
}

void TevkRenderSceneVistor::applyState()
{
    applyModeMap();
    applyAttributeMap();
    for (int unit = 0; unit < m_textureAttributeMapList.size(); ++unit)
        applyAttributeMapOnTexUnit(unsigned(unit), m_textureAttributeMapList[unit]);
    applyUniformMap();
}

void TevkRenderSceneVistor::applyModeMap()
{
    for (auto it = m_modeMap.begin(); it != m_modeMap.end(); ++it) {
        ModeStack& stack = it.value();
        const bool wanted =
            stack.valueList.isEmpty() ? stack.globalDefault : (stack.valueList.last() & TevkStateSet::ON) != 0;
        applyMode(it.key(), wanted, stack);
    }
}

void TevkRenderSceneVistor::applyMode(unsigned int mode, bool value, ModeStack& stack)
{
    if (value == stack.last)
        return;
    stack.last = value;
    if (value)
        glEnable(mode);
    else
        glDisable(mode);
}

void TevkRenderSceneVistor::applyAttributeMap()
{
    for (auto it = m_attributeMap.begin(); it != m_attributeMap.end(); ++it) {
        AttributeStack& stack = it.value();
        if (!stack.attributeList.isEmpty()) {
            const TevkStateAttribute* attribute = stack.attributeList.last().first;
            if (!stack.globalDefault)
                stack.globalDefault.reset(attribute->createDefault());
            attribute->apply(m_state);
        } else if (stack.globalDefault) {
            stack.globalDefault->apply(m_state);
        }
    }
}

void TevkRenderSceneVistor::applyAttributeMapOnTexUnit(unsigned int unit, AttributeMap& map)
{
    for (auto it = map.begin(); it != map.end(); ++it) {
        AttributeStack& stack = it.value();
        if (!stack.attributeList.isEmpty())
            applyAttributeOnTexUnit(unit, stack.attributeList.last().first, stack);
        else
            applyGlobalDefaultAttributeOnTexUnit(unit, stack);
    }
}

void TevkRenderSceneVistor::applyAttributeOnTexUnit(unsigned int unit, const TevkStateAttribute* attribute,
                                                    AttributeStack& stack)
{
    if (attribute == stack.last)
        return;
    setActiveTextureUnit(unit);
    if (!stack.globalDefault)
        stack.globalDefault.reset(attribute->createDefault());
    stack.last = attribute;
    attribute->apply(m_state);
}

void TevkRenderSceneVistor::applyGlobalDefaultAttributeOnTexUnit(unsigned int unit, AttributeStack& stack)
{
    if (!stack.globalDefault || stack.last == stack.globalDefault.data())
        return;
    setActiveTextureUnit(unit);
    stack.last = stack.globalDefault.data();
    stack.globalDefault->apply(m_state);
}

void TevkRenderSceneVistor::setActiveTextureUnit(unsigned int unit)
{
    if (unit == m_activeTextureUnit)
        return;
    glActiveTexture(GL_TEXTURE0 + unit);
    m_activeTextureUnit = unit;
}

void TevkRenderSceneVistor::applyUniformMap()
{
    if (!m_currentProgram)
        return;
    for (auto it = m_uniformMap.constBegin(); it != m_uniformMap.constEnd(); ++it) {
        if (!it.value().isEmpty())
            it.value().last().first->accept(*m_currentProgram);
    }
}

bool TevkRenderSceneVistor::pushNodeStateSet(TevkNode& node)
{
    const QSharedPointer<TevkStateSet> stateSet = node.getStateSet();
    if (!stateSet)
        return false;
    pushStateSet(stateSet.data());
    return true;
}

void TevkRenderSceneVistor::popNodeStateSet(bool pushed)
{
    if (pushed)
        popStateSet();
}

bool TevkRenderSceneVistor::leftOut(const TevkNode& node) const
{
    return m_whiteLine && (node.getNodeMask() & TevkNode::WhiteLineMask) == 0;
}

void TevkRenderSceneVistor::apply(TevkNode& node)
{
    if (leftOut(node))
        return;
    const bool pushed = pushNodeStateSet(node);
    traverse(node);
    popNodeStateSet(pushed);
}

void TevkRenderSceneVistor::apply(TevkGroup& node)
{
    if (leftOut(node))
        return;
    const bool pushed = pushNodeStateSet(node);
    traverse(node);
    popNodeStateSet(pushed);
}

void TevkRenderSceneVistor::apply(TevkTransform& node)
{
    if (leftOut(node))
        return;
    const bool pushed = pushNodeStateSet(node);
    QMatrix4x4 modelView = getModelViewMatrix();
    node.computeLocalToWorldMatrix(modelView);
    pushModelViewMatrix(modelView);
    traverse(node);
    popModelViewMatrix();
    popNodeStateSet(pushed);
}

void TevkRenderSceneVistor::apply(TevkDrawable& node)
{
    if (leftOut(node))
        return;
    QMatrix4x4 modelView = getModelViewMatrix();
    node.computeDrawMatrix(modelView);
    const bool pushed = pushNodeStateSet(node);
    applyState();
    if (m_currentProgram) {
        m_currentProgram->setUniformValue("projection", m_projection);
        m_currentProgram->setUniformValue("modelView", modelView);
        m_currentProgram->setUniformValue("mirror", TevkGeometryUtils::isMirroring(modelView) ? 1 : 0);
        m_renderInfo.setProgram(m_currentProgram);
        node.draw(m_renderInfo);
    }
    popNodeStateSet(pushed);
}
