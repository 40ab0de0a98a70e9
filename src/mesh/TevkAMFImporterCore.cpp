/*
 * Turns an AMF document into one list of vertices and triangle indices, in two passes. read
 * decides how the bytes are reached, and parseAMFFile walks them once into m_models, a table from
 * id to object or constellation. Once the document has proved whole, parseModel expands each table
 * entry recursively through its placements. The methods that parse an element share one XML
 * reader, so each must be entered while the reader stands on that element's start. fail and
 * checkCancel leave any depth by throwing Abort, which read turns into a status.
 */
#include "TevkAMFImporterCore.h"

#include "TevkArchiveCheck.h"
#include "TevkInflateGuard.h"
#include "TevkMeshInputRules.h"

#include <QBuffer>
#include <QDebug>

#include <quazip.h>
#include <quazipfile.h>

#include <algorithm>
#include <cmath>

namespace {
// A triangle corner that the file leaves out names no vertex.
constexpr quint32 kNoIndex = 0xFFFFFFFF;
} // namespace

TevkAMFImporterCore::TevkAMFImporterCore(const TevkReadControl& control, const QString& name)
    : m_control(control), m_name(name)
{
}

TevkReadControl::Status TevkAMFImporterCore::readBuffer(const QByteArray& bytes, const TevkReadControl& control,
                                                        TevkRawMesh* out)
{
    QBuffer buffer;
    buffer.setData(bytes);
    // Bytes have no file name, so this text takes its place in the log messages.
    TevkAMFImporterCore core(control, QStringLiteral("<buffer>"));
    return core.read(&buffer, out);
}

TevkReadControl::Status TevkAMFImporterCore::read(QIODevice* device, TevkRawMesh* out)
{
    // Everything an earlier read left behind is reset, so that one reader can serve several
    // documents, each with full limits and its own warnings.
    m_models.clear();
    m_parsedVertices = 0;
    m_placements = 0;
    m_unknownIds.clear();
    m_cycleIds.clear();
    m_depthWarned = false;
    TevkRawMesh result;
    try {
        {
            // The inner scope destroys the archive reader before the plain-text attempt below
            // opens the same device again.
            QuaZip zip(device);
            if (zip.open(QuaZip::mdUnzip)) {
                qDebug() << "is a zip file!";
                // The document is the first entry, whatever its name; it is streamed from the
                // archive into the parser and never written anywhere.
                if (!zip.goToFirstFile()) {
                    zip.close();
                    // Does not return, so the code below can rely on the archive having a current
                    // entry.
                    failArchive(device);
                }
                QuaZipFile entry(&zip);
                if (!entry.open(QIODevice::ReadOnly)) {
                    qCritical().noquote() << "Loading Error:" << m_name << "  cannot be opened.";
                    return TevkReadControl::Status::Failed;
                }
                // The guard is handed over twice: as the device the parser reads from, and as the
                // object asked whether the limit was passed. Reading from the entry directly would
                // go round the limit.
                TevkInflateGuard guard(&entry, zip.getIoDevice());
                parseAMFFile(&guard, entry.usize(), &guard, &result);
                entry.close();
                zip.close();
                *out = std::move(result);
                return TevkReadControl::Status::Ok;
            }
        }
        // Plain text, unless it starts or ends as an archive does: a zipped document that is cut
        // off or damaged would only be refused later as text that is not XML.
        const TevkArchiveCheck::Kind kind = TevkArchiveCheck::whyNotOpened(device);
        // Empty, cut-off, entry-less and damaged archives are refused here. A file that starts
        // with "<?xm" and has no end record is NotZip and goes on to the parser; one that starts
        // with PK\x03\x04 but has no end record is CutOff. Unreadable passes too, because the open
        // below reports that case itself.
        if (kind != TevkArchiveCheck::Kind::NotZip && kind != TevkArchiveCheck::Kind::Unreadable)
            failArchive(device);
        if (device->isOpen())
            device->close();
        if (!device->open(QIODevice::ReadOnly)) {
            qCritical().noquote() << "Loading Error:" << m_name << "  cannot be opened.";
            return TevkReadControl::Status::Failed;
        }
        parseAMFFile(device, device->size(), nullptr, &result);
        device->close();
    } catch (const Abort& abort) {
        // The throw skipped the clean-up at the end of parseAMFFile, so the table and the walk are
        // put in order here. out has not been touched yet, since the geometry was still in result.
        m_models.clear();
        m_walk.stop();
        if (device->isOpen())
            device->close();
        return abort.status;
    }
    *out = std::move(result);
    return TevkReadControl::Status::Ok;
}

