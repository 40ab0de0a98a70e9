/*
 * Walks a scene graph and draws it through OpenGL, sending little state twice. The apply methods
 * put state sets and matrices on path stacks and take them off after the traverse. For a drawable,
 * drawDrawable calls applyState, which brings the stacks of modes, attributes and uniforms in line
 * with the path and sends their tops; then the matrices go out and the drawable draws. Pushing or
 * popping a set thus reaches OpenGL no sooner than the next applyState. Below some groups
 * traverseKeptList replaces the walk, recording on one visit and replaying on later ones through
 * the same drawDrawable.
 */
#include "TevkRenderSceneVistor.h"

#include "TevkDrawable.h"
#include "TevkGeometryUtils.h"
#include "TevkGroup.h"
#include "TevkNode.h"
#include "TevkTransform.h"
#include "Uniform.h"

#include <QOpenGLShaderProgram>

namespace {
// An entry from above that carries the override bit wins unless the entry below is protected.
template <typename Pair> bool takesTopInstead(const QVector<Pair>& stack, unsigned int value)
{
    // The caller then appends a copy of the top, OVERRIDE bit included, so the override reaches
    // further down. Given a parent with OVERRIDE, a plain child repeats the parent's entry, while
    // a PROTECTED child puts its own entry on top, and its descendants are measured against that
    // one.
    return !stack.isEmpty() && (stack.last().second & TevkStateSet::OVERRIDE) && !(value & TevkStateSet::PROTECTED);
}
} // namespace

TevkRenderSceneVistor::TevkRenderSceneVistor() : TevkNodeVistor(TRAVERSE_ALL_CHILDREN), m_state(this)
{
    m_renderInfo.setRenderVistor(this);
}

// Needs a current OpenGL context, and has to run before the first gl call made here.
void TevkRenderSceneVistor::initFunctionsProc()
{
    initializeOpenGLFunctions();
}

// The m_entered* lists hold pointers into the maps, and m_programState points into
// m_programStates, so they must be cleared together. Render lists survive on purpose: they are
// checked against the group's revision at each visit, and a later frame can still replay them.
void TevkRenderSceneVistor::reset()
{
    m_stateSetStack.clear();
    m_enteredSets.clear();
    m_enteredModes.clear();
    m_enteredAttributes.clear();
    m_enteredUniforms.clear();
    m_modeMap.clear();
    m_attributeMap.clear();
    m_uniformMap.clear();
    m_textureAttributeMapList.clear();
    m_projection.setToIdentity();
    m_modelViewStack.clear();
    m_currentProgram = nullptr;
    m_stateDirty = true;
    m_resolvedAttributes.clear();
    m_resolvedUniforms.clear();
    m_programStates.clear();
    m_locationProgram = nullptr;
    m_programState = nullptr;
}

// Only the values are in doubt, so the looked-up locations stay. A mirror of -1 differs from both
// 0 and 1, which forces the next upload.
void TevkRenderSceneVistor::forgetUploadedUniforms()
{
    for (auto& program : m_programStates) {
        ProgramState& state = program.second;
        state.uploaded.fill(0);
        state.projectionKnown = false;
        state.mirror = -1;
    }
}

void TevkRenderSceneVistor::popModelViewMatrix()
{
    if (!m_modelViewStack.isEmpty())
        m_modelViewStack.removeLast();
}

// An empty stack counts as the identity matrix.
QMatrix4x4 TevkRenderSceneVistor::getModelViewMatrix() const
{
    return m_modelViewStack.isEmpty() ? QMatrix4x4() : m_modelViewStack.last();
}

// The final applyState sends what an empty path means: modes go back to their default, and
// attributes applied earlier are replaced by their default objects. Uniforms have no default, so
// programs keep the last values.
void TevkRenderSceneVistor::ClearAllStateSet()
{
    while (!m_stateSetStack.isEmpty())
        popStateSet();
    applyState();
}

// The set must stay alive while it is on the path, because followStateSetStack reads its revision.
// A null set is accepted and contributes no entries.
void TevkRenderSceneVistor::pushStateSet(TevkStateSet* stateSet)
{
    // A set pushed by a node's traverse, not its own: it may be made for this walk alone.
    if (m_recording)
        m_recordSpoiled = true;
    // Only noted here: the stacks of modes, attributes and uniforms follow the path when state is
    // applied, so that drawables in a row under the same sets (the supports under their group)
    // cost no stack work and no resolution.
    m_stateSetStack.append(stateSet);
}

