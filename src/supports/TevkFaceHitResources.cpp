/*
 * Draws a model off-screen with its triangles in index colours and reads the picture back, so that
 * a pixel tells which triangle is seen there. forCurrentContext() finds or makes the one set of GL
 * objects of a context. render() then saves the GL state, draws through a visitor, copies the
 * image out and restores the state, and faceAt() turns a pixel into an index. With own buffers on,
 * the visitor is handed this object so that it can call drawOwnBuffers(), which fills and reuses a
 * cache keyed by mesh address. The GL work needs the owning context current.
 */
#include "TevkFaceHitResources.h"

#include "TevkModelData.h"
#include "TevkModelInstance.h"
#include "TevkRendSupportFilterFaceVisitor.h"

#include <QDebug>
#include <QImage>
#include <QOpenGLBuffer>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>

#include <algorithm>

namespace {
// The lookup rests on this name: the class declares no Q_OBJECT, so findChild() cannot tell it by
// type from the context's other children.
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
    // A failed build is deleted rather than kept, so the next call tries again from the start.
    if (!made->create()) {
        delete made;
        return nullptr;
    }
    made->setObjectName(QLatin1String(kObjectName));
    // Being a child of the context is what lets the next findChild() return it. Deleting it on
    // aboutToBeDestroyed takes it off the child list, so the context does not delete it a second
    // time.
    made->setParent(context);
    // The GL objects go while the context can still free them.
    QObject::connect(
        context, &QOpenGLContext::aboutToBeDestroyed, made, [made] { delete made; }, Qt::DirectConnection);
    return made;
}

// A mesh's corner positions and face colours as this context's buffers, with the arrays they
// were made from: a mesh given new arrays gets new buffers.
struct TevkFaceHitResources::MeshBuffers
{
    // The addresses are only compared, never read through, to see whether the mesh still holds the
    // arrays copied here.
    const void* vertices = nullptr;
    const void* indices = nullptr;
    const void* colors = nullptr;
    int indexCount = 0;
    int positionCount = 0; // corners in the position buffer
    int colorCount = 0;    // entries in the colour buffer
    QOpenGLBuffer position{QOpenGLBuffer::VertexBuffer};
    QOpenGLBuffer color{QOpenGLBuffer::VertexBuffer};
};

// Defined here, where MeshBuffers is complete, because the map of unique_ptr needs its destructor.
TevkFaceHitResources::TevkFaceHitResources() = default;

// m_fbo is still null when the program failed to build, which delete accepts. The mesh buffers and
// the program go with the members afterwards.
TevkFaceHitResources::~TevkFaceHitResources()
{
    delete m_fbo;
}

void TevkFaceHitResources::dropMeshBuffers()
{
    for (auto& entry : m_meshBuffers) {
        entry.second->position.destroy();
        entry.second->color.destroy();
    }
    m_meshBuffers.clear();
}

void TevkFaceHitResources::drawOwnBuffers(const TevkModelData& mesh, QOpenGLShaderProgram& program)
{
    const QVector<QVector3D>* vertices = mesh.getVertexArray();
    const QVector<unsigned int>* indices = mesh.getIndexArray();
    const QVector<QVector4D>* colors = mesh.getColorArray();
    if (!indices || indices->isEmpty())
        return;
    std::unique_ptr<MeshBuffers>& slot = m_meshBuffers[&mesh];
    // Compared by address and size, not by content. A slot just added by the lookup is null and is
    // filled here too.
    if (!slot || slot->vertices != vertices || slot->indices != indices || slot->colors != colors ||
        slot->indexCount != indices->size() || slot->colorCount != (colors ? colors->size() : 0)) {
        if (slot) {
            slot->position.destroy();
            slot->color.destroy();
        }
        slot = std::make_unique<MeshBuffers>();
        slot->vertices = vertices;
        slot->indices = indices;
        slot->colors = colors;
        slot->indexCount = indices->size();
        // Positions are laid out corner by corner, so neighbouring triangles can differ in colour
        // and glDrawArrays() needs no index buffer.
        const QVector<QVector3D> corners = mesh.cornerPositions();
        slot->positionCount = corners.size();
        slot->position.create();
        slot->position.bind();
        slot->position.allocate(corners.constData(), int(corners.size() * int(sizeof(QVector3D))));
        slot->colorCount = colors ? colors->size() : 0;
        slot->color.create();
        slot->color.bind();
        if (colors)
            slot->color.allocate(colors->constData(), int(colors->size() * int(sizeof(QVector4D))));
        slot->color.release();
    }
    // As the mesh's own draw: never more corners than a buffer holds.
    int count = std::min({slot->indexCount, slot->positionCount, slot->colorCount});
    const struct
    {
        const char* name;
        QOpenGLBuffer* buffer;
        int tupleSize;
    } attributes[] = {{"a_position", &slot->position, 3}, {"a_color", &slot->color, 4}};
    for (const auto& attribute : attributes) {
        const int location = program.attributeLocation(attribute.name);
        if (location == -1)
            continue;
        // setAttributeBuffer() records the buffer bound at that moment, so bind() must come first
        // and the later release() does not undo it. Tuples are packed: 12 bytes per position, 16
        // per colour.
        attribute.buffer->bind();
        program.enableAttributeArray(location);
        program.setAttributeBuffer(location, GL_FLOAT, 0, attribute.tupleSize,
                                   attribute.tupleSize * int(sizeof(float)));
        attribute.buffer->release();
    }
    // Whole triangles only: 11 usable corners draw 9. Without colours the count is 0 and nothing
    // is drawn.
    count -= count % 3;
    if (count > 0)
        QOpenGLContext::currentContext()->functions()->glDrawArrays(GL_TRIANGLES, 0, count);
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
    // Depth lets the nearest triangle win a pixel, whatever the drawing order.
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
    // Everything changed below is read before m_fbo is bound, or the saved binding would be m_fbo
    // itself.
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
    // glClear() obeys the depth mask, so writing must be on before the clear or old depths would
    // remain.
    f->glDepthMask(GL_TRUE);
    f->glDisable(GL_BLEND);
    f->glDisable(GL_DITHER);
    if (cull == Cull::None) {
        f->glDisable(GL_CULL_FACE);
    } else {
        // The named side is the one left out: Cull::Front shows only triangles seen from behind.
        f->glEnable(GL_CULL_FACE);
        f->glCullFace(cull == Cull::Front ? GL_FRONT : GL_BACK);
    }
    f->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    {
        TevkRendSupportFilterFaceVisitor draw(m_program);
        if (m_ownMeshBuffers)
            draw.setOwnBuffers(this);
        draw.setProjectionMatrix(projection);
        draw.setViewMatrix(view);
        instance.accept(draw);
    }
    const QImage image = m_fbo->toImage();

    // Bound by its saved number, since m_fbo->release() would go to the context's default
    // framebuffer rather than the caller's.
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
    // A view along y makes the cross product vanish and y useless as up, so z takes over.
    if (QVector3D::crossProduct(forward, up).length() < 1e-6f)
        up = QVector3D(0, 0, 1);
    QMatrix4x4 view;
    view.lookAt(from, to, up);
    return view;
}

// Red is the low byte: a pixel of (1, 2, 0) gives 1 + 2 x 256 = 513, and the white clear colour
// gives kNoFace.
quint32 TevkFaceHitResources::faceAt(const QImage& image, int column, int row)
{
    const QRgb pixel = image.pixel(column, row);
    return quint32(qRed(pixel)) | quint32(qGreen(pixel)) << 8 | quint32(qBlue(pixel)) << 16;
}
