// Writes the touching-volume fixtures of tests/fixtures/touching:
//   tevk_touchgen <fixtures folder>
// Boxes that touch along faces, written as exporters write them: every box triangulated in its
// own frame by the same pattern, so that where two boxes touch side by side the two sides of the
// shared square are split along different diagonals and no triangle of one side equals one of
// the other (stacked boxes happen to be split alike). The output is committed; the build itself
// never runs this program.
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QSaveFile>
#include <QTextStream>
#include <QVector3D>
#include <QVector>
#include <QtEndian>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace {

// An axis-aligned box. The sizes must be positive: boxTriangles() compares against fixed outward
// directions, and a negative size would turn the mesh inside out.
struct Box
{
    QVector3D origin; // lowest corner, mm
    QVector3D size;   // mm
};

struct Triangle
{
    std::array<int, 3> corners; // indices into the box's own eight corners
};

// The box's corner (i, j, k), each 0 or 1 along x, y and z.
QVector3D corner(const Box& box, int i, int j, int k)
{
    // Computed as origin plus size, which is exact for the whole and half millimetres used in
    // main(). The far corner of one box and the near corner of its neighbour are thus the same
    // floats, for example 0 + 10 and 10 + 0.
    return box.origin + QVector3D(i * box.size.x(), j * box.size.y(), k * box.size.z());
}

// Packs the corner into three bits, x lowest: (1, 0, 1) becomes 5. boxTriangles() and boxCorners()
// unpack it with the same shifts, so the three have to agree.
int cornerIndex(int i, int j, int k)
{
    return i + 2 * j + 4 * k;
}

