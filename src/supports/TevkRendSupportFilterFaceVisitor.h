#pragma once

#include "TevkRenderInfo.h"
#include "TevkVisits.h"

#include <QMatrix4x4>
#include <QSharedPointer>

class QOpenGLShaderProgram;
class TevkFaceHitResources;
class TevkModelData;
class TevkModelInstance;

// Draws the meshes of a model instance in the colours that encode their triangle indices, with
// the face-index program bound. Made right before the instance accepts it.
class TevkRendSupportFilterFaceVisitor : public TevkNodeVistor,
                                         public TevkVisits<TevkModelInstance>,
                                         public TevkVisits<TevkModelData>
{
public:
    // Uses the face-index program of the current context; draws nothing without one.
    TevkRendSupportFilterFaceVisitor();
    explicit TevkRendSupportFilterFaceVisitor(const QSharedPointer<QOpenGLShaderProgram>& program);

    void setProjectionMatrix(const QMatrix4x4& projection) { projectionMatrix = projection; }
    void setViewMatrix(const QMatrix4x4& view) { viewMatrix = view; }
    // Meshes are drawn from these resources' own buffers instead of through their draw().
    void setOwnBuffers(TevkFaceHitResources* resources) { ownBuffers = resources; }

    using TevkNodeVistor::apply;
    void apply(TevkModelInstance& node) override;
    void apply(TevkModelData& node) override;

    // False, with a message once per mesh, for a mesh whose triangles do not all get a colour of
    // their own: past 16 777 214 triangles two would share one and a hit could land on the wrong one.
    static bool canPickFaces(const TevkModelData& mesh);

private:
    QMatrix4x4 projectionMatrix;
    QMatrix4x4 viewMatrix;
    QMatrix4x4 modelMatrix;
    QSharedPointer<QOpenGLShaderProgram> program;
    TevkFaceHitResources* ownBuffers = nullptr;
    TevkRenderInfo renderInfo;
};
