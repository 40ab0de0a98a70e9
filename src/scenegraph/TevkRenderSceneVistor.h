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
    void setWhiteLine(bool whiteLine) { m_whiteLine = whiteLine; }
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
    bool m_whiteLine = false; // while set, nodes without TevkNode::WhiteLineMask are neither drawn nor entered
};