void TevkRenderSceneVistor::popStateSet()
{
    if (!m_stateSetStack.isEmpty())
        m_stateSetStack.removeLast();
}

// Puts one entry on the stack of each mode, attribute and uniform the set names, and notes which
// stacks those were so that leaveStateSet can undo it without the set. A null set still gets a
// record, since m_enteredSets must match m_stateSetStack index by index.
void TevkRenderSceneVistor::enterStateSet(TevkStateSet* stateSet)
{
    EnteredSet entered;
    entered.set = stateSet;
    if (stateSet) {
        entered.revision = stateSet->getRevision();
        m_stateDirty = true;

        const TevkStateSet::ModeList& modes = stateSet->getModeList();
        for (auto it = modes.constBegin(); it != modes.constEnd(); ++it) {
            QVector<unsigned int>& values = m_modeMap[it.key()].valueList;
            const bool takeTop = !values.isEmpty() && (values.last() & TevkStateSet::OVERRIDE) &&
                                 !(it.value() & TevkStateSet::PROTECTED);
            values.append(takeTop ? values.last() : it.value());
            m_enteredModes.append(&values);
        }
        entered.modes = modes.size();

        // Plain and texture attributes share m_enteredAttributes, so their number is taken as the
        // growth of that list: 2 plain ones and 1 on a texture unit give 3.
        const int attributesBefore = m_enteredAttributes.size();
        pushAttributeList(m_attributeMap, stateSet->getAttributeList());
        const TevkStateSet::TextureAttributeList& textures = stateSet->getTextureAttributeList();
        for (int unit = 0; unit < textures.size(); ++unit) {
            if (unit >= m_textureAttributeMapList.size())
                m_textureAttributeMapList.resize(unit + 1);
            pushAttributeList(m_textureAttributeMapList[unit], textures.at(unit));
        }
        entered.attributes = m_enteredAttributes.size() - attributesBefore;

        const TevkStateSet::UniformList& uniforms = stateSet->getUniformList();
        for (auto it = uniforms.constBegin(); it != uniforms.constEnd(); ++it) {
            UniformStack& stack = m_uniformMap[it.key()];
            if (takesTopInstead(stack, it.value().second))
                stack.append(stack.last());
            else
                stack.append(UniformPair(it.value().first.data(), it.value().second));
            m_enteredUniforms.append(&stack);
        }
        entered.uniforms = uniforms.size();
    }
    m_enteredSets.append(entered);
}

void TevkRenderSceneVistor::leaveStateSet()
{
    // By the stacks it went onto, not by its lists: a set may be gone by now (some are made on
    // the stack of a node's traverse) or have changed since.
    const EnteredSet entered = m_enteredSets.takeLast();
    if (!entered.set)
        return;
    m_stateDirty = true;
    // Each step takes the most recently noted stack and drops its top, so sets must leave in the
    // reverse order of entering. An emptied stack keeps its place in the map, which is how
    // applyModeMap still finds the mode and returns it to its default.
    for (int i = 0; i < entered.modes; ++i)
        m_enteredModes.takeLast()->removeLast();
    for (int i = 0; i < entered.attributes; ++i)
        m_enteredAttributes.takeLast()->removeLast();
    for (int i = 0; i < entered.uniforms; ++i)
        m_enteredUniforms.takeLast()->removeLast();
}

// With A, B, C entered and A, B, D on the path, common ends at 2: C leaves and D enters. If A's
// revision has changed, common stays 0 and everything is rebuilt, because entries above A may be
// copies of its overriding ones.
void TevkRenderSceneVistor::followStateSetStack()
{
    const int path = m_stateSetStack.size();
    int common = 0;
    // Only the sets on the path are looked at: they are alive. A set changed since it was
    // entered has another revision, and so has a new set at a freed one's address.
    while (common < path && common < m_enteredSets.size() && m_enteredSets[common].set == m_stateSetStack[common] &&
           m_enteredSets[common].revision == (m_stateSetStack[common] ? m_stateSetStack[common]->getRevision() : 0))
        ++common;
    while (m_enteredSets.size() > common)
        leaveStateSet();
    for (int i = common; i < path; ++i)
        enterStateSet(m_stateSetStack[i]);
}