// Twelve outward triangles in the box's own frame. Each face's quad is split along the diagonal
// from its first listed corner; the lists start where a modeller's local frame put them, so the
// -x and +x faces (and -y and +y) are split along crossing diagonals, -z and +z alike.
QVector<Triangle> boxTriangles(const Box& box)
{
    // The first and third corner of each list are the ends of the diagonal, so rotating a list by
    // one place changes the split. In (y, z), the -x face is cut from (0, 0) to (1, 1) and the +x
    // face from (0, 1) to (1, 0), which is what makes two neighbours disagree on their shared
    // square.
    const std::array<std::array<int, 3>, 4> faces[6] = {
        {{{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}}}, // -x
        {{{1, 0, 1}, {1, 0, 0}, {1, 1, 0}, {1, 1, 1}}}, // +x
        {{{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}}, // -y
        {{{0, 1, 1}, {1, 1, 1}, {1, 1, 0}, {0, 1, 0}}}, // +y
        {{{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}}, // -z
        {{{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}}, // +z
    };
    // In the same order as the faces above; the two arrays are read with one index.
    const QVector3D outward[6] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
    QVector<Triangle> out;
    for (int f = 0; f < 6; ++f) {
        int q[4];
        for (int c = 0; c < 4; ++c)
            q[c] = cornerIndex(faces[f][std::size_t(c)][0], faces[f][std::size_t(c)][1], faces[f][std::size_t(c)][2]);
        // Both triangles start at the first corner and share the edge from q[0] to q[2], the
        // diagonal.
        for (const std::array<int, 3>& t :
             {std::array<int, 3>{q[0], q[1], q[2]}, std::array<int, 3>{q[0], q[2], q[3]}}) {
            std::array<int, 3> turned = t;
            const auto at = [&box](int c) { return corner(box, c & 1, (c >> 1) & 1, (c >> 2) & 1); };
            // Only the sign of the product with the outward direction counts, so the normal is
            // left unnormalised.
            const QVector3D normal = QVector3D::crossProduct(at(t[1]) - at(t[0]), at(t[2]) - at(t[0]));
            // Swapping the last two corners reverses the winding but keeps the same three edges,
            // so the chosen diagonal stays.
            if (QVector3D::dotProduct(normal, outward[f]) < 0)
                std::swap(turned[1], turned[2]);
            out.append(Triangle{turned});
        }
    }
    return out;
}

// Lists the corners in cornerIndex() order, so position c in the result is the corner that a
// Triangle calls c.
QVector<QVector3D> boxCorners(const Box& box)
{
    QVector<QVector3D> out;
    for (int c = 0; c < 8; ++c)
        out.append(corner(box, c & 1, (c >> 1) & 1, (c >> 2) & 1));
    return out;
}

// A mesh of vertices and index triples, one list of triples per body.
struct Mesh
{
    QVector<QVector3D> vertices;
    // One entry per box, in the order of the boxes, with twelve triples each. The indices refer to
    // the common vertex list above.
    QVector<QVector<std::array<int, 3>>> bodies;
};

// With `shared`, a corner that several boxes have is listed once and every body refers to it;
// otherwise every box lists its own eight corners.
Mesh meshOf(const QVector<Box>& boxes, bool shared)
{
    Mesh mesh;
    for (const Box& box : boxes) {
        const QVector<QVector3D> corners = boxCorners(box);
        int index[8];
        for (int c = 0; c < 8; ++c) {
            // The comparison is exact, without a tolerance, and so relies on neighbours computing
            // identical coordinates. Two cubes side by side share four corners and list 12
            // vertices instead of 16; the eight cubes list 27 instead of 64. Boxes that touch
            // without a common corner share nothing.
            const int found = shared ? mesh.vertices.indexOf(corners[c]) : -1;
            if (found >= 0) {
                index[c] = found;
            } else {
                index[c] = mesh.vertices.size();
                mesh.vertices.append(corners[c]);
            }
        }
        QVector<std::array<int, 3>> body;
        // Translates the box's own corner numbers into positions in the mesh's list. Without
        // sharing, corner 3 of the second box becomes 11.
        for (const Triangle& t : boxTriangles(box))
            body.append({index[t.corners[0]], index[t.corners[1]], index[t.corners[2]]});
        mesh.bodies.append(body);
    }
    return mesh;
}

QString number(float v)
{
    // Nine significant digits are enough to read the same float back. The 'g' format drops
    // trailing zeros, so 10 is written as "10" and 2.5 as "2.5", with a point whatever the locale.
    return QString::number(double(v), 'g', 9);
}

// Gives the text that names the boxes inside the fixtures, such as "10 x 10 x 10 at (0, 0, 0)",
// with boxes parted by semicolons.
QString describe(const QVector<Box>& boxes)
{
    QStringList parts;
    for (const Box& b : boxes)
        parts << QStringLiteral("%1 x %2 x %3 at (%4, %5, %6)")
                     .arg(number(b.size.x()), number(b.size.y()), number(b.size.z()), number(b.origin.x()),
                          number(b.origin.y()), number(b.origin.z()));
    return parts.join(QStringLiteral("; "));
}

// AMF vertices carry no number of their own: a triangle refers to them by position, so they must
// be written in list order.
QString amfVertices(const QVector<QVector3D>& vertices, const QString& indent)
{
    QString s = indent + "<vertices>\n";
    for (const QVector3D& v : vertices)
        s += indent + QStringLiteral("  <vertex><coordinates><x>%1</x><y>%2</y><z>%3</z></coordinates></vertex>\n")
                          .arg(number(v.x()), number(v.y()), number(v.z()));
    return s + indent + "</vertices>\n";
}

QString amfVolume(const QVector<std::array<int, 3>>& body, const QString& indent)
{
    QString s = indent + "<volume>\n";
    for (const std::array<int, 3>& t : body)
        s += indent +
             QStringLiteral("  <triangle><v1>%1</v1><v2>%2</v2><v3>%3</v3></triangle>\n").arg(t[0]).arg(t[1]).arg(t[2]);
    return s + indent + "</volume>\n";
}

QString header(const QVector<Box>& boxes, const QString& form)
{
    // The result goes after the XML declaration, which has to come first in the document. Neither
    // text may contain two hyphens in a row, which XML forbids inside a comment.
    return QStringLiteral("<!-- Written by tools/touchgen (see README.md). %1: %2 -->\n").arg(form, describe(boxes));
}

// One object whose volumes are the boxes.
QByteArray amfVolumes(const QVector<Box>& boxes, bool shared)
{
    const Mesh mesh = meshOf(boxes, shared);
    QString s = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    s += header(boxes, shared ? QStringLiteral("volumes of one object, one vertex list")
                              : QStringLiteral("volumes of one object, each with its own vertices"));
    s += "<amf unit=\"millimeter\">\n  <object id=\"1\">\n    <mesh>\n";
    // The object gets a single vertex list even when the boxes keep their own corners; the second
    // box then simply uses indices 8 to 15.
    s += amfVertices(mesh.vertices, "      ");
    for (const auto& body : mesh.bodies)
        s += amfVolume(body, "      ");
    s += "    </mesh>\n  </object>\n</amf>\n";
    return s.toUtf8();
}

// One object per box.
QByteArray amfObjects(const QVector<Box>& boxes)
{
    QString s = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    s += header(boxes, QStringLiteral("one object per box"));
    s += "<amf unit=\"millimeter\">\n";
    for (int b = 0; b < boxes.size(); ++b) {
        // A mesh per box makes the indices start at 0 again in each object. Sharing makes no
        // difference here, as the corners of one box all differ.
        const Mesh mesh = meshOf({boxes[b]}, true);
        s += QStringLiteral("  <object id=\"%1\">\n    <mesh>\n").arg(b + 1);
        s += amfVertices(mesh.vertices, "      ");
        s += amfVolume(mesh.bodies.first(), "      ");
        s += "    </mesh>\n  </object>\n";
    }
    s += "</amf>\n";
    return s.toUtf8();
}

// One 3MF object per box, each placed once on the build plate.
QByteArray threeMfModel(const QVector<Box>& boxes)
{
    QString s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    s += header(boxes, QStringLiteral("one object per box"));
    s += "<model unit=\"millimeter\" xmlns=\"http://schemas.microsoft.com/3dmanufacturing/core/2015/02\">\n";
    s += "  <resources>\n";
    for (int b = 0; b < boxes.size(); ++b) {
        // Built box by box like the AMF objects, so neighbours have no vertices in common and each
        // object counts from 0.
        const Mesh mesh = meshOf({boxes[b]}, true);
        s += QStringLiteral("    <object id=\"%1\" type=\"model\">\n      <mesh>\n        <vertices>\n").arg(b + 1);
        for (const QVector3D& v : mesh.vertices)
            s += QStringLiteral("          <vertex x=\"%1\" y=\"%2\" z=\"%3\"/>\n")
                     .arg(number(v.x()), number(v.y()), number(v.z()));
        s += "        </vertices>\n        <triangles>\n";
        for (const std::array<int, 3>& t : mesh.bodies.first())
            s += QStringLiteral("          <triangle v1=\"%1\" v2=\"%2\" v3=\"%3\"/>\n").arg(t[0]).arg(t[1]).arg(t[2]);
        s += "        </triangles>\n      </mesh>\n    </object>\n";
    }
    s += "  </resources>\n  <build>\n";
    // The ids must be the ones given to the objects above, b + 1. The items carry no transform, so
    // the boxes stay where their coordinates put them and still touch.
    for (int b = 0; b < boxes.size(); ++b)
        s += QStringLiteral("    <item objectid=\"%1\"/>\n").arg(b + 1);
    s += "  </build>\n</model>\n";
    return s.toUtf8();
}

bool writeZip(const QString& path, const QVector<std::pair<QString, QByteArray>>& entries)
{
    // Clears away the package of an earlier run. The result is ignored, since on a first run there
    // is nothing to remove.
    QFile::remove(path);
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    for (const auto& [name, bytes] : entries) {
        QuaZipNewInfo info(name);
        // A fixed time, so that the package does not change from run to run.
        info.dateTime = QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC);
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::WriteOnly, info) || file.write(bytes) != bytes.size())
            return false;
        file.close();
        // Asked after close(), because finishing the entry can fail too.
        if (file.getZipError() != 0)
            return false;
    }
    // Closing writes the archive's central directory, so the error is read only afterwards.
    zip.close();
    return zip.getZipError() == 0;
}