void TevkAMFImporterCore::parseAMFFile(QIODevice* device, qint64 documentBytes, const TevkInflateGuard* guard,
                                       TevkRawMesh* out)
{
    // The shift by 20 turns bytes into megabytes: 1073741824 would print as 1024. The guard is
    // dereferenced, so the call after the loop tests it for null first.
    auto bomb = [this, guard] {
        fail(QStringLiteral("expands beyond %1 MB; it is refused as a decompression bomb.")
                 .arg(guard->maxBytes() >> 20));
    };
    TevkXmlWalk::Hooks hooks;
    hooks.step = [this](float fraction) { m_control.report(fraction); };
    // Whatever was read before the limit, a document that expands past it is refused whole.
    hooks.exceeded = bomb;
    m_walk.start(device, documentBytes, guard, hooks);
    bool sawRoot = false;
    while (m_walk.next(QStringLiteral("amf"))) {
        const QStringRef name = m_reader.name();
        if (name == QLatin1String("object")) {
            Model model = parseObject();
            m_models.emplace(model.id, std::move(model)); // the first entry for an id stays
        } else if (name == QLatin1String("constellation")) {
            Model model = parseConstellation();
            // Objects and constellations share one table, so a constellation whose id an earlier
            // object already took is dropped, just like a second object with that id.
            m_models.emplace(model.id, std::move(model));
        } else if (name == QLatin1String("amf")) {
            sawRoot = true;
            const QXmlStreamAttributes attributes = m_reader.attributes();
            if (attributes.hasAttribute(QLatin1String("unit"))) {
                // The unit is only passed on as text; no coordinate is scaled in this reader.
                out->unit = attributes.value(QLatin1String("unit")).toString();
                out->hasUnit = true;
            }
        }
    }
    // Asked before the two checks below, because input that stops at the limit can also look like
    // a document without a root or one that is cut off, and would get the wrong message.
    if (guard && guard->exceeded())
        bomb();
    // One that never opened an amf element is no AMF document at all; one that is cut off or not
    // well-formed may have lost any of its objects, so nothing of it is trusted.
    if (!sawRoot)
        fail(QStringLiteral("is not an AMF document."));
    // The element parsers leave their own complaints unsaid once the reader has an error and count
    // on this check. It must stay ahead of parseModel, which would otherwise meet corners that
    // were never checked.
    if (m_reader.hasError())
        fail(QStringLiteral("line %1: the document is not well-formed: %2.")
                 .arg(m_reader.lineNumber())
                 .arg(m_reader.errorString()));
    m_walk.stop();

    QVector<QVector3D> vertices;
    QVector<unsigned int> indices;
    std::vector<quint32> path;
    // Each entry is a root of its own, in ascending id order and with the identity placement.
    // Object 1 and a constellation 2 with two instances of it therefore give three copies. path is
    // empty again after each root, as parseModel pops what it pushes.
    for (const auto& entry : m_models)
        parseModel(&vertices, &indices, entry.second, QMatrix4x4(), path);
    m_models.clear();
    out->vertices = std::move(vertices);
    out->indices = std::move(indices);
}

