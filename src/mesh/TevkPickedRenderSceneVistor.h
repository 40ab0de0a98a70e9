/*
 * Declares the picking pass and the state it keeps between drawing and lookup. A caller resets it,
 * sets the program and projection, pushes a view matrix as the base of the stack, runs the
 * traversal and then queries with the pixels read. Resetting comes first because it also clears
 * the program and matrices, and it must not come between drawing and querying, as it empties the
 * identifier map.
 */
#pragma once

#include "TevkVisits.h"

#include <QColor>
#include <QMap>
#include <QMatrix4x4>
#include <QVector>

class QOpenGLShaderProgram;

class TevkModelData;
class TevkModelInstance;
// Draws every model mesh in a flat colour that encodes a small identifier, so that a pixel read
// back names the model instance under it.
class TevkPickedRenderSceneVistor : public TevkNodeVistor,
                                    public TevkVisits<TevkModelInstance>,
                                    public TevkVisits<TevkModelData>
{
public:
    TevkPickedRenderSceneVistor();

    void setShaderProgram(QOpenGLShaderProgram* program) { m_program = program; }
    QOpenGLShaderProgram* getShaderProgram() const { return m_program; }
    // Not a stack, unlike the model-view pair: a push replaces the projection and a pop sets
    // identity, not the previous matrix.
    void pushProjectionMatrix(const QMatrix4x4& projection) { m_projection = projection; }
    void popProjectionMatrix() { m_projection.setToIdentity(); }
    void pushModelViewMatrix(const QMatrix4x4& modelView) { m_modelViewStack.append(modelView); }
    void popModelViewMatrix();
    QMatrix4x4 getModelViewMatrix() const;

    void reset() override;

    using TevkNodeVistor::apply;
    void apply(TevkTransform& node) override;
    void apply(TevkModelInstance& node) override;
    void apply(TevkModelData& node) override;

    TevkModelInstance* queryPickedInstance(const QColor& color) const;
    QVector<TevkModelInstance*> queryPickedInstances(const QVector<QColor>& colors) const;

    static QColor encodeIdentifier(unsigned int identifier);
    static unsigned int decodeIdentifier(const QColor& color);

private:
    void enterTransform(TevkTransform& node);

    QOpenGLShaderProgram* m_program = nullptr; // not owned; null draws nothing
    QVector<QMatrix4x4> m_modelViewStack;
    QMatrix4x4 m_projection;
    TevkModelInstance* m_currentInstance = nullptr; // not owned
    // Holds plain pointers, so a query made after an instance is deleted would return a dangling
    // one.
    QMap<unsigned int, TevkModelInstance*> m_identifiers;
    unsigned int m_nextIdentifier = 0;
};
