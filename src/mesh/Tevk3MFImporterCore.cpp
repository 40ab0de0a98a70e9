#include "Tevk3MFImporterCore.h"

#include "TevkArchiveCheck.h"
#include "TevkInflateGuard.h"
#include "TevkMeshInputRules.h"

#include <QBuffer>
#include <QDebug>
#include <QRegularExpression>

#include <quazip.h>
#include <quazipfile.h>

#include <algorithm>
#include <cmath>

namespace {
const QString kRelationshipsEntry = QStringLiteral("_rels/.rels");
} // namespace

const char* const Tevk3MFImporterCore::kModelRelationshipType =
    "http://schemas.microsoft.com/3dmanufacturing/2013/01/3dmodel";

Tevk3MFImporterCore::Tevk3MFImporterCore(const TevkReadControl& control, const QString& name)
    : m_control(control), m_name(name)
{
}

TevkReadControl::Status Tevk3MFImporterCore::readBuffer(const QByteArray& bytes, const TevkReadControl& control,
                                                        TevkRawMesh* out)
{
    QBuffer buffer;
    buffer.setData(bytes);
    Tevk3MFImporterCore core(control, QStringLiteral("<buffer>"));
    return core.read(&buffer, out);
}

TevkReadControl::Status Tevk3MFImporterCore::read(QIODevice* device, TevkRawMesh* out)
{
    m_objects.clear();
    m_parsedVertices = 0;
    m_placements = 0;
    m_unknownIds.clear();
    m_cycleIds.clear();
    m_depthWarned = false;
    TevkRawMesh result;
    try {
        QuaZip zip(device);
        load3MF(zip, &result);
        zip.close();
    } catch (const Abort& abort) {
        m_objects.clear();
        m_walk.stop();
        if (device->isOpen())
            device->close();
        return abort.status;
    }
    m_objects.clear();
    if (device->isOpen())
        device->close();
    *out = std::move(result);
    return TevkReadControl::Status::Ok;
}

QString Tevk3MFImporterCore::getModelFile(QuaZip& zip)
{
    // Every refusal names the file the user chose, and the part of it that failed.
    // A 3MF file is a zip archive. One that does not open, or whose list of contents does not
    // read, is named for what the file is rather than for the zip reader's error.
    const bool opened = zip.open(QuaZip::mdUnzip);
    if (!opened || !zip.goToFirstFile()) {
        if (opened)
            zip.close();
        switch (TevkArchiveCheck::whyNotOpened(zip.getIoDevice())) {
        case TevkArchiveCheck::Kind::Unreadable:
            fail(QStringLiteral("cannot be opened."));
        case TevkArchiveCheck::Kind::Empty:
            fail(QStringLiteral("the file is empty."));
        case TevkArchiveCheck::Kind::NotZip:
            fail(QStringLiteral("not a 3MF file."));
        case TevkArchiveCheck::Kind::CutOff:
            fail(QStringLiteral("the file is cut off."));
        case TevkArchiveCheck::Kind::NoEntries:
            fail(QStringLiteral("is an empty package."));
        case TevkArchiveCheck::Kind::Damaged:
            break;
        }
        fail(QStringLiteral("the file is damaged: its list of contents does not read."));
    }
    // The root relationships part names the model part. A package without it gets its last
    // entry read in that role, which finds no model part unless that entry names one.
    QString relationships;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        relationships = zip.getCurrentFileName();
        if (relationships == kRelationshipsEntry)
            break;
    }
    if (relationships.isEmpty())
        fail(QStringLiteral("is an empty package."));
    QuaZipFile entry(&zip);
    if (!zip.setCurrentFile(relationships, QuaZip::csSensitive) || !entry.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot open its part \"%1\".").arg(relationships));
    TevkInflateGuard guard(&entry, zip.getIoDevice());
    const QString target = parseRelationships(&guard);
    if (guard.exceeded())
        failInflated(relationships, guard);
    entry.close();
    if (target.isEmpty())
        fail(QStringLiteral("names no model part in \"%1\".").arg(relationships));
    return target;
}

QString Tevk3MFImporterCore::parseRelationships(QIODevice* device)
{
    QXmlStreamReader reader(device);
    while (true) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::Invalid || token == QXmlStreamReader::EndDocument)
            return QString();
        if (token != QXmlStreamReader::StartElement || reader.name() != QLatin1String("Relationships"))
            continue;
        while (true) {
            const QXmlStreamReader::TokenType inner = reader.readNext();
            if (inner == QXmlStreamReader::Invalid || inner == QXmlStreamReader::EndDocument)
                return QString();
            if (inner == QXmlStreamReader::EndElement && reader.name() == QLatin1String("Relationships"))
                break;
            if (inner == QXmlStreamReader::StartElement &&
                reader.attributes().value(QLatin1String("Type")) == QLatin1String(kModelRelationshipType))
                return reader.attributes().value(QLatin1String("Target")).toString();
        }
    }
}

