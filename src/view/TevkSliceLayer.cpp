#include "TevkSliceLayer.h"

#include "BlendFunc.h"
#include "TevkRenderInfo.h"
#include "TevkStateSet.h"
#include "Texture2D.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>

TevkSliceLayer::TevkSliceLayer()
    : m_texCoords({{0, 0}, {1, 0}, {1, 1}, {1, 1}, {0, 1}, {0, 0}}), m_vertexBuffer(QOpenGLBuffer::VertexBuffer),
      m_indexBuffer(QOpenGLBuffer::IndexBuffer), m_texCoordBuffer(QOpenGLBuffer::VertexBuffer)
{
}

TevkSliceLayer::~TevkSliceLayer() = default;

void TevkSliceLayer::setImage(const QImage& image)
{
    m_image = image.copy();
    auto texture = QSharedPointer<Texture2D>::create();
    texture->setImage(m_image);
    texture->setMagnificationFilter(QOpenGLTexture::Nearest);
    texture->setMinificationFilter(QOpenGLTexture::Nearest);
    texture->setWrapMode(QOpenGLTexture::DirectionS, QOpenGLTexture::ClampToEdge);
    texture->setWrapMode(QOpenGLTexture::DirectionT, QOpenGLTexture::ClampToEdge);
    // A layer picture is a mask: each texel must show as itself. Anisotropic sampling (16 was
    // asked for) makes Mesa blend neighbouring texels even with nearest filters, smearing thin
    // walls, so the picture is sampled plainly.
    texture->setMaximumAnisotropy(1.0f);
    QSharedPointer<TevkStateSet> stateSet = getOrCreateStateSet();
    stateSet->setTextureAttribute(0, texture);
    auto blend = QSharedPointer<BlendFunc>::create();
    blend->setFunction(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    stateSet->setAttribute(blend, TevkStateSet::OFF);
    stateSet->setMode(GL_BLEND, TevkStateSet::ON);
}

void TevkSliceLayer::setVertexArray(const QSharedPointer<QVector<QVector3D>>& vertices)
{
    m_vertices = vertices;
    m_dirty = true;
}

void TevkSliceLayer::setIndexArray(const QSharedPointer<QVector<unsigned int>>& indices)
{
    m_indices = indices;
    m_dirty = true;
}

void TevkSliceLayer::draw(TevkRenderInfo& renderInfo)
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    QOpenGLShaderProgram* program = renderInfo.getProgram();
    if (!context || !program)
        return;
    if (m_dirty) {
        if (m_vertexBuffer.isCreated())
            m_vertexBuffer.destroy();
        if (!m_vertices || m_vertices->isEmpty())
            return; // keeps waiting for data
        m_vertexBuffer.create();
        m_vertexBuffer.bind();
        m_vertexBuffer.allocate(m_vertices->constData(), int(m_vertices->size() * sizeof(QVector3D)));

        // A triangle naming a vertex the list does not hold would make OpenGL read past the
        // vertex buffer; such triangles are left out.
        QVector<unsigned int> indices;
        if (m_indices) {
            const unsigned int vertexCount = unsigned(m_vertices->size());
            indices.reserve(m_indices->size());
            for (int i = 0; i + 2 < m_indices->size(); i += 3) {
                const unsigned int a = m_indices->at(i), b = m_indices->at(i + 1), c = m_indices->at(i + 2);
                if (a < vertexCount && b < vertexCount && c < vertexCount)
                    indices << a << b << c;
            }
        }
        if (m_indexBuffer.isCreated())
            m_indexBuffer.destroy();
        m_indexBuffer.create();
        m_indexBuffer.bind();
        m_indexBuffer.allocate(indices.constData(), int(indices.size() * sizeof(unsigned int)));
        m_drawnIndexCount = indices.size();

        if (m_texCoordBuffer.isCreated())
            m_texCoordBuffer.destroy();
        m_texCoordBuffer.create();
        m_texCoordBuffer.bind();
        m_texCoordBuffer.allocate(m_texCoords.constData(), int(m_texCoords.size() * sizeof(QVector2D)));
        m_dirty = false;
    }
    if (m_drawnIndexCount == 0)
        return;

    const int position = program->attributeLocation("a_position");
    if (position >= 0) {
        m_vertexBuffer.bind();
        program->enableAttributeArray(position);
        program->setAttributeBuffer(position, GL_FLOAT, 0, 3, sizeof(QVector3D));
    }
    m_indexBuffer.bind();
    const int texcoord = program->attributeLocation("a_texcoord");
    // The coordinates fit the six corners of the picture rectangle. A longer list (outlines) gets
    // one constant coordinate instead of an array, so no vertex reads past the six.
    const bool texcoordArray = texcoord >= 0 && m_vertices->size() <= m_texCoords.size();
    if (texcoordArray) {
        m_texCoordBuffer.bind();
        program->enableAttributeArray(texcoord);
        program->setAttributeBuffer(texcoord, GL_FLOAT, 0, 2, sizeof(QVector2D));
    } else if (texcoord >= 0) {
        program->disableAttributeArray(texcoord);
        program->setAttributeValue(texcoord, QVector2D(0.0f, 0.0f));
    }
    program->setUniformValue("isImage", m_image.isNull() ? 0 : 1);
    context->functions()->glDrawElements(GL_TRIANGLES, m_drawnIndexCount, GL_UNSIGNED_INT, nullptr);
    if (position >= 0)
        program->disableAttributeArray(position);
    if (texcoordArray)
        program->disableAttributeArray(texcoord);
    m_indexBuffer.release();
    m_vertexBuffer.release();
}
