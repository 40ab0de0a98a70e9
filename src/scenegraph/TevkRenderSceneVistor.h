#pragma once

#include "TevkNodeVistor.h"
#include "TevkRenderInfo.h"
#include "TevkState.h"
#include "TevkStateSet.h"

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QMatrix4x4>
#include <QOpenGLFunctions>
#include <QPair>
#include <QVector>

#include <unordered_map>
#include <vector>

class QOpenGLShaderProgram;
class Uniform;

// Draws a scene with OpenGL. While it walks the graph it stacks the state sets on the path; at
// each drawable it brings its stacks of modes, attributes, textures and uniforms up to the path,
// entry by entry, and sends the resolved state to OpenGL, where it also sets "projection",
// "modelView" and "mirror" on the current program. "mirror" is 1 when the drawable's matrix turns
// its faces inside out (negative determinant).
//
// Drawables in a row under the same sets (the supports of a model under their group, or each
// under the same shared set) cost no stack work, no resolution and no state: the stacks follow
// the path only where it differs from what they hold, and a set is the same when its address and
// revision are (TevkStateSet::getRevision). Modes and textures are sent only when they differ
// from what was sent last; attributes when the resolved state changed; uniforms per program,
// when the program holds another uniform's value or an older revision of the same one at that
// location.
//
// What the traversal sent holds from reset() to the next reset(): whatever else sets state of its
// programs in between (a drawable that sets uniforms itself says so through
// TevkDrawable::setWritesProgramUniforms; other code calls forgetUploadedUniforms()) must not
// leave it believing values the programs no longer hold; other OpenGL state a drawable changes
// it changes through state sets it pushes and applies. Uniform locations are looked up once per
// program in that time too.
//
// Render lists: below a group that keeps one (TevkGroup::setRenderListKept) a visitor that keeps
// render lists records each drawable it draws with its model-view and the state sets pushed
// between the group and it, at a visit that enters the group with the model-view of the last
// visit (a resting camera). Later visits that find the group's render revision and that
// model-view unchanged replay the list: the same drawables in the same order, under the same sets
// and matrices, with no walk. Whatever the group's revision does not cover is read afresh at each
// replay: the state sets' contents, uniform values, the program, the projection, the sets pushed
// above the group, the white line pass and each drawable's draw matrix and drawing. A walk below
// the group that pushes a state set of its own (not a node's) cannot be replayed: the group is
// then walked until its revision changes.
class TevkRenderSceneVistor : public TevkNodeVistor, public QOpenGLFunctions
{
public:
    struct ModeStack
    {
        bool last = false;          // value last sent to OpenGL
        bool globalDefault = false; // wanted when no state set on the path holds the mode
        QVector<unsigned int> valueList;
    };
    using AttributePair = QPair<const TevkStateAttribute*, unsigned int>;
    struct AttributeStack
    {
        const TevkStateAttribute* last = nullptr;
        QSharedPointer<TevkStateAttribute> globalDefault; // made from the first attribute applied
        QVector<AttributePair> attributeList;
    };
    using ModeMap = QMap<unsigned int, ModeStack>;
    using AttributeMap = QMap<TevkStateSet::AttributeKey, AttributeStack>;
    using TextureAttributeMapList = QVector<AttributeMap>;
    using UniformPair = QPair<Uniform*, unsigned int>;
    using UniformStack = QVector<UniformPair>;
    using UniformMap = QMap<QString, UniformStack>;

    TevkRenderSceneVistor();

    TevkRenderSceneVistor* asRenderVisitor() override { return this; }
    void reset() override;

    void initFunctionsProc();

    void pushProjectionMatrix(const QMatrix4x4& projection) { m_projection = projection; }
    void popProjectionMatrix() { m_projection.setToIdentity(); }
    QMatrix4x4 getProjectionMatrix() const { return m_projection; }
    void pushModelViewMatrix(const QMatrix4x4& modelView) { m_modelViewStack.append(modelView); }
    // Leaves an empty stack as it is.
    void popModelViewMatrix();
    QMatrix4x4 getModelViewMatrix() const;