// A missing or unparsable attribute gives 0: "12" is 12, "abc" is 0. Since 0 is also a valid key,
// an instance without a readable objectid refers to the entry stored under 0, if there is one.
quint32 TevkAMFImporterCore::readId(const QString& attribute) const
{
    bool ok = false;
    const quint32 id = m_reader.attributes().value(attribute).trimmed().toUInt(&ok, 10);
    return ok ? id : 0;
}

TevkAMFImporterCore::Model TevkAMFImporterCore::parseObject()
{
    Model model;
    // Attributes belong to the start element the reader stands on, so the id must be read before
    // the walk moves on to the children.
    model.id = readId(QStringLiteral("id"));
    model.object = QSharedPointer<Object>::create();
    while (m_walk.next(QStringLiteral("object"))) {
        if (m_reader.name() == QLatin1String("mesh"))
            model.object->meshes.append(parseMesh());
    }
    return model;
}

TevkAMFImporterCore::Mesh TevkAMFImporterCore::parseMesh()
{
    Mesh mesh;
    // Corners count from 0 within each mesh, so the record of the previous mesh must not carry
    // over.
    m_highestCorner = 0;
    m_highestCornerLine = 0;
    while (m_walk.next(QStringLiteral("mesh"))) {
        const QStringRef name = m_reader.name();
        if (name == QLatin1String("vertices"))
            mesh.vertices = parseVertices();
        else if (name == QLatin1String("volume"))
            mesh.volumes.append(parseVolume());
    }
    // Every corner must name a vertex of its own mesh; the vertices may come after the volumes.
    // A document that broke off is refused for that at its end instead.
    if (m_highestCornerLine > 0 && m_highestCorner >= quint32(mesh.vertices->size()) && !m_reader.hasError())
        fail(QStringLiteral("line %1: a triangle corner names no vertex of its mesh.").arg(m_highestCornerLine));
    return mesh;
}

QSharedPointer<QVector<QVector3D>> TevkAMFImporterCore::parseVertices()
{
    auto vertices = QSharedPointer<QVector<QVector3D>>::create();
    while (m_walk.next(QStringLiteral("vertices"))) {
        if (m_reader.name() != QLatin1String("vertex"))
            continue;
        // Counted over the whole document and before the vertex is stored, which bounds the memory
        // while parsing. parseModel applies the same limit again to the placed copies, which can
        // be far more numerous than the vertices read.
        if (++m_parsedVertices > m_control.maxVertices)
            fail(QStringLiteral("is too large to load."));
        vertices->append(parseVertex());
        checkCancel();
    }
    return vertices;
}

QVector3D TevkAMFImporterCore::parseVertex()
{
    // A vertex without coordinates stands at the origin, so that the vertices after it keep
    // their numbers.
    QVector3D position;
    bool found = false;
    while (m_walk.next(QStringLiteral("vertex"))) {
        // Only the first coordinates element sets the position; a later one in the same vertex
        // leaves it alone.
        if (!found && m_reader.name() == QLatin1String("coordinates")) {
            position = parseCoordinates();
            found = true;
        }
    }
    return position;
}

// An axis that is left out stays 0, so a lone x of 5 gives (5, 0, 0). When an axis is repeated,
// the last value wins.
QVector3D TevkAMFImporterCore::parseCoordinates()
{
    QVector3D p;
    while (m_walk.next(QStringLiteral("coordinates"))) {
        const QStringRef name = m_reader.name();
        if (name == QLatin1String("x"))
            p.setX(parseNumber());
        else if (name == QLatin1String("y"))
            p.setY(parseNumber());
        else if (name == QLatin1String("z"))
            p.setZ(parseNumber());
    }
    return p;
}

