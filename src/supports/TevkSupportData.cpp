/*
 * Turns raw triangles, read from a binary STL or set by a builder, into a finished support mesh,
 * and draws it. finishMesh replaces the raw arrays with welded, centred ones and derives colours,
 * normals and half-edges from those, passing the mesh through accept into a functor at each stage.
 * draw has formDrawBuffer expand the welded mesh back to one position per corner, so that
 * positions, normals and colours line up entry by entry for glDrawArrays. Drawing needs a current
 * OpenGL context, while loading and finishing work on the arrays alone.
 */
#include "TevkSupportData.h"

#include "CollectVertexesFunctor.h"
#include "PrimitiveFunctor.h"
#include "PrimitiveIndexFunctor.h"
#include "TevkGenNormalFunctor.h"
#include "TevkGeneratePickColorFunctor.h"
#include "TevkRenderInfo.h"
#include "TevkTopologyFunctor.h"
#include "TevkUnifyVertFunctor.h"
#include "TriangleFunctor.h"
#include "TriangleIndexFunctor.h"

#include <QDebug>
#include <QFile>
#include <QMatrix4x4>
#include <QOpenGLBuffer>
#include <QOpenGLShaderProgram>
#include <QtEndian>

namespace {

void destroyBuffer(QOpenGLBuffer* buffer)
{
    buffer->destroy();
    delete buffer;
}

// The new buffer is left bound to its target; the caller releases it.
QSharedPointer<QOpenGLBuffer> makeBuffer(QOpenGLBuffer::Type type, const void* data, int bytes)
{
    QSharedPointer<QOpenGLBuffer> buffer(new QOpenGLBuffer(type), destroyBuffer);
    buffer->setUsagePattern(QOpenGLBuffer::StaticDraw);
    buffer->create();
    buffer->bind();
    buffer->allocate(data, bytes);
    return buffer;
}

// A short read still adds the bytes it got to bytesRead, but leaves value unset and returns false.
// STL floats are little-endian, so the conversion keeps them right on any host.
bool readFloat(QFile& file, float& value, qint64& bytesRead)
{
    char raw[4];
    const qint64 got = file.read(raw, 4);
    if (got > 0)
        bytesRead += got;
    if (got != 4)
        return false;
    value = qFromLittleEndian<float>(reinterpret_cast<const uchar*>(raw));
    return true;
}

} // namespace

TevkSupportData::TevkSupportData() = default;

TevkSupportData::~TevkSupportData() = default;

void TevkSupportData::accept(TevkNodeVistor& visitor)
{
    acceptAs(visitor, *this);
}

void TevkSupportData::accept(TevkNodeVistor* visitor)
{
    if (visitor)
        tevkApplyAs(*visitor, *this);
}

void TevkSupportData::accept(PrimitiveFunctor& functor) const
{
    if (!hasMesh())
        return;
    functor.setVertexArray(m_vertices->size(), m_vertices->constData());
    functor.drawElements(GL_TRIANGLES, m_indices->size(), m_indices->constData());
}

void TevkSupportData::accept(PrimitiveIndexFunctor& functor) const
{
    if (!hasMesh())
        return;
    functor.setVertexArray(m_vertices->size(), m_vertices->constData());
    functor.drawElements(GL_TRIANGLES, m_indices->size(), m_indices->constData());
}

// Maps each vertex instead of the corners of m_box, so a turned part still gets a tight box.
// Without vertices the box comes back as constructed.
TevkBoundingBoxf TevkSupportData::computeBoundingBox(const QMatrix4x4& matrix)
{
    TevkBoundingBoxf box;
    if (!m_vertices)
        return box;
    for (const QVector3D& v : qAsConst(*m_vertices))
        box.expandBy(matrix.map(v));
    return box;
}

void TevkSupportData::genBoundBox()
{
    if (!m_vertices)
        return;
    for (const QVector3D& v : qAsConst(*m_vertices))
        m_box.expandBy(v);
}

// Moves the vertices in place and the stored box with them: Z from 2 to 10 has its centre at 6 and
// becomes -4 to 4. The box must be widened first, as the centre is taken from it.
void TevkSupportData::correctVertexArray()
{
    if (!m_vertices || m_vertices->isEmpty())
        return;
    genBoundBox();
    const QVector3D centre = (m_box.minimum() + m_box.maximum()) / 2.0f;
    for (QVector3D& v : *m_vertices)
        v -= centre;
    m_box = TevkBoundingBoxf(m_box.minimum() - centre, m_box.maximum() - centre);
}

