#include "TevkOBJImporterCore.h"

#include "TevkFlipFaceFuctor.h"
#include "TevkGenFaceNormalFunctor.h"
#include "TevkGenVertNormalFunctor.h"
#include "TevkMeshInputRules.h"
#include "TriangleFunctor.h"
#include "TriangleIndexFunctor.h"

#include <QBuffer>
#include <QDebug>
#include <QTextStream>

#include <cmath>

namespace {
// Lines between two progress reports; the cancel flag is read for every line.
constexpr int kLinesPerReport = 20480;

// Characters decoded from the stream at a time.
constexpr qint64 kBlockChars = 1 << 20;

// The physical lines of a text stream, whichever way they end: LF, CR LF or CR alone, mixed if
// need be (QTextStream::readLine knows LF and CR LF only).
class LineReader
{
public:
    explicit LineReader(QTextStream* stream) : m_stream(stream) {}

    // The next line without its line end; false at the end of the text. Text after the last line
    // end is a line too.
    bool next(QString* line)
    {
        line->clear();
        bool started = false;
        for (;;) {
            if (m_pos >= m_block.size()) {
                m_block = m_stream->read(kBlockChars);
                m_pos = 0;
                if (m_block.isEmpty())
                    return started;
            }
            // The LF of a CR LF, even when a block ends between the two.
            if (m_afterCR) {
                m_afterCR = false;
                if (m_block.at(m_pos) == QLatin1Char('\n')) {
                    ++m_pos;
                    continue;
                }
            }
            started = true;
            int stop = m_pos;
            while (stop < m_block.size() && m_block.at(stop) != QLatin1Char('\n') &&
                   m_block.at(stop) != QLatin1Char('\r'))
                ++stop;
            line->append(m_block.midRef(m_pos, stop - m_pos));
            m_pos = stop;
            if (stop < m_block.size()) {
                m_afterCR = m_block.at(stop) == QLatin1Char('\r');
                ++m_pos;
                return true;
            }
        }
    }

private:
    QTextStream* m_stream;
    QString m_block;
    int m_pos = 0;
    bool m_afterCR = false; // the last line ended with a CR
};

// A text-mode device drops every CR before the reader sees it, and with it the line ends of a
// file that ends its lines with CR alone: the reader takes the bytes as they stand meanwhile.
class RawBytes
{
public:
    explicit RawBytes(QIODevice* device) : m_device(device), m_text(device->isTextModeEnabled())
    {
        m_device->setTextModeEnabled(false);
    }
    ~RawBytes() { m_device->setTextModeEnabled(m_text); }
    RawBytes(const RawBytes&) = delete;
    RawBytes& operator=(const RawBytes&) = delete;

private:
    QIODevice* m_device;
    bool m_text;
};

// A sum of unit normals scaled to length 1 in double precision; (0, 0, 0) stays as it is.
QVector3D unitLength(const QVector3D& v)
{
    const double length = std::sqrt(double(v.x()) * v.x() + double(v.y()) * v.y() + double(v.z()) * v.z());
    if (!(length > 0.0) || !std::isfinite(length))
        return QVector3D();
    return QVector3D(float(v.x() / length), float(v.y() / length), float(v.z() / length));
}
} // namespace

struct TevkOBJImporterCore::ReadState
{
    QVector<QVector3D>* vertices = nullptr;
    std::vector<TevkOBJTriangulation::Face> faces;
    qint64 corners = 0;
    qint64 line = 0;
    const TevkReadControl* control = nullptr;
};

TevkReadControl::Status TevkOBJImporterCore::read(QIODevice* device, const QString& name,
                                                  const TevkReadControl& control, TevkRawMesh* out)
{
    QVector<QVector3D> vertices;
    QVector<unsigned int> indices;
    const TevkReadControl::Status status = loadOBJ(device, name, control, &vertices, &indices);
    if (status != TevkReadControl::Status::Ok)
        return status;
    const QVector<QVector3D> normals = genVertexNorm(vertices, indices);
    if (isInsideOut(vertices, normals))
        indices = flipMesh(indices);
    out->vertices = std::move(vertices);
    out->indices = std::move(indices);
    out->unit.clear();
    out->hasUnit = false;
    return TevkReadControl::Status::Ok;
}

