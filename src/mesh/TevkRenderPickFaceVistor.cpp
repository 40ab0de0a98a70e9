/*
 * Draws meshes with a face-picking program that the constructor builds from shader resources and
 * binds. Entering an instance computes its matrix, which the meshes below it then combine with the
 * view.
 */
#include "TevkRenderPickFaceVistor.h"

#include "TevkModelData.h"
#include "TevkModelInstance.h"
#include "TevkRenderInfo.h"

#include <QOpenGLShaderProgram>

TevkRenderPickFaceVistor::TevkRenderPickFaceVistor()
    : TevkNodeVistor(TRAVERSE_ALL_CHILDREN), m_program(QSharedPointer<QOpenGLShaderProgram>::create())
{
    m_program->addShaderFromSourceFile(QOpenGLShader::Vertex, ":/shader/vshaderPickFace.glsl");
    m_program->addShaderFromSourceFile(QOpenGLShader::Fragment, ":/shader/fshaderPickFace.glsl");
    m_program->link();
    m_program->bind();
}

void TevkRenderPickFaceVistor::apply(TevkModelInstance& node)
{
    // Starts from identity because the matrix of the instance visited before is still stored here
    // and must not carry over into this one.
    m_model.setToIdentity();
    node.computeLocalToWorldMatrix(m_model);
    traverse(node);
}

void TevkRenderPickFaceVistor::apply(TevkModelData& node)
{
    m_program->setUniformValue("projection", m_projection);
    m_program->setUniformValue("modelView", m_view * m_model);
    TevkRenderInfo info;
    info.setProgram(m_program.data());
    node.draw(info);
}
