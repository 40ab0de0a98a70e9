#pragma once

#include "TevkVisits.h"

#include <QMatrix4x4>
#include <QVector>

class QOpenGLShaderProgram;
class TevkSupportData;
class TevkSupportInstance;

// Draws one chosen support part in the face-index colours of its mesh, so that the pixel under
// the cursor names the triangle of that part and the exact point on it can be found.
class TevkRendOneSupportPickVistor : public TevkNodeVistor,
                                     public TevkVisits<TevkSupportInstance>,
                                     public TevkVisits<TevkSupportData>
{
public:
    TevkRendOneSupportPickVistor();

    void setProjectionMatrix(const QMatrix4x4& projection) { m_projectionMatrix = projection; }
    void setViewMatrix(const QMatrix4x4& view) { m_viewMatrix = view; }
    void setRenderedSupportInstance(TevkSupportInstance* part) { m_renderedSupportInstance = part; }
    // Positions in a_position, face colours in a_color; not owned.
    void setProgram(QOpenGLShaderProgram* program) { m_program = program; }

    QMatrix4x4 getModelMatrix() const;
    void pushModelMatrix(const QMatrix4x4& model) { m_modelStack.append(model); }
    void popModelMatrix();

    using TevkNodeVistor::apply;
    void apply(TevkTransform& node) override;
    void apply(TevkSupportInstance& node) override;
    void apply(TevkSupportData& node) override;

private:
    void enter(TevkTransform& node);

    QMatrix4x4 m_projectionMatrix;
    QMatrix4x4 m_viewMatrix;
    QVector<QMatrix4x4> m_modelStack;
    TevkSupportInstance* m_renderedSupportInstance = nullptr; // not owned
    QOpenGLShaderProgram* m_program = nullptr;                // not owned
};