bool TevkSupportData::initDataFromStl(TevkSupportData* data, const QString& path)
{
    if (!data)
        return false;
    QFile file(path);
    // A failed open is only logged here; the isOpen test below is what makes the load return
    // false.
    if (!file.open(QIODevice::ReadOnly))
        qDebug() << "open support File is error!";
    const qint64 fileSize = file.size();
    char header[4];
    // A binary STL starts with 80 free bytes, then a 32-bit triangle count, so the records begin
    // at byte 84.
    if (!file.isOpen() || !file.seek(80) || file.read(header, 4) != 4) {
        qDebug() << "ModelLoader: error reading binary header triangle count";
        return false;
    }
    const quint32 count = qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(header));
    qDebug() << "ModelLoader: binary header triangle count: " << count;
    // Each record takes 50 bytes, so 12 triangles need at least 684. The 64-bit product keeps a
    // huge count from wrapping round to a small size that would pass.
    if (fileSize < 84 + 50 * qint64(count)) {
        qDebug() << "support attachment not legal!";
        return false;
    }
    qDebug() << "support attachment file is legal!";

    auto vertices = QSharedPointer<QVector<QVector3D>>::create();
    auto indices = QSharedPointer<QVector<unsigned int>>::create();
    unsigned int k = 0;
    // Whole records past the announced count are read as further triangles.
    while (!file.atEnd()) {
        qint64 bytes = 0;
        float values[12];
        bool complete = true;
        // readFloat stands before complete in the condition, so it runs for all twelve floats even
        // after one has failed.
        for (float& value : values)
            complete = readFloat(file, value, bytes) && complete;
        // Twelve floats make 48 bytes. A tail too short for that fails the whole load, not just
        // its last triangle.
        if (!complete || bytes != 48) {
            qDebug() << "ModelLoader: end of file before triangle done reading";
            return false;
        }
        // Corner 1 takes values 3 to 5, corner 2 takes 6 to 8 and corner 3 takes 9 to 11. Values 0
        // to 2 are the facet normal, dropped because finishMesh computes normals itself.
        for (int corner = 1; corner <= 3; ++corner)
            vertices->append(QVector3D(values[corner * 3], values[corner * 3 + 1], values[corner * 3 + 2]));
        // Corners are numbered without sharing, 0 1 2 and then 3 4 5; welding joins equal
        // positions later.
        indices->append(k);
        indices->append(k + 1);
        indices->append(k + 2);
        // Steps over the two attribute bytes that end the 50-byte record.
        file.skip(2);
        k += 3;
    }
    qDebug() << "read support File is finished";
    // data is first touched here, after the last failing return, which keeps it unchanged when a
    // load fails.
    data->setVertexArray(vertices);
    data->setIndiceArray(indices);
    finishMesh(data);
    return true;
}

// The order matters: later stages read what earlier ones stored on data. Runs on the raw arrays in
// place of any derived ones already set.
void TevkSupportData::finishMesh(TevkSupportData* data)
{
    if (!data)
        return;
    auto welded = QSharedPointer<QVector<QVector3D>>::create();
    auto weldedIndices = QSharedPointer<QVector<unsigned int>>::create();
    {
        TriangleFunctor<TevkUnifyVertFunctor> weld;
        // The output goes to separate arrays because the functor is still reading data's own while
        // it welds.
        weld.setOutputVertexArray(welded.data());
        weld.setOutputIndexArray(weldedIndices.data());
        data->accept(weld);
    }
    data->setVertexArray(welded);
    data->setIndiceArray(weldedIndices);
    // Centring edits the welded array just set, so the raw array the caller passed in keeps its
    // positions.
    data->correctVertexArray();

    auto colors = QSharedPointer<QVector<QVector4D>>::create();
    TriangleIndexFunctor<TevkGeneratePickColorFunctor> pick;
    pick.setColorArray(colors.data());
    data->accept(pick);
    data->setColorArray(colors);

    auto normals = QSharedPointer<QVector<QVector3D>>::create();
    TriangleFunctor<TevkGenNormalFunctor> normal;
    normal.setOutputNormalArray(normals.data());
    data->accept(normal);
    data->setNormalArray(normals);

    auto halfEdges = QSharedPointer<std::vector<HalfEdge>>::create();
    // Neighbouring triangles can be matched along an edge only if they use the same indices for
    // it, so this has to follow the weld.
    TriangleIndexFunctor<TevkTopologyFunctor> topology;
    topology.setHalfEdgeArray(halfEdges.get());
    data->accept(topology);
    data->setHalfEdges(halfEdges);
}