// The corners are kept as written, relative to the vertices of the enclosing mesh, which all its
// volumes share. parseModel shifts them when it writes the final list.
QSharedPointer<QVector<TevkAMFImporterCore::Triangle>> TevkAMFImporterCore::parseVolume()
{
    auto triangles = QSharedPointer<QVector<Triangle>>::create();
    while (m_walk.next(QStringLiteral("volume"))) {
        if (m_reader.name() != QLatin1String("triangle"))
            continue;
        triangles->append(parseTriangle());
        checkCancel();
    }
    return triangles;
}

TevkAMFImporterCore::Triangle TevkAMFImporterCore::parseTriangle()
{
    // A corner left out names no vertex, and the mesh check refuses the triangle.
    Triangle t = {kNoIndex, kNoIndex, kNoIndex};
    // Taken before the children are read, so that a message names the place where the triangle
    // starts.
    const qint64 line = m_reader.lineNumber();
    while (m_walk.next(QStringLiteral("triangle"))) {
        const QStringRef name = m_reader.name();
        if (name == QLatin1String("v1"))
            t[0] = parseIndex();
        else if (name == QLatin1String("v2"))
            t[1] = parseIndex();
        else if (name == QLatin1String("v3"))
            t[2] = parseIndex();
    }
    const quint32 highest = std::max({t[0], t[1], t[2]});
    // The first triangle is recorded even when its highest corner is 0. Otherwise a triangle 0, 0,
    // 0 in a mesh without vertices would leave the line at 0 and escape the test in parseMesh, as
    // 0 is not greater than the initial 0.
    if (m_highestCornerLine == 0 || highest > m_highestCorner) {
        m_highestCorner = highest;
        m_highestCornerLine = line;
    }
    return t;
}

// Instances keep only the id they name. It is looked up in parseModel, after the whole document is
// read, so a constellation may come before the objects it places.
TevkAMFImporterCore::Model TevkAMFImporterCore::parseConstellation()
{
    Model model;
    model.id = readId(QStringLiteral("id"));
    model.constellation = QSharedPointer<Constellation>::create();
    while (m_walk.next(QStringLiteral("constellation"))) {
        if (m_reader.name() == QLatin1String("instance"))
            model.constellation->instances.append(parseInstance());
    }
    return model;
}

TevkAMFImporterCore::Instance TevkAMFImporterCore::parseInstance()
{
    Instance instance;
    instance.objectId = readId(QStringLiteral("objectid"));
    float delta[3] = {0.0f, 0.0f, 0.0f};
    float rotation[3] = {0.0f, 0.0f, 0.0f}; // degrees about x, y, z
    while (m_walk.next(QStringLiteral("instance"))) {
        const QStringRef name = m_reader.name();
        if (name == QLatin1String("deltax"))
            delta[0] = parseNumber();
        else if (name == QLatin1String("deltay"))
            delta[1] = parseNumber();
        else if (name == QLatin1String("deltaz"))
            delta[2] = parseNumber();
        else if (name == QLatin1String("rx"))
            rotation[0] = parseNumber();
        else if (name == QLatin1String("ry"))
            rotation[1] = parseNumber();
        else if (name == QLatin1String("rz"))
            rotation[2] = parseNumber();
    }
    // Turned about x first, then y, then z, and moved last.
    instance.placement.translate(delta[0], delta[1], delta[2]);
    // Each QMatrix4x4 call multiplies on the right, so the call made last acts on a point first;
    // that is why the code runs opposite to the order of effect. With rz 90 and deltax 10, the
    // point (1, 0, 0) turns to (0, 1, 0) and then moves to (10, 1, 0).
    instance.placement.rotate(rotation[2], 0.0f, 0.0f, 1.0f);
    instance.placement.rotate(rotation[1], 0.0f, 1.0f, 0.0f);
    instance.placement.rotate(rotation[0], 1.0f, 0.0f, 0.0f);
    return instance;
}