void Tevk3MFImporterCore::load3MF(QuaZip& zip, TevkRawMesh* out)
{
    QString name = getModelFile(zip);
    // Part names are absolute in the package; entry names have no leading slash.
    if (name.startsWith(QLatin1Char('/')))
        name.remove(0, 1);
    QuaZipFile entry(&zip);
    if (!zip.setCurrentFile(name, QuaZip::csSensitive) || !entry.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot open its model part \"%1\".").arg(name));
    TevkInflateGuard guard(&entry, zip.getIoDevice());
    TevkXmlWalk::Hooks hooks;
    hooks.step = [this](float fraction) { m_control.report(fraction); };
    // Whatever was read before the limit, a part that expands past it is refused whole.
    hooks.exceeded = [this, &name, &guard] { failInflated(name, guard); };
    m_walk.start(&guard, entry.usize(), &guard, hooks);

    bool sawModel = false;
    while (m_walk.next(QStringLiteral("model"))) {
        const QStringRef element = m_reader.name();
        if (element == QLatin1String("resources")) {
            while (m_walk.next(QStringLiteral("resources"))) {
                if (m_reader.name() == QLatin1String("object"))
                    parseObject();
            }
        } else if (element == QLatin1String("build")) {
            parseBuild(out);
        } else if (element == QLatin1String("model")) {
            sawModel = true;
            // The core format's default unit is the millimetre, which the caller keeps.
            const QXmlStreamAttributes attributes = m_reader.attributes();
            if (attributes.hasAttribute(QLatin1String("unit"))) {
                out->unit = attributes.value(QLatin1String("unit")).toString();
                out->hasUnit = true;
            }
        }
    }
    // A model part that breaks off or is not well-formed may have lost any of its objects or
    // build items, so nothing of it is trusted.
    if (guard.exceeded())
        failInflated(name, guard);
    if (m_reader.hasError()) {
        const QString why = QStringLiteral("has a model part \"%1\" that is not well-formed (line %2: %3).")
                                .arg(name)
                                .arg(m_reader.lineNumber())
                                .arg(m_reader.errorString());
        fail(why);
    }
    if (!sawModel)
        fail(QStringLiteral("has a model part \"%1\" that holds no model element.").arg(name));
    m_walk.stop();
    entry.close();
}

quint32 Tevk3MFImporterCore::readUInt(const QString& attribute) const
{
    bool ok = false;
    const quint32 value = m_reader.attributes().value(attribute).trimmed().toUInt(&ok, 10);
    return ok ? value : 0;
}

quint32 Tevk3MFImporterCore::readIndex(const QString& attribute)
{
    const QStringRef text = m_reader.attributes().value(attribute);
    bool ok = false;
    const quint32 value = text.trimmed().toUInt(&ok, 10);
    if (!ok)
        fail(QStringLiteral("line %1: the corner %2 of a triangle is %3, not a vertex index.")
                 .arg(m_reader.lineNumber())
                 .arg(attribute, TevkMeshInputRules::quoted(text.toString())));
    return value;
}

float Tevk3MFImporterCore::readFloat(const QString& attribute)
{
    // A coordinate left out reads as 0, as in the other formats, so that the vertex keeps its
    // place; one written that does not parse refuses the file.
    const QXmlStreamAttributes attributes = m_reader.attributes();
    if (!attributes.hasAttribute(attribute))
        return 0.0f;
    const QStringRef text = attributes.value(attribute);
    float value = 0.0f;
    if (!TevkMeshInputRules::readCoordinate(text, &value))
        fail(QStringLiteral("line %1: the %2 of a vertex is %3, not a number.")
                 .arg(m_reader.lineNumber())
                 .arg(attribute, TevkMeshInputRules::quoted(text.toString())));
    const QString why = TevkMeshInputRules::whyNotFinite(value, text.toString());
    if (!why.isEmpty())
        fail(QStringLiteral("line %1: the %2 of a vertex, %3, %4.")
                 .arg(m_reader.lineNumber())
                 .arg(attribute, TevkMeshInputRules::quoted(text.toString()), why));
    return value;
}