    void setGlobalMatrix(const QMatrix4x4& matrix) { m_globalMatrix = matrix; }
    QMatrix4x4 getGlobalMatrix() const { return m_globalMatrix; }
    void setShaderProgram(QOpenGLShaderProgram* program) { m_currentProgram = program; }
    QOpenGLShaderProgram* getShaderProgram() const { return m_currentProgram; }
    void setWhiteLine(bool whiteLine)
    {
        if (m_recording && whiteLine != m_whiteLine)
            m_recordSpoiled = true;
        m_whiteLine = whiteLine;
    }
    bool getWhiteLine() const { return m_whiteLine; }

    void ClearAllStateSet();

    void pushStateSet(TevkStateSet* stateSet);
    void popStateSet();
    int getStateSetStackSize() const { return m_stateSetStack.size(); }

    void applyState();
    void applyModeMap();
    void applyAttributeMap();
    void applyAttributeMapOnTexUnit(unsigned int unit, AttributeMap& map);
    void applyUniformMap();
    // The programs' uniforms are sent again at the next drawable, whatever was sent before.
    void forgetUploadedUniforms();

    void pushAttributeList(AttributeMap& map, const TevkStateSet::AttributeList& list);
    void popAttributeList(AttributeMap& map, const TevkStateSet::AttributeList& list);
    void applyMode(unsigned int mode, bool value, ModeStack& stack);
    void applyAttributeOnTexUnit(unsigned int unit, const TevkStateAttribute* attribute, AttributeStack& stack);
    void applyGlobalDefaultAttributeOnTexUnit(unsigned int unit, AttributeStack& stack);
    void setActiveTextureUnit(unsigned int unit);

    // Off by default: a visitor class derived from this one may draw an application node class in
    // its own way, which a replay would skip. Switching it off forgets the lists.
    void setKeepsRenderLists(bool keeps);
    bool keepsRenderLists() const { return m_keepsRenderLists; }
    // Called by the traverse of a group that keeps a render list: replays it, or walks the
    // children (recording them when it may). False when this visitor keeps no lists or is
    // recording one already: the group then walks its children itself.
    bool traverseKeptList(TevkGroup& group);
    void forgetRenderLists();
    // Counts since construction, for tests and the benchmark.
    quint64 replayedListCount() const { return m_replayedLists; }
    quint64 recordedListCount() const { return m_recordedLists; }

    using TevkNodeVistor::apply;
    void apply(TevkNode& node) override;
    void apply(TevkGroup& node) override;
    void apply(TevkTransform& node) override;
    void apply(TevkDrawable& node) override;

private:
    struct ResolvedUniform
    {
        const Uniform* uniform = nullptr;
        int location = -1; // in m_programState's program
    };
    // What the traversal knows of one program since reset().
    struct ProgramState
    {
        unsigned int programId = 0; // another id at the same address: a new program
        QHash<QByteArray, int> locations;
        QVector<quint64> uploaded; // by location: revision of the state set uniform sent, 0 unknown
        int projectionLocation = -1;
        int modelViewLocation = -1;
        int mirrorLocation = -1;
        bool projectionKnown = false;
        QMatrix4x4 projection;
        int mirror = -1; // -1 unknown
    };

    struct EnteredSet
    {
        TevkStateSet* set = nullptr; // not owned; may be gone once off the path
        quint64 revision = 0;        // of the set when its entries went onto the stacks
        int modes = 0;               // entries it put on the stacks, last in m_entered*
        int attributes = 0;          // textures' included
        int uniforms = 0;
    };

