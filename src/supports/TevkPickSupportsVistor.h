#pragma once

#include "TevkVisits.h"

#include <QColor>
#include <QMap>
#include <QMatrix4x4>
#include <QVector>

class QOpenGLShaderProgram;
class TevkSupportData;
class TevkSupportInstance;

// Draws every pickable support part below the support container in a colour of its own and
// remembers which part got which colour, so that pixels read back name parts. The caller binds a
// framebuffer cleared to a colour no part gets (white), pushes the view's projection and view
// matrix and lets the container accept the visitor. Valid for queries until the scene changes.
class TevkPickSupportsVistor : public TevkNodeVistor,
                               public TevkVisits<TevkSupportInstance>,
                               public TevkVisits<TevkSupportData>
{
public:
    TevkPickSupportsVistor();

    // Positions in a_position, uniforms modelView, projection and color; not owned.
    void setPProgram(QOpenGLShaderProgram* program) { m_program = program; }
    QOpenGLShaderProgram* pProgram() const { return m_program; }
    // Bodies, heads and feet as well while supports are drawn see-through.
    void setIgnoreAlpha(bool ignore) { m_ignoreAlpha = ignore; }
    void setTransparency(float transparency) { m_transparency = transparency; }
    // Part ids are 24-bit colours with white for the background: a pass with more parts than can be
    // told apart is refused (nothing is picked) rather than letting two parts share a colour. The
    // limit is that of face picking; tests lower it.
    void setMaxPickableParts(qint64 count) { m_maxParts = count; }
    bool pickingRefused() const { return m_refused; }

    void pushProjectionMatrix(const QMatrix4x4& projection) { m_projectionMatrix = projection; }
    void popProjectionMatrix() { m_projectionMatrix.setToIdentity(); }
    QMatrix4x4 getProjectionMatrix() const { return m_projectionMatrix; }
    void pushModelViewMatrix(const QMatrix4x4& modelView) { m_modelViewStack.append(modelView); }
    void popModelViewMatrix();
    QMatrix4x4 getModelViewMatrix() const;

    void reset() override;

    using TevkNodeVistor::apply;
    void apply(TevkTransform& node) override;
    void apply(TevkSupportInstance& node) override;
    void apply(TevkSupportData& node) override;

    // The part drawn in that colour, or null (background, another object, no pass yet).
    TevkSupportInstance* queryPickedSupport(const QColor& color) const;
    // The parts of the colours in order; colours of no part are skipped.
    QVector<TevkSupportInstance*> queryPickedSupports(const QVector<QColor>& colors) const;

private:
    QOpenGLShaderProgram* m_program = nullptr; // not owned
    QVector<QMatrix4x4> m_modelViewStack;
    QMatrix4x4 m_projectionMatrix;
    QMap<int, TevkSupportInstance*> m_colorIdTable; // colour id -> part node, not owned
    TevkSupportInstance* m_currentSupport = nullptr;
    int m_colorIdCounter = 0;
    qint64 m_maxParts;
    bool m_refused = false;
    float m_transparency = 1.0f; // of the supports as drawn; below 0.999 they are see-through
    bool m_ignoreAlpha = false;
};
