#pragma once

// A project of one small model (a 10 mm cube) and a chain of n linked supports: n bodies standing
// one on the other, each continuing into the next, the shape of a plate that took the program
// tens of seconds to open and to free. Written by tevk_chain_project and built in memory by
// bench_big_plate; nothing of it is committed.
#include <QBuffer>
#include <QByteArray>

#include <quazip.h>
#include <quazipfile.h>

namespace TevkChainProject {

inline QByteArray document(int supports)
{
    QByteArray xml;
    xml.reserve(supports * 180 + 4096);
    xml += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Scene Version=\"2.6.1.11\">\n<Resource><Models>"
           "<Model name=\"cube.stl\"><Meshes><Mesh><Vertexes>";
    for (int i = 0; i < 8; ++i) {
        xml += "<Vertex x=\"" + QByteArray::number(i & 1 ? 10 : 0) + "\" y=\"" + QByteArray::number(i & 2 ? 10 : 0) +
               "\" z=\"" + QByteArray::number(i & 4 ? 10 : 0) + "\"/>";
    }
    xml += "</Vertexes><Triangles>";
    // Corner i has x = bit 0, y = bit 1, z = bit 2; the faces are wound outward.
    static const int faces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                                     {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
    for (const auto& f : faces) {
        xml += "<Triangle v1=\"" + QByteArray::number(f[0]) + "\" v2=\"" + QByteArray::number(f[1]) + "\" v3=\"" +
               QByteArray::number(f[2]) + "\"/>";
    }
    xml += "</Triangles></Mesh></Meshes><Objects><Object><Supports>";
    for (int i = 0; i < supports; ++i) {
        // Support i stands on support i + 1, a tenth of a millimetre lower, beside the cube.
        const QByteArray top = QByteArray::number(0.1 * (supports - i + 1), 'f', 1);
        const QByteArray bottom = QByteArray::number(0.1 * (supports - i), 'f', 1);
        xml += "<Support><TopPoint x=\"20\" y=\"5\" z=\"" + top + "\"/><BottomPoint x=\"20\" y=\"5\" z=\"" + bottom +
               "\"/><Radius mid=\"0.4\"/><Index>" + QByteArray::number(i) + "</Index>";
        if (i + 1 < supports)
            xml += "<Next>" + QByteArray::number(i + 1) + "</Next>";
        xml += "</Support>";
    }
    xml += "</Supports></Object></Objects></Model></Models><Slice></Slice></Resource></Scene>\n";
    return xml;
}

// The project archive: one deflated entry, as the program writes it.
inline QByteArray archive(int supports)
{
    QBuffer buffer;
    {
        QuaZip zip(&buffer);
        if (!zip.open(QuaZip::mdCreate))
            return {};
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(QStringLiteral("scene.info"))))
            return {};
        file.write(document(supports));
        file.close();
        zip.close();
    }
    return buffer.data();
}

} // namespace TevkChainProject