// Packs the three parts the package consists of here: the content types, the relationship that
// points to the model, and the model itself.
bool threeMf(const QVector<Box>& boxes, const QString& path)
{
    const QByteArray types = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                             "<Default Extension=\"rels\" "
                             "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                             "<Default Extension=\"model\" "
                             "ContentType=\"application/vnd.ms-package.3dmanufacturing-3dmodel+xml\"/></Types>";
    // The target must name the same path as the model's entry below, with a leading slash; a
    // reader finds the model through it.
    const QByteArray rels = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                            "<Relationship Target=\"/3D/3dmodel.model\" Id=\"rel0\" "
                            "Type=\"http://schemas.microsoft.com/3dmanufacturing/2013/01/3dmodel\"/></Relationships>";
    return writeZip(path, {{QStringLiteral("[Content_Types].xml"), types},
                           {QStringLiteral("_rels/.rels"), rels},
                           {QStringLiteral("3D/3dmodel.model"), threeMfModel(boxes)}});
}

// Binary STL of all boxes' triangles, one shell after the other.
QByteArray stl(const QVector<Box>& boxes)
{
    // Binary STL repeats the coordinates in each triangle, so sharing would not change the output.
    const Mesh mesh = meshOf(boxes, false);
    QByteArray out(80, '\0');
    const QByteArray title = "tevk_touchgen: " + describe(boxes).toLatin1();
    // Replaces as many bytes as it inserts, which keeps the header at exactly 80: a shorter title
    // leaves zeros behind it, a longer one is cut. The title must not begin with "solid", by which
    // many readers recognise text STL.
    out.replace(0, std::min(80, title.size()), title.left(80));
    quint32 count = 0;
    for (const auto& body : mesh.bodies)
        count += quint32(body.size());
    uchar word[4];
    // The format is little-endian, so the count and the floats are converted explicitly and the
    // file is the same on any host.
    qToLittleEndian(count, word);
    out.append(reinterpret_cast<const char*>(word), 4);
    const auto putFloat = [&out](float f) {
        quint32 bits;
        std::memcpy(&bits, &f, 4);
        uchar b[4];
        qToLittleEndian(bits, b);
        out.append(reinterpret_cast<const char*>(b), 4);
    };
    for (const auto& body : mesh.bodies) {
        for (const std::array<int, 3>& t : body) {
            const QVector3D a = mesh.vertices[t[0]], b = mesh.vertices[t[1]], c = mesh.vertices[t[2]];
            // Follows from the winding, so it points outward as boxTriangles() arranged it.
            const QVector3D n = QVector3D::crossProduct(b - a, c - a).normalized();
            // The normal comes first, then the corners: 48 bytes, and the two below make 50 per
            // triangle. Three boxes give 36 triangles and a file of 84 + 36 x 50 = 1884 bytes.
            for (const QVector3D& v : {n, a, b, c}) {
                putFloat(v.x());
                putFloat(v.y());
                putFloat(v.z());
            }
            out.append(2, '\0');
        }
    }
    return out;
}

