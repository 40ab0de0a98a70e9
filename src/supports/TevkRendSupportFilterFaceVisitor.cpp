/*
 * Draws a model instance's meshes with the face-index program: the instance's visit works out the
 * model matrix, and the mesh visit sets the uniforms and draws. The program is bound once, in the
 * constructor, and the mesh visit relies on it still being current, so no other program may be
 * bound in between.
 */
#include "TevkRendSupportFilterFaceVisitor.h"

#include "TevkFaceHitResources.h"
#include "TevkMeshInputRules.h"
#include "TevkModelData.h"
#include "TevkModelInstance.h"

#include <QDebug>
#include <QMutex>
#include <QOpenGLShaderProgram>
#include <QSet>

namespace {
QSharedPointer<QOpenGLShaderProgram> currentFaceProgram()
{
    TevkFaceHitResources* resources = TevkFaceHitResources::forCurrentContext();
    return resources ? resources->program() : QSharedPointer<QOpenGLShaderProgram>();
}
} // namespace

TevkRendSupportFilterFaceVisitor::TevkRendSupportFilterFaceVisitor()
    : TevkRendSupportFilterFaceVisitor(currentFaceProgram())
{
}

TevkRendSupportFilterFaceVisitor::TevkRendSupportFilterFaceVisitor(
    const QSharedPointer<QOpenGLShaderProgram>& faceProgram)
    : TevkNodeVistor(TRAVERSE_ALL_CHILDREN), program(faceProgram)
{
    if (program)
        program->bind();
}

void TevkRendSupportFilterFaceVisitor::apply(TevkModelInstance& node)
{
    modelMatrix.setToIdentity();
    node.computeLocalToWorldMatrix(modelMatrix);
    traverse(node);
}

void TevkRendSupportFilterFaceVisitor::apply(TevkModelData& node)
{
    if (!program || !canPickFaces(node))
        return;
    program->setUniformValue("projection", projectionMatrix);
    program->setUniformValue("modelView", viewMatrix * modelMatrix);
    if (ownBuffers) {
        ownBuffers->drawOwnBuffers(node, *program);
        return;
    }
    renderInfo.setProgram(program.data());
    node.draw(renderInfo);
}

bool TevkRendSupportFilterFaceVisitor::canPickFaces(const TevkModelData& mesh)
{
    const QVector<unsigned int>* indices = mesh.getIndexArray();
    // Three indices make a triangle; a leftover one or two are dropped by the division, and a mesh
    // without indices counts as 0 and passes.
    const qint64 triangles = indices ? indices->size() / 3 : 0;
    if (triangles <= TevkMeshInputRules::kMaxPickableTriangles)
        return true;
    // Hit tests run by the thousand during generation: one message per mesh is enough.
    static QMutex mutex;
    // Shared by all visitors, so the mutex guards it against calls from several threads. The
    // addresses serve only as keys and are never dereferenced.
    static QSet<const TevkModelData*> told;
    QMutexLocker lock(&mutex);
    if (!told.contains(&mesh)) {
        told.insert(&mesh);
        qWarning().noquote() << "Face picking refused: a mesh of" << triangles << "triangles, more than"
                             << TevkMeshInputRules::kMaxPickableTriangles << "can be told apart.";
    }
    return false;
}