// Serves both the plain attributes and those of one texture unit; the map passed in decides which.
// The stacks hold raw pointers, so the state set has to keep its attributes alive while they are
// in use.
void TevkRenderSceneVistor::pushAttributeList(AttributeMap& map, const TevkStateSet::AttributeList& list)
{
    for (auto it = list.constBegin(); it != list.constEnd(); ++it) {
        QVector<AttributePair>& stack = map[it.key()].attributeList;
        if (takesTopInstead(stack, it.value().second))
            stack.append(stack.last());
        else
            stack.append(AttributePair(it.value().first.data(), it.value().second));
        m_enteredAttributes.append(&stack);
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
    followStateSetStack();
    // With the stacks as they were at the last drawable nothing but the uniforms' values can
    // have changed: a run of drawables under the same sets resolves and applies once.
    if (m_stateDirty) {
        applyModeMap();
        // Attributes go before uniforms because one of them may switch the current program, and
        // uniform locations depend on that program.
        resolveAttributes();
        for (const TevkStateAttribute* attribute : qAsConst(m_resolvedAttributes))
            attribute->apply(m_state);
        for (int unit = 0; unit < m_textureAttributeMapList.size(); ++unit)
            applyAttributeMapOnTexUnit(unsigned(unit), m_textureAttributeMapList[unit]);
        resolveUniforms();
        m_stateDirty = false;
    }
    uploadStateUniforms();
}

// Runs at every applyState, even when the stacks are unchanged, because a uniform's value can
// change without its set changing. Without a current program there is nowhere to send values, so
// it does nothing.
void TevkRenderSceneVistor::uploadStateUniforms()
{
    if (!m_currentProgram)
        return;
    followCurrentProgram();
    ProgramState& state = *m_programState;
    for (const ResolvedUniform& entry : qAsConst(m_resolvedUniforms)) {
        const int location = entry.location;
        // A negative location means the program has no active uniform of that name.
        if (location < 0)
            continue;
        // The vector grows to the highest location seen: location 5 makes it 6 long, and the new
        // slots hold 0, meaning unknown.
        if (location >= state.uploaded.size())
            state.uploaded.resize(location + 1);
        const quint64 revision = entry.uniform->getRevision();
        if (state.uploaded[location] == revision)
            continue;
        entry.uniform->accept(*m_currentProgram, location);
        state.uploaded[location] = revision;
        // A state set may name a uniform the traversal sets itself.
        if (location == state.projectionLocation)
            state.projectionKnown = false;
        if (location == state.mirrorLocation)
            state.mirror = -1;
    }
}

// Picks one attribute per key: the top of the stack, or the default once the stack has emptied. A
// key whose stack emptied before it was ever resolved has no default and is skipped, as nothing
// was sent that would need undoing.
void TevkRenderSceneVistor::resolveAttributes()
{
    m_resolvedAttributes.clear();
    for (auto it = m_attributeMap.begin(); it != m_attributeMap.end(); ++it) {
        AttributeStack& stack = it.value();
        if (!stack.attributeList.isEmpty()) {
            const TevkStateAttribute* attribute = stack.attributeList.last().first;
            // The default can only be made while an attribute of the kind is at hand, so it is
            // created now for the time when the stack is empty.
            if (!stack.globalDefault)
                stack.globalDefault.reset(attribute->createDefault());
            m_resolvedAttributes.append(attribute);
        } else if (stack.globalDefault) {
            m_resolvedAttributes.append(stack.globalDefault.data());
        }
    }
}

// Names with an empty stack are left out, so the program keeps whatever value it had for them.
void TevkRenderSceneVistor::resolveUniforms()
{
    m_resolvedUniforms.clear();
    for (auto it = m_uniformMap.constBegin(); it != m_uniformMap.constEnd(); ++it) {
        if (it.value().isEmpty())
            continue;
        ResolvedUniform entry;
        entry.uniform = it.value().last().first;
        entry.location = m_programState && m_locationProgram == m_currentProgram
                             ? uniformLocation(entry.uniform->getLatin1Name())
                             : -1; // looked up by followCurrentProgram
        m_resolvedUniforms.append(entry);
    }
}

// Needs m_programState to belong to m_currentProgram. A result of -1 is cached too, so a name the
// program lacks is asked for once.
int TevkRenderSceneVistor::uniformLocation(const QByteArray& name)
{
    QHash<QByteArray, int>& locations = m_programState->locations;
    auto it = locations.constFind(name);
    if (it == locations.constEnd())
        it = locations.insert(name, m_currentProgram->uniformLocation(name.constData()));
    return it.value();
}

// Makes m_programState and the resolved locations match the current program, which must not be
// null. Both address and id are compared, as a new program may sit at an old address.
void TevkRenderSceneVistor::followCurrentProgram()
{
    const unsigned int id = m_currentProgram->programId();
    if (m_locationProgram == m_currentProgram && m_programState->programId == id)
        return;
    ProgramState& state = m_programStates[m_currentProgram];
    // A fresh entry has id 0 and so differs from a created program's id; it is filled here the
    // same way as one whose program was replaced.
    if (state.programId != id) {
        state = ProgramState();
        state.programId = id;
        state.projectionLocation = m_currentProgram->uniformLocation("projection");
        state.modelViewLocation = m_currentProgram->uniformLocation("modelView");
        state.mirrorLocation = m_currentProgram->uniformLocation("mirror");
    }
    m_locationProgram = m_currentProgram;
    // The pointer stays valid as more programs are added, because an unordered_map does not move
    // its elements when it grows.
    m_programState = &state;
    for (ResolvedUniform& entry : m_resolvedUniforms)
        entry.location = uniformLocation(entry.uniform->getLatin1Name());
}

// Runs after applyState, so if a state set also names one of these uniforms, the traversal's value
// is the one the drawable sees. Clearing the slot in uploaded makes the state set's value go out
// again next time, which in turn marks the traversal's as unknown.
void TevkRenderSceneVistor::uploadDrawUniforms(const QMatrix4x4& modelView)
{
    followCurrentProgram();
    ProgramState& state = *m_programState;
    // These locations no longer hold what a state set sent there.
    auto overwrite = [&state](int location) {
        if (location >= 0 && location < state.uploaded.size())
            state.uploaded[location] = 0;
    };
    if (state.projectionLocation >= 0 && (!state.projectionKnown || state.projection != m_projection)) {
        m_currentProgram->setUniformValue(state.projectionLocation, m_projection);
        state.projection = m_projection;
        state.projectionKnown = true;
        overwrite(state.projectionLocation);
    }
    // Moves with nearly every drawable: sent each time.
    if (state.modelViewLocation >= 0) {
        m_currentProgram->setUniformValue(state.modelViewLocation, modelView);
        overwrite(state.modelViewLocation);
        if (state.modelViewLocation == state.projectionLocation)
            state.projectionKnown = false;
    }
    // A scale of (-1, 1, 1) has determinant -1 and gives 1; (-1, -1, 1) has determinant 1 and
    // gives 0.
    const int mirror = TevkGeometryUtils::isMirroring(modelView) ? 1 : 0;
    if (state.mirrorLocation >= 0 && state.mirror != mirror) {
        m_currentProgram->setUniformValue(state.mirrorLocation, mirror);
        state.mirror = mirror;
        overwrite(state.mirrorLocation);
    }
}

// Modes that no set on the path holds any more are visited too, and this switches them off again.
// m_stateDirty is left alone, so a direct call does not spare the next applyState its work.
void TevkRenderSceneVistor::applyModeMap()
{
    followStateSetStack();
    for (auto it = m_modeMap.begin(); it != m_modeMap.end(); ++it) {
        ModeStack& stack = it.value();
        const bool wanted =
            stack.valueList.isEmpty() ? stack.globalDefault : (stack.valueList.last() & TevkStateSet::ON) != 0;
        applyMode(it.key(), wanted, stack);
    }
}

// A new ModeStack starts with last false, so a mode wanted off is not sent until it has once been
// on.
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

// Sends the same choice as resolveAttributes, but at once and without storing it, whether or not
// the stacks have changed.
void TevkRenderSceneVistor::applyAttributeMap()
{
    followStateSetStack();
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

// Unlike plain attributes, which are all applied again when the state is dirty, these are skipped
// while the same object stays on top for the unit.
void TevkRenderSceneVistor::applyAttributeOnTexUnit(unsigned int unit, const TevkStateAttribute* attribute,
                                                    AttributeStack& stack)
{
    if (attribute == stack.last)
        return;
    // Texture binding acts on the active unit, so the unit must be selected before apply.
    setActiveTextureUnit(unit);
    if (!stack.globalDefault)
        stack.globalDefault.reset(attribute->createDefault());
    stack.last = attribute;
    attribute->apply(m_state);
}

// Without a default no attribute of this key was ever applied on the unit, so there is nothing to
// replace.
void TevkRenderSceneVistor::applyGlobalDefaultAttributeOnTexUnit(unsigned int unit, AttributeStack& stack)
{
    if (!stack.globalDefault || stack.last == stack.globalDefault.data())
        return;
    setActiveTextureUnit(unit);
    stack.last = stack.globalDefault.data();
    stack.globalDefault->apply(m_state);
}

// Unit 3 selects GL_TEXTURE3. The skip relies on the active unit being changed nowhere else;
// otherwise the next texture would go to the wrong unit.
void TevkRenderSceneVistor::setActiveTextureUnit(unsigned int unit)
{
    if (unit == m_activeTextureUnit)
        return;
    glActiveTexture(GL_TEXTURE0 + unit);
    m_activeTextureUnit = unit;
}

// Sends the top uniform of every name regardless of revisions.
void TevkRenderSceneVistor::applyUniformMap()
{
    if (!m_currentProgram)
        return;
    followStateSetStack();
    for (auto it = m_uniformMap.constBegin(); it != m_uniformMap.constEnd(); ++it) {
        if (!it.value().isEmpty())
            it.value().last().first->accept(*m_currentProgram);
    }
    // Sent around the record of what the programs hold.
    forgetUploadedUniforms();
}

// Appends directly instead of calling pushStateSet, which would mark a running recording as
// spoiled. The result goes to popNodeStateSet, so push and pop stay paired even if the node's set
// is changed during the traverse.
bool TevkRenderSceneVistor::pushNodeStateSet(TevkNode& node)
{
    TevkStateSet* stateSet = node.getStateSetPointer();
    if (!stateSet)
        return false;
    m_stateSetStack.append(stateSet);
    return true;
}

void TevkRenderSceneVistor::popNodeStateSet(bool pushed)
{
    if (pushed)
        popStateSet();
}

// Callers return before traversing, so a node left out takes its whole subtree with it.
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
    // Works on a copy of the parent's matrix; popping the result afterwards gives the siblings the
    // parent's matrix again.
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
    const bool pushed = pushNodeStateSet(node);
    // Recorded while the node's own set is on the path, so that the set becomes part of the
    // entry's chain.
    if (m_recording)
        recordEntry(node, getModelViewMatrix());
    drawDrawable(node, getModelViewMatrix());
    popNodeStateSet(pushed);
}

// Shared by the walk and the replay. applyState comes before the program is tested because it may
// set the program; with none current, the drawable is not drawn.
void TevkRenderSceneVistor::drawDrawable(TevkDrawable& node, const QMatrix4x4& placeModelView)
{
    QMatrix4x4 modelView = placeModelView;
    node.computeDrawMatrix(modelView);
    applyState();
    if (m_currentProgram) {
        uploadDrawUniforms(modelView);
        m_renderInfo.setProgram(m_currentProgram);
        node.draw(m_renderInfo);
        if (node.writesProgramUniforms())
            forgetUploadedUniforms();
    }
}

void TevkRenderSceneVistor::setKeepsRenderLists(bool keeps)
{
    m_keepsRenderLists = keeps;
    if (!keeps)
        forgetRenderLists();
}

void TevkRenderSceneVistor::forgetRenderLists()
{
    // While recording, m_recording points into this map, and clearing it would leave that pointer
    // dangling.
    if (!m_recording)
        m_renderLists.clear();
}

// With a resting camera at M, the first visit notes M and returns false, the second records while
// drawing, and the third replays if the revision is unchanged. Groups nested in one being recorded
// get false, so their drawables land in the outer list.
bool TevkRenderSceneVistor::traverseKeptList(TevkGroup& group)
{
    if (!m_keepsRenderLists || m_recording || m_traversalMode != TRAVERSE_ALL_CHILDREN)
        return false;
    RenderList& list = m_renderLists[&group];
    const quint64 revision = group.getRenderRevision();
    const QMatrix4x4 modelView = getModelViewMatrix();
    if (list.revision == revision && list.traversalMask == m_traversalMask && list.modelView == modelView) {
        replay(list);
        return true;
    }
    // A resting camera: a change below the group (a hover, a selection) is recorded at once, so
    // that the frames after it replay.
    const bool again = list.seenMask == m_traversalMask && list.seenModelView == modelView;
    list.seenMask = m_traversalMask;
    list.seenModelView = modelView;
    // The white line pass leaves nodes out: a list is recorded from a full walk only.
    if (!again || m_whiteLine || list.unrecordableRevision == revision)
        return false;

    // Revision 0 marks the list as empty until the recording has succeeded.
    list.revision = 0;
    list.entries.clear();
    list.chains.clear();
    m_recording = &list;
    // These depths separate what lies above the group, which is read afresh at replay, from what
    // is recorded below it.
    m_recordStateDepth = m_stateSetStack.size();
    m_recordPathDepth = m_nodePath.size();
    m_recordSpoiled = false;
    group.traverseChildren(*this);
    m_recording = nullptr;
    ++m_recordedLists;
    // A draw that changed the scene below the group leaves a list of what was, not what is.
    if (m_recordSpoiled || group.getRenderRevision() != revision) {
        // Only a spoiled walk bars this revision from another try. If the scene merely changed
        // during the walk, the next visit may record again.
        if (m_recordSpoiled)
            list.unrecordableRevision = revision;
        list.entries.clear();
        list.chains.clear();
        // The children have been drawn already; returning false would make the group draw them a
        // second time.
        return true;
    }
    list.revision = revision;
    list.traversalMask = m_traversalMask;
    list.modelView = modelView;
    return true;
}

// Entries refer to their sets by index into chains, and a new chain is added only when it differs
// from the last one. Drawables under S, S, T, S give the chains S, T, S and the indices 0, 1, 2
// with the first used twice.
void TevkRenderSceneVistor::recordEntry(TevkDrawable& node, const QMatrix4x4& modelView)
{
    RenderList& list = *m_recording;
    ListEntry entry;
    entry.drawable = &node;
    entry.modelView = modelView;
    for (size_t i = m_recordPathDepth; i < m_nodePath.size(); ++i) {
        if ((m_nodePath[i]->getNodeMask() & TevkNode::WhiteLineMask) == 0) {
            entry.whiteLine = false;
            break;
        }
    }
    const int below = m_stateSetStack.size() - m_recordStateDepth;
    bool sameChain = !list.chains.isEmpty() && list.chains.last().size() == below;
    for (int i = 0; sameChain && i < below; ++i)
        sameChain = list.chains.last().at(i) == m_stateSetStack.at(m_recordStateDepth + i);
    if (!sameChain)
        list.chains.append(m_stateSetStack.mid(m_recordStateDepth));
    entry.chain = list.chains.size() - 1;
    list.entries.push_back(entry);
}

void TevkRenderSceneVistor::replay(const RenderList& list)
{
    ++m_replayedLists;
    const int depth = m_stateSetStack.size();
    // No entry has chain -1, so the first one drawn always installs its sets.
    int chain = -1;
    // The walk's stack top while a drawable draws is its place's matrix; drawables may read it.
    pushModelViewMatrix(getModelViewMatrix());
    for (const ListEntry& entry : list.entries) {
        if (m_whiteLine && !entry.whiteLine)
            continue;
        if (entry.chain != chain) {
            // Cuts off the previous entry's chain but keeps the sets above the group. Entries with
            // the same chain leave the path untouched, and followStateSetStack then finds nothing
            // to do.
            m_stateSetStack.resize(depth);
            m_stateSetStack += list.chains.at(entry.chain);
            chain = entry.chain;
        }
        m_modelViewStack.last() = entry.modelView;
        drawDrawable(*entry.drawable, entry.modelView);
    }
    popModelViewMatrix();
    // Takes the last chain off, leaving the path as the caller had it.
    m_stateSetStack.resize(depth);
}
