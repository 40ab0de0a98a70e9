#include "helper_scene_zip.h"

#include <QBuffer>
#include <QFile>

#include <quazip.h>
#include <quazipfile.h>

namespace SceneZip {

QByteArray zip(const QByteArray& entry, const QString& entryName)
{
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
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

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
