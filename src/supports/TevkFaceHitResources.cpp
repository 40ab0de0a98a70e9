#include "TevkFaceHitResources.h"

#include "TevkModelInstance.h"
#include "TevkRendSupportFilterFaceVisitor.h"

#include <QDebug>
#include <QImage>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>

namespace {
const char* const kObjectName = "TevkFaceHitResources";
}

TevkFaceHitResources* TevkFaceHitResources::forCurrentContext()
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context) {
        qWarning() << "Hit test without a current OpenGL context.";
        return nullptr;
    }
    auto* found = context->findChild<TevkFaceHitResources*>(QLatin1String(kObjectName), Qt::FindDirectChildrenOnly);
    if (found)
        return found;
    auto* made = new TevkFaceHitResources;
    if (!made->create()) {
        delete made;
        return nullptr;
    }
    made->setObjectName(QLatin1String(kObjectName));
    made->setParent(context);
    // The GL objects go while the context can still free them.
    QObject::connect(
        context, &QOpenGLContext::aboutToBeDestroyed, made, [made] { delete made; }, Qt::DirectConnection);
    return made;
}

TevkFaceHitResources::~TevkFaceHitResources()
{
    delete m_fbo;
}

bool TevkFaceHitResources::create()
{
    m_program = QSharedPointer<QOpenGLShaderProgram>::create();
    if (!m_program->addShaderFromSourceFile(QOpenGLShader::Vertex, ":/vshaderRendFaceForSupport.glsl") ||
        !m_program->addShaderFromSourceFile(QOpenGLShader::Fragment, ":/fshaderRendFaceForSupport.glsl") ||
        !m_program->link()) {
        qWarning() << "Hit test program not built:" << m_program->log();
        return false;
    }
    QOpenGLFramebufferObjectFormat format;
    format.setAttachment(QOpenGLFramebufferObject::Depth);
    format.setSamples(0); // a multi-sampled edge would blend two face colours into a third face
    m_fbo = new QOpenGLFramebufferObject(kImageSize, kImageSize, format);
    if (!m_fbo->isValid()) {
        qWarning() << "Hit test framebuffer not made.";
        return false;
    }
    return true;
}

QImage TevkFaceHitResources::render(TevkModelInstance& instance, const QMatrix4x4& projection, const QMatrix4x4& view,
                                    Cull cull)
{
    QOpenGLFunctions* f = QOpenGLContext::currentContext()->functions();
    GLint framebuffer = 0, program = 0, cullMode = GL_BACK;
    GLint viewport[4] = {0, 0, 0, 0};
    GLfloat clear[4] = {0, 0, 0, 0};
    GLboolean depthMask = GL_TRUE;
    f->glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    f->glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    f->glGetIntegerv(GL_CULL_FACE_MODE, &cullMode);
    f->glGetIntegerv(GL_VIEWPORT, viewport);
    f->glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    f->glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    const bool depthTest = f->glIsEnabled(GL_DEPTH_TEST);
    const bool culling = f->glIsEnabled(GL_CULL_FACE);
    const bool blend = f->glIsEnabled(GL_BLEND);
    const bool dither = f->glIsEnabled(GL_DITHER);

    m_fbo->bind();
    f->glViewport(0, 0, kImageSize, kImageSize);
    f->glClearColor(1, 1, 1, 1);
    f->glEnable(GL_DEPTH_TEST);
    f->glDepthMask(GL_TRUE);
    f->glDisable(GL_BLEND);
    f->glDisable(GL_DITHER);
    if (cull == Cull::None) {
        f->glDisable(GL_CULL_FACE);
    } else {
        f->glEnable(GL_CULL_FACE);
        f->glCullFace(cull == Cull::Front ? GL_FRONT : GL_BACK);
    }
    f->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    {
        TevkRendSupportFilterFaceVisitor draw(m_program);
        draw.setProjectionMatrix(projection);
        draw.setViewMatrix(view);
        instance.accept(draw);
    }
    const QImage image = m_fbo->toImage();

    f->glBindFramebuffer(GL_FRAMEBUFFER, GLuint(framebuffer));
    f->glUseProgram(GLuint(program));
    f->glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    f->glClearColor(clear[0], clear[1], clear[2], clear[3]);
    f->glDepthMask(depthMask);
    f->glCullFace(GLenum(cullMode));
    depthTest ? f->glEnable(GL_DEPTH_TEST) : f->glDisable(GL_DEPTH_TEST);
    culling ? f->glEnable(GL_CULL_FACE) : f->glDisable(GL_CULL_FACE);
    blend ? f->glEnable(GL_BLEND) : f->glDisable(GL_BLEND);
    dither ? f->glEnable(GL_DITHER) : f->glDisable(GL_DITHER);
    return image;
}

QMatrix4x4 TevkFaceHitResources::lookAt(const QVector3D& from, const QVector3D& to)
{
    const QVector3D forward = (to - from).normalized();
    QVector3D up(0, 1, 0);
    if (QVector3D::crossProduct(forward, up).length() < 1e-6f)
        up = QVector3D(0, 0, 1);
    QMatrix4x4 view;
    view.lookAt(from, to, up);
    return view;
}

quint32 TevkFaceHitResources::faceAt(const QImage& image, int column, int row)
{
    const QRgb pixel = image.pixel(column, row);
    return quint32(qRed(pixel)) | quint32(qGreen(pixel)) << 8 | quint32(qBlue(pixel)) << 16;
}