float TevkAMFImporterCore::parseNumber()
{
    // Name and line are copied first, because readElementText moves the reader on to the end of
    // the element and the messages below need its start.
    const QString element = m_reader.name().toString();
    const qint64 line = m_reader.lineNumber();
    const QString text = m_reader.readElementText(QXmlStreamReader::SkipChildElements);
    float value = 0.0f;
    // Text cut off by the end of a broken document is refused for that at its end.
    if (!TevkMeshInputRules::readCoordinate(text, &value) && !m_reader.hasError())
        fail(QStringLiteral("line %1: <%2> holds %3, not a number.")
                 .arg(line)
                 .arg(element, TevkMeshInputRules::quoted(text)));
    // Tested separately from the parsing, so that a number without a finite value gets a message
    // of its own.
    const QString why = TevkMeshInputRules::whyNotFinite(value, text);
    if (!why.isEmpty())
        fail(QStringLiteral("line %1: <%2> holds %3, which %4.")
                 .arg(line)
                 .arg(element, TevkMeshInputRules::quoted(text), why));
    return value;
}

// Surrounding blanks are allowed, while a sign or a fraction is not: " 7 " gives 7, "-1" and "1.5"
// are refused. 4294967295 parses but equals kNoIndex, and parseMesh refuses it as it exceeds any
// vertex count.
quint32 TevkAMFImporterCore::parseIndex()
{
    const QString element = m_reader.name().toString();
    const qint64 line = m_reader.lineNumber();
    const QString text = m_reader.readElementText(QXmlStreamReader::SkipChildElements);
    bool ok = false;
    const quint32 value = text.trimmed().toUInt(&ok, 10);
    if (!ok && !m_reader.hasError())
        fail(QStringLiteral("line %1: <%2> holds %3, not a vertex index.")
                 .arg(line)
                 .arg(element, TevkMeshInputRules::quoted(text)));
    // A failed parse gets this far only when the document itself broke off; parseMesh then skips
    // its corner test and parseAMFFile refuses the document before the index is used.
    return ok ? value : kNoIndex;
}