void Tevk3MFImporterCore::parseObject()
{
    // Only printable shapes are loaded; other object types are passed over with their content.
    const QStringRef type = m_reader.attributes().value(QLatin1String("type"));
    if (!type.isEmpty() && type != QLatin1String("model") && type != QLatin1String("support"))
        return;
    const quint32 id = readUInt(QStringLiteral("id"));
    Object object;
    while (m_walk.next(QStringLiteral("object"))) {
        const QStringRef element = m_reader.name();
        if (element == QLatin1String("mesh"))
            object.meshes.append(parseMesh());
        else if (element == QLatin1String("components"))
            parseComponents(object.components);
    }
    m_objects.emplace(id, std::move(object)); // the first definition of an id stays
}

Tevk3MFImporterCore::Mesh Tevk3MFImporterCore::parseMesh()
{
    Mesh mesh;
    m_highestCorner = 0;
    m_highestCornerLine = 0;
    while (m_walk.next(QStringLiteral("mesh"))) {
        const QStringRef element = m_reader.name();
        if (element == QLatin1String("vertices"))
            mesh.vertices = parseVertices();
        else if (element == QLatin1String("triangles"))
            mesh.indices = parseTriangles();
    }
    // Every corner must name a vertex of its own mesh; the triangles may come first. A model part
    // that broke off is refused for that at its end instead.
    if (m_highestCornerLine > 0 && m_highestCorner >= unsigned(mesh.vertices->size()) && !m_reader.hasError())
        fail(QStringLiteral("line %1: a triangle corner names no vertex of its mesh.").arg(m_highestCornerLine));
    return mesh;
}

QSharedPointer<QVector<QVector3D>> Tevk3MFImporterCore::parseVertices()
{
    auto vertices = QSharedPointer<QVector<QVector3D>>::create();
    while (m_walk.next(QStringLiteral("vertices"))) {
        if (m_reader.name() != QLatin1String("vertex"))
            continue;
        if (++m_parsedVertices > m_control.maxVertices)
            fail(QStringLiteral("is too large to load."));
        vertices->append(parseVertex());
        checkCancel("task is canceled...");
    }
    return vertices;
}

QVector3D Tevk3MFImporterCore::parseVertex()
{
    return QVector3D(readFloat(QStringLiteral("x")), readFloat(QStringLiteral("y")), readFloat(QStringLiteral("z")));
}

QSharedPointer<QVector<unsigned int>> Tevk3MFImporterCore::parseTriangles()
{
    auto indices = QSharedPointer<QVector<unsigned int>>::create();
    while (m_walk.next(QStringLiteral("triangles"))) {
        if (m_reader.name() != QLatin1String("triangle"))
            continue;
        if (indices->size() + 3 > m_control.maxIndices)
            fail(QStringLiteral("is too large to load."));
        const unsigned int corners[3] = {readIndex(QStringLiteral("v1")), readIndex(QStringLiteral("v2")),
                                         readIndex(QStringLiteral("v3"))};
        const unsigned int highest = std::max({corners[0], corners[1], corners[2]});
        if (m_highestCornerLine == 0 || highest > m_highestCorner) {
            m_highestCorner = highest;
            m_highestCornerLine = m_reader.lineNumber();
        }
        *indices << corners[0] << corners[1] << corners[2];
        checkCancel("task is canceled");
    }
    return indices;
}

void Tevk3MFImporterCore::parseComponents(std::vector<Component>& components)
{
    while (m_walk.next(QStringLiteral("components"))) {
        if (m_reader.name() == QLatin1String("component"))
            components.push_back(parseComponent());
    }
}

Tevk3MFImporterCore::Component Tevk3MFImporterCore::parseComponent()
{
    Component component;
    component.objectId = readUInt(QStringLiteral("objectid"));
    component.transform = readTransform();
    return component;
}

void Tevk3MFImporterCore::parseBuild(TevkRawMesh* out)
{
    QVector<QVector3D> vertices;
    QVector<unsigned int> indices;
    while (m_walk.next(QStringLiteral("build"))) {
        if (m_reader.name() == QLatin1String("item"))
            parseItem(&vertices, &indices);
    }
    // A later build element replaces an earlier one whole.
    out->vertices = std::move(vertices);
    out->indices = std::move(indices);
}

void Tevk3MFImporterCore::parseItem(QVector<QVector3D>* vertices, QVector<unsigned int>* indices)
{
    const quint32 id = readUInt(QStringLiteral("objectid"));
    const QMatrix4x4 transform = readTransform();
    std::vector<quint32> path;
    loadObject(id, transform, vertices, indices, path);
}