Box cube(float x, float y, float z, float side = 10.0f)
{
    return Box{QVector3D(x, y, z), QVector3D(side, side, side)};
}

} // namespace

// Returns 2 for wrong arguments, 1 at the first file that cannot be written and 0 when all are
// done. Files written before a failure stay in place.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() != 2 || !QDir(args.at(1)).exists()) {
        err << "usage: tevk_touchgen <tests/fixtures folder>\n";
        return 2;
    }
    const QString dir = QDir(args.at(1)).absolutePath() + "/touching";
    QDir().mkpath(dir);

    const QVector<Box> xPair{cube(0, 0, 0), cube(10, 0, 0)};
    const QVector<Box> yPair{cube(0, 0, 0), cube(0, 10, 0)};
    const QVector<Box> stacked{cube(0, 0, 0), cube(0, 0, 10)};
    // The first cube touches both others along a face; those two meet each other only along the
    // edge at x = 10, y = 10.
    const QVector<Box> ell{cube(0, 0, 0), cube(10, 0, 0), cube(0, 10, 0)};
    // Four cubes around one vertical edge, which belongs to all of them.
    const QVector<Box> quadrants{cube(0, 0, 0), cube(10, 0, 0), cube(0, 10, 0), cube(10, 10, 0)};
    // Two layers of the quadrants, with x running fastest. All eight cubes meet in the point (10,
    // 10, 10).
    QVector<Box> eight;
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i)
                eight.append(cube(10.0f * i, 10.0f * j, 10.0f * k));
    // The second box covers only the lower half of the shared face, so its upper corners lie on
    // the neighbour's edges, where the neighbour has no vertex.
    const QVector<Box> halfHeight{cube(0, 0, 0), Box{QVector3D(10, 0, 0), QVector3D(10, 10, 5)}};
    // The contact is a 5 x 5 square at y from 2.5 to 7.5 that reaches the bottom edge of the
    // cube's face. The two boxes have no corner in common.
    const QVector<Box> partFace{cube(0, 0, 0), Box{QVector3D(10, 2.5f, 0), QVector3D(5, 5, 5)}};
    // The exception among the sets: these cubes share a volume of 5 x 5 x 10 mm and do not merely
    // touch.
    const QVector<Box> overlapping{cube(0, 0, 0), cube(5, 5, 0)};

    struct Output
    {
        QString name;
        QByteArray bytes;
    };
    // The contents are complete in memory before the first file is opened.
    const QVector<Output> outputs{
        {"x_pair_volumes.amf", amfVolumes(xPair, true)},
        {"y_pair_volumes_own_vertices.amf", amfVolumes(yPair, false)},
        {"stacked_volumes.amf", amfVolumes(stacked, true)},
        {"ell_volumes.amf", amfVolumes(ell, true)},
        {"ell.stl", stl(ell)},
        {"quadrants_volumes.amf", amfVolumes(quadrants, true)},
        {"quadrants_objects.amf", amfObjects(quadrants)},
        {"x_pair_objects.amf", amfObjects(xPair)},
        {"eight_volumes.amf", amfVolumes(eight, true)},
        {"half_height_volumes.amf", amfVolumes(halfHeight, true)},
        {"part_of_a_face_volumes.amf", amfVolumes(partFace, true)},
        {"overlapping_volumes.amf", amfVolumes(overlapping, true)},
    };
    for (const Output& o : outputs) {
        QSaveFile file(dir + "/" + o.name);
        // QSaveFile replaces the target only on commit(), so a failed write leaves the earlier
        // fixture as it was.
        if (!file.open(QIODevice::WriteOnly) || file.write(o.bytes) != o.bytes.size() || !file.commit()) {
            err << "cannot write " << file.fileName() << ": " << file.errorString() << "\n";
            return 1;
        }
    }
    // The packages go through QuaZip, which writes to a path itself, and so are kept apart from
    // the byte arrays above.
    for (const auto& [name, boxes] : {std::pair<QString, QVector<Box>>{"quadrants_objects.3mf", quadrants},
                                      std::pair<QString, QVector<Box>>{"part_of_a_face_objects.3mf", partFace}}) {
        if (!threeMf(boxes, dir + "/" + name)) {
            err << "cannot write " << dir << "/" << name << "\n";
            return 1;
        }
    }
    QTextStream(stdout) << "fixtures written into " << dir << "\n";
    return 0;
}
