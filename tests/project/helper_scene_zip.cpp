/*
 * Builds project archives and documents in memory for tests, reads fixtures and writes bytes to
 * disk. The usual path runs from document() or fixture() through zip(), if wanted through
 * declareCompressedSize(), to write().
 */
#include "helper_scene_zip.h"

#include <QBuffer>
#include <QFile>
#include <QtEndian>

#include <quazip.h>
#include <quazipfile.h>

namespace SceneZip {

QByteArray zip(const QByteArray& entry, const QString& entryName)
{
    // The inner block closes and destroys the archive before the buffer is read: closing is what
    // writes the central directory.
    QBuffer buffer;
    {
        QuaZip archive(&buffer);
        if (!archive.open(QuaZip::mdCreate))
            return {};
        QuaZipFile file(&archive);
        if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(entryName)))
            return {};
        file.write(entry);
        file.close();
        archive.close();
    }
    return buffer.data();
}

QByteArray fixture(const QString& name)
{
    QFile file(QStringLiteral(TEVK_FIXTURES_DIR "/project/") + name);
    // A file that can't be opened gives the same empty array as an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Works on its own copy and changes the size fields only; the entry's data and the archive's
// length stay as they were.
QByteArray declareCompressedSize(QByteArray zip, quint32 size)
{
    // The central directory is found from its end record, the last "PK\5\6" of the archive.
    const int end = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
    // The end record has 22 fixed bytes; without a whole one the archive comes back unchanged.
    if (end < 0 || end + 22 > zip.size())
        return zip;
    auto u16 = [&zip](qint64 at) { return int(qFromLittleEndian<quint16>(zip.constData() + at)); };
    auto u32 = [&zip](qint64 at) { return qint64(qFromLittleEndian<quint32>(zip.constData() + at)); };
    const int entries = u16(end + 10);
    qint64 at = u32(end + 16);
    for (int i = 0; i < entries && at + 46 <= zip.size(); ++i) {
        const qint64 local = u32(at + 42);
        qToLittleEndian<quint32>(size, zip.data() + at + 20);
        if (local + 30 <= zip.size())
            qToLittleEndian<quint32>(size, zip.data() + local + 18);
        // The next header follows 46 fixed bytes, the name, the extra field and the comment: a
        // 10-letter name alone gives a step of 56.
        at += 46 + u16(at + 28) + u16(at + 30) + u16(at + 32);
    }
    return zip;
}

bool write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A short write counts as a failure too.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The arguments go in unescaped, so they must already be XML.
QByteArray document(const QByteArray& objectInner, const QByteArray& sliceInner, const QByteArray& version)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Scene Version=\"" + version +
           "\">\n<Resource><Models><Model name=\"m\"><Meshes><Mesh>"
           "<Vertexes><Vertex x=\"0\" y=\"0\" z=\"0\"/><Vertex x=\"1\" y=\"0\" z=\"0\"/>"
           "<Vertex x=\"0\" y=\"1\" z=\"0\"/></Vertexes>"
           "<Triangles><Triangle v1=\"0\" v2=\"1\" v3=\"2\"/></Triangles></Mesh></Meshes>"
           "<Objects><Object>" +
           objectInner + "</Object></Objects></Model></Models><Slice>" + sliceInner + "</Slice></Resource></Scene>\n";
}

} // namespace SceneZip