TevkReadControl::Status TevkOBJImporterCore::readBuffer(const QByteArray& bytes, const TevkReadControl& control,
                                                        TevkRawMesh* out)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return read(&buffer, QStringLiteral("<buffer>"), control, out);
}

TevkReadControl::Status TevkOBJImporterCore::loadOBJ(QIODevice* device, const QString& name,
                                                     const TevkReadControl& control, QVector<QVector3D>* vertices,
                                                     QVector<unsigned int>* indices)
{
    QVector<QVector3D> readVertices;
    ReadState state;
    state.vertices = &readVertices;
    state.control = &control;

    const qint64 size = device->size();
    const RawBytes raw(device);
    QTextStream stream(device);
    stream.setCodec("UTF-8");
    LineReader lines(&stream);
    QString line;
    QStringList pending;
    int counter = 0;
    while (lines.next(&line)) {
        if (++counter > kLinesPerReport) {
            control.report(size > 0 ? 0.8f * (float(device->pos()) / float(size)) : 0.0f);
            counter = 0;
        }
        if (control.isCanceled()) {
            qInfo() << "Loading is cancaled.";
            return TevkReadControl::Status::Canceled;
        }
        ++state.line;
        // Any run of white space separates two words, tabs included.
        QStringList words = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (!words.isEmpty() && words.last() == QLatin1String("\\")) {
            words.removeLast();
            pending.append(words);
            continue;
        }
        pending.append(words);
        if (!processStatement(pending, state, name))
            return TevkReadControl::Status::Failed;
        pending.clear();
    }
    // A statement whose last line promised a continuation that never came is dropped.

    QVector<unsigned int> triangles;
    if (!TevkOBJTriangulation::trianglateMesh(state.faces, readVertices, &triangles, control))
        return TevkReadControl::Status::Canceled;
    if (triangles.size() > control.maxIndices) {
        qCritical().noquote() << "Loading Error:" << name << "is too large to load.";
        return TevkReadControl::Status::Failed;
    }
    *vertices = std::move(readVertices);
    *indices = std::move(triangles);
    return TevkReadControl::Status::Ok;
}

bool TevkOBJImporterCore::processStatement(const QStringList& words, ReadState& state, const QString& name)
{
    if (words.isEmpty())
        return true;
    const QString& keyword = words.first();
    if (keyword == QLatin1String("v")) {
        if (state.vertices->size() >= state.control->maxVertices) {
            qCritical().noquote() << "Loading Error:" << name << "is too large to load.";
            return false;
        }
        // Missing coordinates read as 0, so that a short statement still takes its place in the
        // numbering of the vertices that follow; a coordinate written that is not a finite number
        // refuses the file, as no value read in its place would be the one meant.
        float xyz[3] = {0.0f, 0.0f, 0.0f};
        for (int i = 0; i < 3 && i + 1 < words.size(); ++i) {
            const QString& word = words.at(i + 1);
            QString why;
            if (!TevkMeshInputRules::readCoordinate(word, &xyz[i]))
                why = QStringLiteral("is not a number");
            else
                why = TevkMeshInputRules::whyNotFinite(xyz[i], word);
            if (!why.isEmpty()) {
                qCritical().noquote() << "Loading Error:" << name
                                      << QStringLiteral("line %1: the vertex coordinate %2 %3.")
                                             .arg(state.line)
                                             .arg(TevkMeshInputRules::quoted(word), why);
                return false;
            }
        }
        state.vertices->append(QVector3D(xyz[0], xyz[1], xyz[2]));
    } else if (keyword == QLatin1String("f")) {
        const qint64 vertexCount = state.vertices->size();
        TevkOBJTriangulation::Face face;
        face.reserve(size_t(words.size() - 1));
        for (int i = 1; i < words.size(); ++i) {
            // index/texture/normal: the first number that is written names the vertex.
            const QStringList parts = words.at(i).split(QLatin1Char('/'), Qt::SkipEmptyParts);
            bool ok = false;
            const qlonglong n = parts.isEmpty() ? 0 : parts.first().toLongLong(&ok, 10);
            // Indices count from 1; negative ones count back from the last vertex read so far.
            // 0, a word that is not a number and anything outside the vertices read so far name
            // no vertex, and a mesh with such a corner cannot be built.
            qlonglong index = -1;
            if (ok && n > 0 && n <= vertexCount)
                index = n - 1;
            else if (ok && n < 0 && n >= -vertexCount) // never negated: n may be the lowest value
                index = vertexCount + n;
            if (index < 0) {
                qCritical().noquote() << "Loading Error:" << name << "face corner" << words.at(i)
                                      << "names no vertex, line" << state.line;
                return false;
            }
            face.push_back(unsigned(index));
        }
        state.corners += qint64(face.size());
        if (state.corners > state.control->maxIndices) {
            qCritical().noquote() << "Loading Error:" << name << "is too large to load.";
            return false;
        }
        state.faces.push_back(std::move(face));
    }
    return true;
}