// Writes an object's meshes transformed by m, or calls itself for each instance of a
// constellation. Copies multiply along the nesting: ten constellations that each place the next
// one ten times ask for ten billion, which is why calls are counted and not just vertices.
void TevkAMFImporterCore::parseModel(QVector<QVector3D>* vertices, QVector<unsigned int>* indices, const Model& model,
                                     const QMatrix4x4& m, std::vector<quint32>& path)
{
    // Constellations can place each other many times over; the work is bounded even when the
    // copies hold no geometry.
    if (++m_placements > m_control.maxPlacements)
        fail(QStringLiteral("places its objects too many times to load."));
    if (model.object) {
        for (const Mesh& mesh : model.object->meshes) {
            // Sizes are summed in 64 bits and tested before anything of the mesh is appended, so
            // neither list grows past its limit. A mesh of 12 triangles needs room for 36 indices.
            qint64 triangles = 0;
            for (const auto& volume : mesh.volumes)
                triangles += volume->size();
            if (vertices->size() + qint64(mesh.vertices->size()) > m_control.maxVertices ||
                indices->size() + 3 * triangles > m_control.maxIndices)
                fail(QStringLiteral("is too large to load."));
            // The vertices written so far shift this mesh's corners into the common list: with 8
            // already there, corner 3 becomes 11. parseMesh has checked each corner against its
            // mesh, so the sum always names a vertex of this copy.
            const unsigned int base = unsigned(vertices->size());
            // A point that the placement takes past the float range has no place, as one that
            // the file writes so.
            for (const QVector3D& v : *mesh.vertices) {
                const QVector3D placed = m.map(v);
                if (!std::isfinite(placed.x()) || !std::isfinite(placed.y()) || !std::isfinite(placed.z()))
                    fail(QStringLiteral("places object %1 beyond the largest coordinate a model can have.")
                             .arg(model.id));
                vertices->append(placed);
            }
            for (const auto& volume : mesh.volumes) {
                for (const Triangle& t : *volume)
                    *indices << base + t[0] << base + t[1] << base + t[2];
            }
        }
        return;
    }
    if (!model.constellation)
        return;
    // A constellation that reaches itself again would be written without end. Each kind of
    // refusal is logged once per id: a placed constellation meets the same faults many times over.
    if (std::find(path.begin(), path.end(), model.id) != path.end()) {
        // path holds only the constellations open between the root and here, not all those
        // visited. If 5 places 6 twice, both copies are written; if 6 places 5 in turn, that inner
        // 5 is skipped. insert reports true just the first time an id is added.
        if (m_cycleIds.insert(model.id).second)
            qWarning().noquote() << "AMF:" << m_name << "constellation" << model.id << "contains itself; skipped";
        return;
    }
    // With 64 constellations open, the next one inside is skipped, which also bounds the
    // recursion. Objects returned above, so those placed by the 64th are still written.
    if (int(path.size()) >= kMaxNesting) {
        if (!m_depthWarned)
            qWarning().noquote() << "AMF:" << m_name << "constellations nested deeper than" << kMaxNesting
                                 << "; skipped";
        m_depthWarned = true;
        return;
    }
    // Must be matched by the pop at the end, or a sibling that places the same constellation would
    // be taken for a cycle. A throw in between does no harm, as the list is local to parseAMFFile
    // and goes with it.
    path.push_back(model.id);
    for (const Instance& instance : model.constellation->instances) {
        checkCancel();
        // The table is not changed during the expansion, so the model references held by the outer
        // calls stay valid.
        const auto found = m_models.find(instance.objectId);
        if (found == m_models.end()) {
            // Counted as well: references that lead nowhere can be multiplied like any other.
            if (++m_placements > m_control.maxPlacements)
                fail(QStringLiteral("places its objects too many times to load."));
            if (m_unknownIds.insert(instance.objectId).second)
                qWarning().noquote() << "AMF:" << m_name << "instance names the unknown object" << instance.objectId
                                     << "; skipped";
            continue;
        }
        // The instance's own placement acts first, then that of the constellations around it: an
        // inner deltax of 2 inside an outer deltax of 10 takes the origin to x = 12.
        parseModel(vertices, indices, found->second, m * instance.placement, path);
    }
    path.pop_back();
}

// Called for each vertex and triangle parsed and for each instance expanded, so that a long read
// stops soon. The exception carries Canceled, which lets read tell the caller this apart from a
// failure.
void TevkAMFImporterCore::checkCancel()
{
    if (m_control.isCanceled()) {
        qDebug() << "task is canceled";
        throw Abort{TevkReadControl::Status::Canceled};
    }
}

void TevkAMFImporterCore::failArchive(QIODevice* device)
{
    // fail never returns, so no case runs on into the next. Damaged leaves the switch for the last
    // message, and that final call also keeps the function from ever reaching its end.
    switch (TevkArchiveCheck::whyNotOpened(device)) {
    case TevkArchiveCheck::Kind::Unreadable:
        fail(QStringLiteral("cannot be opened."));
    case TevkArchiveCheck::Kind::Empty:
        fail(QStringLiteral("the file is empty."));
    case TevkArchiveCheck::Kind::NotZip:
        fail(QStringLiteral("is not an AMF document."));
    case TevkArchiveCheck::Kind::CutOff:
        fail(QStringLiteral("the file is cut off."));
    case TevkArchiveCheck::Kind::NoEntries:
        fail(QStringLiteral("is an archive with nothing in it."));
    case TevkArchiveCheck::Kind::Damaged:
        break;
    }
    fail(QStringLiteral("the file is damaged: its list of contents does not read."));
}

// The text follows the document's name in the log, so callers phrase it as the rest of a sentence,
// such as "is not an AMF document."
void TevkAMFImporterCore::fail(const QString& why)
{
    qCritical().noquote() << "Loading Error:" << m_name << why;
    throw Abort{TevkReadControl::Status::Failed};
}