// Needs a current context, for which the functions are resolved and the buffers made. Missing
// arrays give empty buffers and zero entry counts, which draw takes into account.
void TevkSupportData::formDrawBuffer(TevkSupportData* data)
{
    if (!data)
        return;
    // A cube welded to 8 vertices with 12 triangles yields 36 positions here, matching its 36
    // corner normals and colours.
    TriangleFunctor<CollectVertexesFunctor> corners;
    data->accept(corners);
    data->initializeOpenGLFunctions();
    const QVector<QVector3D>& positions = corners.vertexes();
    data->m_vertexEntries = positions.size();
    data->m_normalEntries = data->m_normals ? data->m_normals->size() : 0;
    data->m_colorEntries = data->m_colors ? data->m_colors->size() : 0;
    data->m_vertexBuffer =
        makeBuffer(QOpenGLBuffer::VertexBuffer, positions.constData(), int(positions.size() * int(sizeof(QVector3D))));
    const QVector<unsigned int> noIndices;
    const QVector<unsigned int>& indices = data->m_indices ? *data->m_indices : noIndices;
    data->m_indexBuffer =
        makeBuffer(QOpenGLBuffer::IndexBuffer, indices.constData(), int(indices.size() * int(sizeof(unsigned int))));
    // Index and array buffers bind to separate targets, so this one is released by itself; the
    // three array buffers replace each other and only the last needs releasing.
    data->m_indexBuffer->release();
    const QVector<QVector3D> noNormals;
    const QVector<QVector3D>& normals = data->m_normals ? *data->m_normals : noNormals;
    data->m_normalBuffer =
        makeBuffer(QOpenGLBuffer::VertexBuffer, normals.constData(), int(normals.size() * int(sizeof(QVector3D))));
    const QVector<QVector4D> noColors;
    const QVector<QVector4D>& colors = data->m_colors ? *data->m_colors : noColors;
    data->m_colorBuffer =
        makeBuffer(QOpenGLBuffer::VertexBuffer, colors.constData(), int(colors.size() * int(sizeof(QVector4D))));
    data->m_colorBuffer->release();
}

void TevkSupportData::draw(TevkRenderInfo& renderInfo)
{
    if (!m_vertices)
        return;
    QOpenGLShaderProgram* program = renderInfo.getProgram();
    if (!program)
        return;
    // This comes before the m_buffersFormed test because it may clear that flag. NewBuffers needs
    // no function setup of its own, since formDrawBuffer does it; NewFunctions keeps the buffers
    // and only resolves the functions again.
    switch (m_context.follow()) {
    case TevkGLContextBinding::NewBuffers:
        m_buffersFormed = false; // a template mesh first drawn by another view's context
        break;
    case TevkGLContextBinding::NewFunctions:
        initializeOpenGLFunctions();
        break;
    case TevkGLContextBinding::SameContext:
        break;
    }
    if (!m_buffersFormed) {
        formDrawBuffer(this);
        m_buffersFormed = true;
    }
    const struct
    {
        const char* name;
        QOpenGLBuffer* buffer;
        int tupleSize;
        int entries;
    } attributes[] = {{"a_position", m_vertexBuffer.data(), 3, m_vertexEntries},
                      {"a_normal", m_normalBuffer.data(), 3, m_normalEntries},
                      {"a_color", m_colorBuffer.data(), 4, m_colorEntries}};
    // The index count equals the number of triangle corners, the most that can be drawn.
    int count = m_indices ? m_indices->size() : 0;
    for (const auto& attribute : attributes) {
        const int location = program->attributeLocation(attribute.name);
        // An attribute the shader does not use has location -1; it is skipped and does not limit
        // the count.
        if (location == -1 || !attribute.buffer)
            continue;
        // Never read past a buffer's end: an attribute array shorter than the corners bounds them.
        count = std::min(count, attribute.entries);
        attribute.buffer->bind();
        program->enableAttributeArray(location);
        program->setAttributeBuffer(location, GL_FLOAT, 0, attribute.tupleSize,
                                    attribute.tupleSize * int(sizeof(float)));
        // Releasing is fine here, as the attribute setup has already recorded which buffer it
        // reads from.
        attribute.buffer->release();
    }
    // Keeps whole triangles only: 36 corners with just 32 colours give 32, cut to 30, so 10
    // triangles are drawn.
    count -= count % 3;
    if (count > 0)
        glDrawArrays(GL_TRIANGLES, 0, count);
}