QVector<QVector3D> TevkOBJImporterCore::genVertexNorm(const QVector<QVector3D>& vertices,
                                                      const QVector<unsigned int>& indices)
{
    QVector<QVector3D> faceNormals;
    faceNormals.reserve(indices.size() / 3);
    TriangleFunctor<TevkGenFaceNormalFunctor> faces;
    faces.setOutputArray(&faceNormals);
    faces.setVertexArray(vertices.size(), vertices.constData());
    faces.drawElements(GL_TRIANGLES, indices.size(), indices.constData());

    // Both walks visit the same triangles in the same order, so triangle t meets face normal t.
    QVector<QVector3D> normals(vertices.size());
    TriangleIndexFunctor<TevkGenVertNormalFunctor> corners;
    corners.setFaceNormals(&faceNormals);
    corners.setOutputArray(&normals);
    corners.drawElements(GL_TRIANGLES, indices.size(), indices.constData());
    for (QVector3D& n : normals)
        n = unitLength(n);
    return normals;
}

bool TevkOBJImporterCore::isInsideOut(const QVector<QVector3D>& vertices, const QVector<QVector3D>& normals)
{
    // An empty mesh has nothing to turn.
    if (vertices.isEmpty() || normals.size() != vertices.size())
        return false;
    static const QVector3D directions[7] = {QVector3D(1, 0, 0),
                                            QVector3D(0, 1, 0),
                                            QVector3D(0, 0, 1),
                                            QVector3D(1, 1, 1).normalized(),
                                            QVector3D(-1, 1, 1).normalized(),
                                            QVector3D(-1, -1, 1).normalized(),
                                            QVector3D(1, -1, 1).normalized()};
    // Normals tilted more than 5 degrees past the tangent plane towards the inside.
    const float limit = float(std::cos(85.0 * M_PI / 180.0));
    int votes = 0;
    for (const QVector3D& d : directions) {
        int lowest = 0, highest = 0;
        float low = QVector3D::dotProduct(vertices.at(0), d);
        float high = low;
        for (int i = 1; i < vertices.size(); ++i) {
            const float p = QVector3D::dotProduct(vertices.at(i), d);
            if (p < low) {
                low = p;
                lowest = i;
            }
            if (p > high) {
                high = p;
                highest = i;
            }
        }
        if (QVector3D::dotProduct(normals.at(lowest), d) > limit)
            ++votes;
        if (QVector3D::dotProduct(normals.at(highest), d) < -limit)
            ++votes;
    }
    qDebug() << "voteCount: " << votes;
    if (votes < 3) {
        qDebug() << "mesh is positive........";
        return false;
    }
    qDebug() << "mesh is negetive.........";
    return true;
}

QVector<unsigned int> TevkOBJImporterCore::flipMesh(const QVector<unsigned int>& indices)
{
    QVector<unsigned int> flipped;
    flipped.reserve(indices.size());
    TriangleIndexFunctor<TevkFlipFaceFuctor> flip;
    flip.setOutputArray(&flipped);
    flip.drawElements(GL_TRIANGLES, indices.size(), indices.constData());
    return flipped;
}