    struct ListEntry
    {
        TevkDrawable* drawable = nullptr; // not owned: removing it changes the group's revision first
        QMatrix4x4 modelView;             // of its place, before its computeDrawMatrix
        int chain = 0;                    // in RenderList::chains
        bool whiteLine = true;            // every node from the group down carries WhiteLineMask
    };
    struct RenderList
    {
        quint64 revision = 0; // of the group when recorded; 0: nothing to replay
        quint32 traversalMask = 0;
        QMatrix4x4 modelView;
        std::vector<ListEntry> entries;
        QVector<QVector<TevkStateSet*>> chains; // the sets pushed below the group; not owned
        // The last visit's: a list is recorded only when the group is entered with the same
        // model-view as at the last visit, so that the frames of a turning camera do not pay for
        // lists they never replay.
        quint32 seenMask = 0;
        QMatrix4x4 seenModelView;
        quint64 unrecordableRevision = 0; // a walk at this revision pushed sets of its own
    };

    void replay(const RenderList& list);
    void recordEntry(TevkDrawable& node, const QMatrix4x4& modelView);
    void drawDrawable(TevkDrawable& node, const QMatrix4x4& placeModelView);

    // Brings the stacks of modes, attributes and uniforms to the sets on the path: the sets
    // still the same from the bottom stay, the rest are taken off and the path's put on.
    void followStateSetStack();
    void enterStateSet(TevkStateSet* stateSet);
    void leaveStateSet();
    bool leftOut(const TevkNode& node) const;
    bool pushNodeStateSet(TevkNode& node);
    void popNodeStateSet(bool pushed);
    void resolveAttributes();
    void resolveUniforms();
    int uniformLocation(const QByteArray& name);
    void followCurrentProgram();
    void uploadStateUniforms();
    void uploadDrawUniforms(const QMatrix4x4& modelView);

    QVector<TevkStateSet*> m_stateSetStack; // not owned: the nodes keep their sets alive
    QVector<EnteredSet> m_enteredSets;      // the sets whose entries the stacks below hold
    // The stacks each entered set put an entry on, in order (the maps' nodes never move).
    QVector<QVector<unsigned int>*> m_enteredModes;
    QVector<QVector<AttributePair>*> m_enteredAttributes;
    QVector<UniformStack*> m_enteredUniforms;
    ModeMap m_modeMap;
    AttributeMap m_attributeMap;
    UniformMap m_uniformMap;
    TextureAttributeMapList m_textureAttributeMapList;
    QMatrix4x4 m_globalMatrix;
    QMatrix4x4 m_projection;
    QVector<QMatrix4x4> m_modelViewStack;
    QOpenGLShaderProgram* m_currentProgram = nullptr; // not owned
    TevkState m_state;
    TevkRenderInfo m_renderInfo;
    unsigned int m_activeTextureUnit = 0;

    // What the stacks resolve to, valid while m_stateDirty is false.
    bool m_stateDirty = true;
    QVector<const TevkStateAttribute*> m_resolvedAttributes; // in key order, defaults included
    QVector<ResolvedUniform> m_resolvedUniforms;             // in name order
    // Forgotten at reset(): a program may be relinked between frames (new locations, values back
    // to zero), and a deleted program's address and id may come back.
    std::unordered_map<const QOpenGLShaderProgram*, ProgramState> m_programStates;
    const QOpenGLShaderProgram* m_locationProgram = nullptr; // the program m_programState is of
    ProgramState* m_programState = nullptr;                  // in m_programStates
    bool m_keepsRenderLists = false;
    std::unordered_map<const TevkGroup*, RenderList> m_renderLists; // a list's revision tells a reused address
    RenderList* m_recording = nullptr; // in m_renderLists, while its group's children are walked
    int m_recordStateDepth = 0;        // sets on the path above the recorded group's children
    size_t m_recordPathDepth = 0;      // nodes on the node path down to the recorded group
    bool m_recordSpoiled = false;
    quint64 m_replayedLists = 0;
    quint64 m_recordedLists = 0;
    bool m_whiteLine = false; // while set, nodes without TevkNode::WhiteLineMask are neither drawn nor entered
};