QMatrix4x4 Tevk3MFImporterCore::readTransform()
{
    const QXmlStreamAttributes attributes = m_reader.attributes();
    if (!attributes.hasAttribute(QLatin1String("transform")))
        return QMatrix4x4();
    QMatrix4x4 matrix;
    const QString text = attributes.value(QLatin1String("transform")).toString();
    if (!parseTransform(text, &matrix))
        fail(QStringLiteral("line %1: a transform that is not twelve finite numbers: \"%2\".")
                 .arg(m_reader.lineNumber())
                 .arg(text.left(200)));
    return matrix;
}

bool Tevk3MFImporterCore::parseTransform(const QString& text, QMatrix4x4* matrix)
{
    // Any run of white space separates two numbers, as XML attribute values are often wrapped.
    static const QRegularExpression separators(QStringLiteral("\\s+"));
    const QVector<QStringRef> pieces = text.splitRef(separators, Qt::SkipEmptyParts);
    if (pieces.size() != 12)
        return false;
    float m[12];
    for (int i = 0; i < 12; ++i) {
        if (!TevkMeshInputRules::readCoordinate(pieces.at(i), &m[i]) || !std::isfinite(m[i]))
            return false;
    }
    // The format writes the matrix for row vectors; ours act on column vectors.
    *matrix = QMatrix4x4(m[0], m[3], m[6], m[9],  //
                         m[1], m[4], m[7], m[10], //
                         m[2], m[5], m[8], m[11], //
                         0.0f, 0.0f, 0.0f, 1.0f);
    return true;
}

void Tevk3MFImporterCore::loadObject(quint32 id, const QMatrix4x4& m, QVector<QVector3D>* vertices,
                                     QVector<unsigned int>* indices, std::vector<quint32>& path)
{
    // Components can place each other many times over; the work is bounded even when the copies
    // hold no geometry or the references lead nowhere.
    if (++m_placements > m_control.maxPlacements)
        fail(QStringLiteral("places its objects too many times to load."));
    checkCancel("task is canceled");
    // Each kind of refusal is logged once per id: a placed object meets the same faults many
    // times over.
    const auto found = m_objects.find(id);
    if (found == m_objects.end()) {
        if (m_unknownIds.insert(id).second)
            qWarning().noquote() << "3MF:" << m_name << "refers to the unknown object" << id << "; skipped";
        return;
    }
    // The format forbids an object that contains itself; following one would never end.
    if (std::find(path.begin(), path.end(), id) != path.end()) {
        if (m_cycleIds.insert(id).second)
            qWarning().noquote() << "3MF:" << m_name << "object" << id << "contains itself; skipped";
        return;
    }
    if (int(path.size()) >= kMaxNesting) {
        if (!m_depthWarned)
            qWarning().noquote() << "3MF:" << m_name << "components nested deeper than" << kMaxNesting << "; skipped";
        m_depthWarned = true;
        return;
    }

    const Object& object = found->second;
    for (const Mesh& mesh : object.meshes) {
        if (vertices->size() + qint64(mesh.vertices->size()) > m_control.maxVertices ||
            indices->size() + qint64(mesh.indices->size()) > m_control.maxIndices)
            fail(QStringLiteral("is too large to load."));
        const unsigned int base = unsigned(vertices->size());
        // A point that the placement takes past the float range has no place, as one that the
        // file writes so.
        for (const QVector3D& v : *mesh.vertices) {
            const QVector3D placed = m.map(v);
            if (!std::isfinite(placed.x()) || !std::isfinite(placed.y()) || !std::isfinite(placed.z()))
                fail(QStringLiteral("places object %1 beyond the largest coordinate a model can have.").arg(id));
            vertices->append(placed);
        }
        for (unsigned int index : *mesh.indices)
            indices->append(base + index);
    }
    path.push_back(id);
    for (const Component& component : object.components)
        loadObject(component.objectId, m * component.transform, vertices, indices, path);
    path.pop_back();
}

void Tevk3MFImporterCore::checkCancel(const char* message)
{
    if (m_control.isCanceled()) {
        qDebug() << message;
        throw Abort{TevkReadControl::Status::Canceled};
    }
}

void Tevk3MFImporterCore::fail(const QString& why)
{
    qCritical().noquote() << "Loading Error:" << m_name << why;
    throw Abort{TevkReadControl::Status::Failed};
}

void Tevk3MFImporterCore::failInflated(const QString& part, const TevkInflateGuard& guard)
{
    fail(QStringLiteral("has a part \"%1\" that expands beyond %2 MB; it is refused as a decompression bomb.")
             .arg(part)
             .arg(guard.maxBytes() >> 20));
}
