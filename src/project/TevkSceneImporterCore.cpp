#include "TevkSceneImporterCore.h"

#include "TevkArchiveCheck.h"
#include "TevkInflateGuard.h"
#include "TevkMeshInputRules.h"
#include "TevkSceneFormat.h"

#include <QBuffer>
#include <QDebug>
#include <QMatrix4x4>
#include <QStringList>

#include <quazip.h>
#include <quazipfile.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <numeric>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace F = TevkSceneFormat;

namespace {
// Braces stored without an index are numbered downwards from here, per Supports element.
constexpr int kFirstAutoIndex = 9999999;
// A head or lower head shorter than this is not there.
constexpr double kMinPartLength = 0.0001;
// A Penetration beyond this is not a touch depth.
constexpr double kMaxPenetration = 10.0;
constexpr int kDefaultHeadType = 5;
// Legacy ranges: files before this version stored the infill as a hollowing switch.
constexpr float kInfillVersion = 1.2f;
// Offsets outside this band are not scale corrections and read as neutral.
constexpr double kMaxOffset = 1.10001;
constexpr double kMinOffset = 0.89999;
// The three axis bits of an instance's mirror flag.
constexpr int kMirrorBits = 7;
// A legacy range entry without its hollowing switch.
constexpr int kNoHollowing = std::numeric_limits<int>::min();

// A double from the file as a float: beyond the float range it is an infinity of its sign (a
// plain conversion of such a value is undefined), which the checks of the supports then refuse.
float narrow(double value)
{
    if (value > double(std::numeric_limits<float>::max()))
        return std::numeric_limits<float>::infinity();
    if (value < -double(std::numeric_limits<float>::max()))
        return -std::numeric_limits<float>::infinity();
    return float(value);
}

// A number as the file writes it. Text that is not a number reads as 0, as it always has; a number
// beyond the double range reads as an infinity of its sign (or 0 when it is too small to hold),
// so that the checks refuse it rather than meet a 0 that passes them.
double parseNumber(const QStringRef& text)
{
    const QByteArray ascii = text.trimmed().toLatin1();
    const char* begin = ascii.constData();
    const char* end = begin + ascii.size();
    if (begin != end && *begin == '+')
        ++begin;
    double value = 0.0;
    const auto result = std::from_chars(begin, end, value);
    if (result.ptr != end)
        return 0.0;
    if (result.ec == std::errc())
        return value;
    if (result.ec != std::errc::result_out_of_range)
        return 0.0;
    const std::string_view digits(begin, std::size_t(end - begin));
    const std::size_t e = digits.find_first_of("eE");
    const bool overflow = e == std::string_view::npos || e + 1 >= digits.size() || digits[e + 1] != '-';
    if (!overflow)
        return 0.0;
    const double inf = std::numeric_limits<double>::infinity();
    return *begin == '-' ? -inf : inf;
}

bool finite(const QVector3D& v)
{
    return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

// The most the writer spends on one record, with its indentation and a margin: the document may
// hold this much for each record it really has, however well it deflates. Everything else it
// holds (white space, comments, names it does not use) has only the floor of the inflate guard.
constexpr qint64 kVertexBytes = 256;   // three numbers of up to 47 characters
constexpr qint64 kTriangleBytes = 128; // three numbers of up to 10 digits
constexpr qint64 kSupportBytes = 4096; // some twenty elements of up to three numbers
constexpr qint64 kBasePointBytes = 256;
constexpr qint64 kSegmentBytes = 1024; // eighteen attributes
constexpr qint64 kObjectBytes = 1024;  // unit, mirror flag, placement
constexpr qint64 kModelBytes = 1024;   // and its name
// The bytes a name of n characters can take in the document: UTF-8 of up to three bytes, or a
// character reference of up to six characters for a character the writer escapes.
constexpr qint64 kBytesPerNameChar = 6;

// The sets of records joined so far, for telling in constant time whether a link closes a ring.
class JoinedSets
{
public:
    int add()
    {
        m_parent.push_back(int(m_parent.size()));
        return int(m_parent.size()) - 1;
    }
    int find(int i)
    {
        while (m_parent[std::size_t(i)] != i) {
            m_parent[std::size_t(i)] = m_parent[std::size_t(m_parent[std::size_t(i)])];
            i = m_parent[std::size_t(i)];
        }
        return i;
    }
    // False when a and b were joined already.
    bool join(int a, int b)
    {
        a = find(a);
        b = find(b);
        if (a == b)
            return false;
        m_parent[std::size_t(a)] = b;
        return true;
    }

private:
    std::vector<int> m_parent;
};

QSharedPointer<TevkSupportTreeData> makeNode(int type)
{
    auto node = QSharedPointer<TevkSupportTreeData>::create();
    node->type = type;
    return node;
}

void link(const QSharedPointer<TevkSupportTreeData>& upper, const QSharedPointer<TevkSupportTreeData>& lower)
{
    upper->next = lower;
    lower->previous.append(upper);
}
} // namespace

const char* const TevkSceneImporterCore::kReferenceVersion = "0.9.9.4";

TevkSceneImporterCore::TevkSceneImporterCore(const TevkReadControl& control, const QString& name)
    : m_control(control), m_name(name)
{
}

TevkReadControl::Status TevkSceneImporterCore::readBuffer(const QByteArray& bytes, const TevkReadControl& control,
                                                          Scene* scene)
{
    QBuffer buffer;
    buffer.setData(bytes);
    TevkSceneImporterCore core(control, QStringLiteral("<buffer>"));
    return core.read(&buffer, scene);
}

TevkReadControl::Status TevkSceneImporterCore::read(QIODevice* device, Scene* scene)
{
    m_scene = Scene();
    m_sawScene = false;
    m_leftOut.clear();
    m_supportCount = 0;
    m_objectCount = 0;
    try {
        QuaZip zip(device);
        readDocument(zip);
        zip.close();
    } catch (const Abort& abort) {
        m_walk.stop();
        m_guard = nullptr;
        m_scene = Scene();
        if (device->isOpen())
            device->close();
        return abort.status;
    }
    if (device->isOpen())
        device->close();
    if (!m_leftOut.isEmpty()) {
        // One warning for the whole file, however much of it was left out.
        QStringList parts;
        for (auto it = m_leftOut.cbegin(); it != m_leftOut.cend(); ++it)
            parts.append(it.value() > 1 ? QStringLiteral("%1 (%2 times)").arg(it.key()).arg(it.value()) : it.key());
        qWarning().noquote() << "Loading Error:" << m_name << "leaves out what it cannot use:" << parts.join("; ");
        m_scene.dropped = true;
    }
    *scene = std::move(m_scene);
    m_scene = Scene();
    return TevkReadControl::Status::Ok;
}

void TevkSceneImporterCore::leaveOut(const QString& what)
{
    ++m_leftOut[what];
}

void TevkSceneImporterCore::grant(qint64 bytes)
{
    if (m_guard)
        m_guard->grant(bytes);
}

void TevkSceneImporterCore::fail(const QString& why)
{
    qCritical().noquote() << "Loading Error:" << m_name << why;
    throw Abort{TevkReadControl::Status::Failed};
}

void TevkSceneImporterCore::checkCancel() const
{
    if (m_control.isCanceled())
        throw Abort{TevkReadControl::Status::Canceled};
}

void TevkSceneImporterCore::readDocument(QuaZip& zip)
{
    // A project is a zip archive. One that does not open, or whose list of contents does not
    // read, is named for what the file is rather than for the zip reader's error.
    const bool opened = zip.open(QuaZip::mdUnzip);
    if (!opened || !zip.goToFirstFile()) {
        if (opened)
            zip.close();
        QString why = QStringLiteral("the project is damaged: its list of contents does not read.");
        switch (TevkArchiveCheck::whyNotOpened(zip.getIoDevice())) {
        case TevkArchiveCheck::Kind::Unreadable:
            why = QStringLiteral("cannot be opened.");
            break;
        case TevkArchiveCheck::Kind::Empty:
            why = QStringLiteral("the file is empty.");
            break;
        case TevkArchiveCheck::Kind::NotZip:
            why = QStringLiteral("not a project file.");
            break;
        case TevkArchiveCheck::Kind::CutOff:
            why = QStringLiteral("the project is cut off.");
            break;
        case TevkArchiveCheck::Kind::NoEntries:
            why = QStringLiteral("not a project file: an archive with nothing in it.");
            break;
        case TevkArchiveCheck::Kind::Damaged:
            break;
        }
        fail(why);
    }
    // The document is the first entry, whatever its name.
    m_entryName = zip.getCurrentFileName();
    QuaZipFile entry(&zip);
    if (!entry.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot open its entry \"%1\".").arg(m_entryName));
    TevkInflateGuard guard(&entry, zip.getIoDevice());
    m_guard = &guard;
    TevkXmlWalk::Hooks hooks;
    hooks.step = [this](float fraction) {
        m_control.report(fraction);
        checkCancel();
    };
    auto bomb = [this, &guard] {
        fail(QStringLiteral("has an entry \"%1\" that expands past %2 bytes.").arg(m_entryName).arg(guard.maxBytes()));
    };
    hooks.exceeded = bomb;
    m_walk.start(&guard, entry.usize(), &guard, hooks);

    while (readToEndElement(F::kScene)) {
        if (isElement(F::kScene)) {
            m_sawScene = true;
            m_scene.version = attrText(F::kVersion);
            m_scene.newVersion = checkNewVersion(m_scene.version);
        }
        if (isElement(F::kMetadata)) {
            while (readToEndElement(F::kMetadata)) {
                if (isElement(F::kPrinter))
                    parsePrinter();
            }
        } else if (isElement(F::kResource)) {
            parseResource();
        } else if (isElement(F::kSlice)) {
            // The ranges belong inside Resource; taken beside it too, since they mean the same.
            parseSlice();
        }
    }
    if (guard.exceeded())
        bomb();
    // A document without its root is not a project, whatever else it holds: opening it would
    // show an empty plate as if nothing were wrong.
    if (!m_sawScene)
        fail(QStringLiteral("has an entry \"%1\" that holds no project document.").arg(m_entryName));
    if (m_reader.hasError()) {
        m_scene.damaged = true;
        qWarning().noquote() << "Loading Error:" << m_name << "is damaged (line" << m_reader.lineNumber() << ":"
                             << m_reader.errorString() << "); loaded what was read before.";
    }
    m_walk.stop();
    m_guard = nullptr;
    entry.close();
}

bool TevkSceneImporterCore::readToEndElement(const char* name)
{
    return m_walk.next(QLatin1String(name));
}

bool TevkSceneImporterCore::isElement(const char* name) const
{
    return m_reader.name() == QLatin1String(name);
}

QString TevkSceneImporterCore::readText()
{
    // Nested elements inside a text element carry nothing of it.
    return m_reader.readElementText(QXmlStreamReader::SkipChildElements);
}

QString TevkSceneImporterCore::attrText(const char* name) const
{
    return m_reader.attributes().value(QLatin1String(name)).toString();
}

int TevkSceneImporterCore::attrInt(const char* name, int missing) const
{
    const QXmlStreamAttributes attributes = m_reader.attributes();
    if (!attributes.hasAttribute(QLatin1String(name)))
        return missing;
    bool ok = false;
    const int value = attributes.value(QLatin1String(name)).toInt(&ok);
    return ok ? value : 0;
}

double TevkSceneImporterCore::attrDouble(const char* name) const
{
    return parseNumber(m_reader.attributes().value(QLatin1String(name)));
}

float TevkSceneImporterCore::attrFloat(const char* name) const
{
    return narrow(attrDouble(name));
}

QVector3D TevkSceneImporterCore::parseAttr3D() const
{
    // As the mesh readers read a coordinate: beyond the float range is an infinity, which the
    // checks then refuse, never a 0 that would pass them.
    const QXmlStreamAttributes attributes = m_reader.attributes();
    return QVector3D(TevkMeshInputRules::parseCoordinate(attributes.value(QLatin1String(F::kX))),
                     TevkMeshInputRules::parseCoordinate(attributes.value(QLatin1String(F::kY))),
                     TevkMeshInputRules::parseCoordinate(attributes.value(QLatin1String(F::kZ))));
}

void TevkSceneImporterCore::parsePrinter()
{
    m_scene.printerType = attrText(F::kPrinterType);
}

void TevkSceneImporterCore::parseResource()
{
    while (readToEndElement(F::kResource)) {
        if (isElement(F::kModels)) {
            while (readToEndElement(F::kModels)) {
                if (isElement(F::kModel))
                    parseModel();
            }
        } else if (isElement(F::kSlice)) {
            parseSlice();
        }
    }
}

void TevkSceneImporterCore::parseModel()
{
    ModelData model;
    model.name = attrText(F::kName);
    grant(kModelBytes + kBytesPerNameChar * model.name.size());
    bool sawObjects = false;
    while (readToEndElement(F::kModel)) {
        if (isElement(F::kMeshes)) {
            while (readToEndElement(F::kMeshes)) {
                if (isElement(F::kMesh))
                    parseMesh(model);
            }
        } else if (isElement(F::kObjects)) {
            sawObjects = true;
            model.objects = parseObjects();
        }
    }
    const bool complete = model.vertices && model.indices;
    if (m_reader.hasError() && (!complete || model.objects.isEmpty())) {
        // The document broke off inside this model: what came of it is not a model.
        return;
    }
    if (!complete)
        fail(QStringLiteral("has a model \"%1\" without vertices or triangles.").arg(model.name));
    // Later stages index the vertex array with these without looking.
    const unsigned int count = unsigned(model.vertices->size());
    for (unsigned int index : qAsConst(*model.indices)) {
        if (index >= count)
            fail(QStringLiteral("has a model \"%1\" whose triangles name a vertex past its %2 vertices.")
                     .arg(model.name)
                     .arg(count));
    }
    // Its objects were there and every one of them is left out: the model goes with them.
    if (sawObjects && model.objects.isEmpty())
        return;
    keepFiniteGeometry(model);
    if (model.indices->isEmpty()) {
        leaveOut(QStringLiteral("a model without a triangle of finite corners"));
        return;
    }
    m_scene.models.append(model);
}

void TevkSceneImporterCore::keepFiniteGeometry(ModelData& model)
{
    // As the mesh readers do: a triangle with a corner that is not a finite point is dropped.
    QVector<QVector3D>& vertices = *model.vertices;
    QVector<unsigned int>& indices = *model.indices;
    const qint64 dropped = TevkMeshInputRules::dropNonFinite(vertices, indices);
    if (dropped > 0)
        leaveOut(QStringLiteral("%1 triangles with a corner that is not a finite number").arg(dropped));
}

void TevkSceneImporterCore::parseMesh(ModelData& model)
{
    while (readToEndElement(F::kMesh)) {
        if (isElement(F::kVertexes)) {
            if (auto vertices = parseVertexes())
                model.vertices = vertices;
        } else if (isElement(F::kTriangles)) {
            if (auto indices = parseTriangles())
                model.indices = indices;
        }
    }
}

QSharedPointer<QVector<QVector3D>> TevkSceneImporterCore::parseVertexes()
{
    auto vertices = QSharedPointer<QVector<QVector3D>>::create();
    while (readToEndElement(F::kVertexes)) {
        if (isElement(F::kVertex)) {
            if (vertices->size() >= m_control.maxVertices)
                fail(QStringLiteral("has more than %1 vertices in one mesh.").arg(m_control.maxVertices));
            vertices->append(parseAttr3D());
            grant(kVertexBytes);
        }
        checkCancel();
    }
    if (vertices->isEmpty()) {
        if (m_reader.hasError())
            return {};
        fail(QStringLiteral("has a vertex list without vertices."));
    }
    return vertices;
}

QSharedPointer<QVector<unsigned int>> TevkSceneImporterCore::parseTriangles()
{
    auto indices = QSharedPointer<QVector<unsigned int>>::create();
    while (readToEndElement(F::kTriangles)) {
        if (isElement(F::kTriangle)) {
            if (indices->size() + 3 > m_control.maxIndices)
                fail(QStringLiteral("has more than %1 triangles in one mesh.").arg(m_control.maxIndices / 3));
            const QXmlStreamAttributes attributes = m_reader.attributes();
            for (const char* name : {F::kV1, F::kV2, F::kV3}) {
                bool ok = false;
                const unsigned int value = attributes.value(QLatin1String(name)).toUInt(&ok);
                // A corner that names no vertex is damage, not vertex 0: taking it as 0 would load
                // a different surface without a word.
                if (!ok)
                    fail(QStringLiteral("has a triangle corner that is not a vertex number."));
                indices->append(value);
            }
            grant(kTriangleBytes);
        }
        checkCancel();
    }
    if (indices->isEmpty()) {
        if (m_reader.hasError())
            return {};
        fail(QStringLiteral("has a triangle list without triangles."));
    }
    return indices;
}

QVector<TevkSceneImporterCore::ObjectData> TevkSceneImporterCore::parseObjects()
{
    QVector<ObjectData> objects;
    bool sawObject = false;
    while (readToEndElement(F::kObjects)) {
        if (!isElement(F::kObject))
            continue;
        sawObject = true;
        if (++m_objectCount > m_control.maxPlacements)
            fail(QStringLiteral("has more than %1 objects.").arg(m_control.maxPlacements));
        grant(kObjectBytes);
        ObjectData object;
        if (parseObject(object))
            objects.append(object);
    }
    if (!sawObject && !m_reader.hasError())
        fail(QStringLiteral("has an object list without objects."));
    return objects;
}

bool TevkSceneImporterCore::parseObject(ObjectData& object)
{
    m_supportNodes.clear();
    m_nextLinks.clear();
    m_braceEnds.clear();
    m_autoIndex = kFirstAutoIndex;
    m_baseOverflow = false;
    QVector3D rotation;
    TevkSupportTreeDataList nodes;
    while (readToEndElement(F::kObject)) {
        if (isElement(F::kTransform)) {
            parseTransform(object, rotation);
        } else if (isElement(F::kSupports)) {
            m_autoIndex = kFirstAutoIndex;
            while (readToEndElement(F::kSupports)) {
                if (isElement(F::kSupport))
                    parseSupport(nodes);
                checkCancel();
            }
        } else if (isElement(F::kFoundation)) {
            parseBase(nodes);
        } else if (isElement(F::kUnit)) {
            object.unit = readText();
        } else if (isElement(F::kMirror)) {
            const QString text = readText();
            int flag = 0;
            if (text == QLatin1String("TRUE"))
                flag = 1;
            else if (text != QLatin1String("FALSE"))
                flag = text.toInt();
            // Only the three axis bits mean anything to an instance.
            object.mirrorFlag = flag & kMirrorBits;
        }
    }
    QString why;
    if (!checkPlacement(object, rotation, &why)) {
        // The model would be drawn and sliced nowhere, or everywhere; its supports stand where
        // the placement put the model, so they go with it.
        leaveOut(QStringLiteral("an object whose %1").arg(why));
        m_supportNodes.clear();
        m_nextLinks.clear();
        m_braceEnds.clear();
        return false;
    }
    object.attitude = m_scene.newVersion ? QQuaternion::fromEulerAngles(rotation) : oldRotation(rotation);
    linkSupports();
    if (m_baseOverflow)
        why = QStringLiteral("a base of more than %1 points").arg(kMaxBasePoints);
    if (m_baseOverflow || !checkSupports(nodes, &why)) {
        leaveOut(QStringLiteral("the supports of an object with %1").arg(why));
        nodes.clear();
    }
    object.supports = nodes;
    m_supportNodes.clear();
    m_braceEnds.clear();
    return true;
}

void TevkSceneImporterCore::parseTransform(ObjectData& object, QVector3D& rotation)
{
    while (readToEndElement(F::kTransform)) {
        if (isElement(F::kTranslation))
            object.position = parseAttr3D();
        else if (isElement(F::kRotation))
            rotation = parseAttr3D();
        else if (isElement(F::kScale))
            object.scale = parseAttr3D();
    }
}

bool TevkSceneImporterCore::checkPlacement(const ObjectData& object, const QVector3D& rotation, QString* why)
{
    if (!finite(object.position) || !finite(rotation) || !finite(object.scale)) {
        *why = QStringLiteral("placement is not a finite number");
        return false;
    }
    for (int axis = 0; axis < 3; ++axis) {
        const double t = std::fabs(double(object.position[axis]));
        const double k = double(object.scale[axis]);
        if (t > kMaxTranslation) {
            *why = QStringLiteral("translation %1 lies beyond %2 mm")
                       .arg(double(object.position[axis]))
                       .arg(kMaxTranslation);
            return false;
        }
        if (k < kMinScale || k > kMaxScale) {
            *why = QStringLiteral("scale %1 lies outside %2 to %3").arg(k).arg(kMinScale).arg(kMaxScale);
            return false;
        }
    }
    return true;
}

QQuaternion TevkSceneImporterCore::oldRotation(const QVector3D& degrees)
{
    QMatrix4x4 m;
    m.rotate(degrees.z(), 0, 0, 1);
    m.rotate(degrees.y(), 0, 1, 0);
    m.rotate(degrees.x(), 1, 0, 0);
    QMatrix3x3 rotation;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column)
            rotation(row, column) = m(row, column);
    }
    QQuaternion q = QQuaternion::fromRotationMatrix(rotation);
    q.normalize();
    return QQuaternion::fromEulerAngles(quaternionToEuler(q));
}

QVector3D TevkSceneImporterCore::quaternionToEuler(const QQuaternion& q)
{
    double x = q.x(), y = q.y(), z = q.z(), w = q.scalar();
    double xx = x * x, xy = x * y, xz = x * z, xw = x * w, yy = y * y, yz = y * z, yw = y * w, zz = z * z, zw = z * w;
    const double l = xx + yy + zz + w * w;
    if (!(std::fabs(l - 1.0) <= 0.00001) && !(std::fabs(l) <= 0.00001)) {
        xx /= l, xy /= l, xz /= l, xw /= l, yy /= l, yz /= l, yw /= l, zz /= l, zw /= l;
    }
    const double halfPi = M_PI / 2;
    const double s = qBound(-1.0, -2.0 * (yz - xw), 1.0);
    const double pitch = std::asin(s);
    double yaw, roll;
    if (pitch > -halfPi && pitch < halfPi) {
        yaw = std::atan2(2.0 * (xz + yw), 1.0 - 2.0 * (xx + yy));
        roll = std::atan2(2.0 * (xy + zw), 1.0 - 2.0 * (xx + zz));
    } else {
        roll = 0.0;
        yaw = std::atan2(-2.0 * (xy - zw), 1.0 - 2.0 * (yy + zz));
        if (pitch <= -halfPi)
            yaw = -yaw;
    }
    constexpr double kDegrees = 57.29578;
    return QVector3D(float(pitch * kDegrees), float(yaw * kDegrees), float(roll * kDegrees));
}

bool TevkSceneImporterCore::checkNewVersion(const QString& version)
{
    if (version.isEmpty())
        return false;
    const QStringList parts = version.split(QLatin1Char('.'));
    const QStringList reference = QString::fromLatin1(kReferenceVersion).split(QLatin1Char('.'));
    // The reference's last part is never compared.
    for (int i = 0; i < parts.size() && i < reference.size() - 1; ++i) {
        const int mine = parts.at(i).toInt();
        const int theirs = reference.at(i).toInt();
        if (mine > theirs)
            return true;
        if (mine < theirs)
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Supports and base

void TevkSceneImporterCore::parseSupport(TevkSupportTreeDataList& nodes)
{
    if (++m_supportCount > m_maxSupports)
        fail(QStringLiteral("has more than %1 supports.").arg(m_maxSupports));
    grant(kSupportBytes);
    QVector3D topPoint, bottomPoint, topNormal, bottomNormal;
    int headType = kDefaultHeadType;
    // The exact radii of the head tips where the file keeps them; NaN where it does not.
    float tip = std::numeric_limits<float>::quiet_NaN();
    float lowerTip = std::numeric_limits<float>::quiet_NaN();
    double lengthTop = 0.0, lengthBottom = 0.0, penetration = 0.0, radius = 0.0;
    int type = 0, index = -1, next = -1, first = -1, second = -1;
    QString shapeMid, shapeBottom;
    auto readInt = [this] {
        bool ok = false;
        const int value = readText().trimmed().toInt(&ok);
        return ok ? value : 0;
    };
    auto exactTip = [this](const char* name) {
        const QStringRef text = m_reader.attributes().value(QLatin1String(name));
        return text.isEmpty() ? std::numeric_limits<float>::quiet_NaN() : TevkMeshInputRules::parseCoordinate(text);
    };
    while (readToEndElement(F::kSupport)) {
        if (isElement(F::kTopPoint))
            topPoint = parseAttr3D();
        else if (isElement(F::kBottomPoint))
            bottomPoint = parseAttr3D();
        else if (isElement(F::kTopNormal))
            topNormal = parseAttr3D();
        else if (isElement(F::kBottomNormal))
            bottomNormal = parseAttr3D();
        else if (isElement(F::kHeadType)) {
            tip = exactTip(F::kTip);
            lowerTip = exactTip(F::kLowerTip);
            headType = readInt();
        } else if (isElement(F::kLength))
            lengthTop = attrDouble(F::kTop), lengthBottom = attrDouble(F::kBottom);
        else if (isElement(F::kPenetration))
            penetration = attrDouble(F::kTop);
        else if (isElement(F::kRadius))
            radius = attrDouble(F::kMid);
        else if (isElement(F::kType))
            type = readInt();
        else if (isElement(F::kAttachShape))
            shapeMid = attrText(F::kMid), shapeBottom = attrText(F::kBottom);
        else if (isElement(F::kIndex))
            index = readInt();
        else if (isElement(F::kNext))
            next = readInt();
        else if (isElement(F::kConnections))
            first = attrInt(F::kIndex1, -1), second = attrInt(F::kIndex2, -1);
    }

    const float r = narrow(radius);
    const float touchRadius = std::fabs(penetration) > kMaxPenetration ? 0.0f : narrow(penetration * 0.5);
    const float headFactor = narrow(headType * 0.1);
    const int bodyShape =
        shapeMid == QLatin1String(F::kShapeBodyOctagon) ? TevkSupportParam::Octagon : TevkSupportParam::Plus;
    int footShape = 0;
    if (shapeBottom == QLatin1String(F::kShapeFoot))
        footShape = TevkSupportParam::Plus;
    else if (shapeBottom == QLatin1String(F::kShapeFootOctagon))
        footShape = TevkSupportParam::Octagon;

    // A rod between two points: a brace or a little support.
    auto rod = [&](int kind) {
        auto c = makeNode(kind);
        c->startPoint = topPoint;
        c->endPoint = bottomPoint;
        c->direction = (bottomPoint - topPoint).normalized();
        c->upRadius = c->downRadius = r;
        c->length = topPoint.distanceToPoint(bottomPoint);
        c->shape = bodyShape;
        nodes.append(c);
        return c;
    };

    if (first >= 0 && second >= 0) {
        auto c = rod(TevkSupportTreeData::Connection);
        if (index == -1)
            index = --m_autoIndex;
        m_braceEnds.append(BraceEnds{c, first, second});
        m_supportNodes.insert(index, c);
        return;
    }
    if (type == F::kSupportTypeLittle) {
        rod(TevkSupportTreeData::Little);
        return;
    }

    const QVector3D bottomEnd = bottomPoint - narrow(lengthBottom) * bottomNormal;
    // A touch point at tip, the head from it to end, and the joint there: the top of a chain, or
    // its foot on the model.
    // The tip's radius is the stored exact one where the file has it (a reader without it takes
    // the tenths of HeadType), else the touch radius times the factor of HeadType.
    auto headParts = [&](int touchType, int headType, int jointType, const QVector3D& at, const QVector3D& end,
                         const QVector3D& normal, float length, float exact) {
        auto touch = makeNode(touchType);
        touch->startPoint = at;
        touch->upRadius = touch->length = touchRadius;
        auto head = makeNode(headType);
        head->startPoint = at;
        head->upRadius = std::isnan(exact) ? touchRadius * headFactor : exact;
        head->endPoint = end;
        head->downRadius = r;
        head->direction = normal;
        head->length = length;
        auto joint = makeNode(jointType);
        joint->startPoint = end;
        joint->upRadius = joint->length = r;
        return std::make_tuple(touch, head, joint);
    };
    QSharedPointer<TevkSupportTreeData> body = makeNode(TevkSupportTreeData::Body);
    if (lengthTop > kMinPartLength) {
        const QVector3D headEnd = topPoint - narrow(lengthTop) * topNormal;
        const auto [touch, head, joint] =
            headParts(TevkSupportTreeData::TopTouch, TevkSupportTreeData::TopHead, TevkSupportTreeData::TopJoint,
                      topPoint, headEnd, topNormal, narrow(lengthTop), tip);
        body->startPoint = headEnd;
        link(touch, head);
        link(head, joint);
        link(joint, body);
        nodes << touch << head << joint;
    } else {
        body->startPoint = topPoint;
    }
    body->upRadius = body->downRadius = r;
    body->endPoint = bottomEnd;
    body->direction = (bottomEnd - body->startPoint).normalized();
    body->length = body->startPoint.distanceToPoint(bottomEnd);
    body->shape = bodyShape;
    nodes << body;
    m_supportNodes.insert(index, body);

    if (shapeBottom == QLatin1String(F::kShapeHead)) {
        // The chain ends on the model: lower joint, lower head, lower touch point.
        // In the element of a head, HeadType and its tip are the upper head's and the lower head's
        // exact tip has an attribute of its own; a stand-alone body has only the lower head.
        const float exact = lengthTop > kMinPartLength ? lowerTip : tip;
        const auto [touch, head, joint] = headParts(TevkSupportTreeData::BottomTouch, TevkSupportTreeData::BottomHead,
                                                    TevkSupportTreeData::BottomJoint, bottomPoint, bottomEnd,
                                                    bottomNormal, narrow(lengthBottom), exact);
        link(body, joint);
        link(joint, head);
        link(head, touch);
        nodes << joint << head << touch;
    } else if (lengthBottom > kMinPartLength) {
        auto foot = makeNode(TevkSupportTreeData::Foot);
        foot->startPoint = bottomEnd;
        foot->endPoint = bottomPoint;
        foot->upRadius = foot->downRadius = r;
        foot->direction = bottomNormal;
        foot->length = narrow(lengthBottom);
        foot->shape = footShape;
        link(body, foot);
        nodes << foot;
    }
    if (next >= 0)
        m_nextLinks.append(NextLink{body, next});
}

void TevkSceneImporterCore::parseBase(TevkSupportTreeDataList& nodes)
{
    int style = TevkSupportParam::Full;
    float thickness = 0.5f;
    float diameter = 1.0f;
    QVector<QVector3D> points;
    bool sawInfo = false;
    while (readToEndElement(F::kFoundation)) {
        if (isElement(F::kData)) {
            if (points.size() < kMaxBasePoints) {
                points.append(parseAttr3D());
                grant(kBasePointBytes);
            } else {
                m_baseOverflow = true;
            }
        } else if (isElement(F::kInfo)) {
            sawInfo = true;
            style = attrInt(F::kBaseType);
            if (style > TevkSupportParam::Full)
                style = TevkSupportParam::Full;
            thickness = attrFloat(F::kBaseThickness);
            diameter = attrFloat(F::kBaseDiameter);
        }
    }
    if (!sawInfo) {
        // An older file: the base lies under the supports that reach the plate. Only records that
        // have a lower end take part; a touch point's or joint's lower end is merely unset.
        for (const auto& node : qAsConst(nodes)) {
            switch (node->type) {
            case TevkSupportTreeData::TopHead:
            case TevkSupportTreeData::Body:
            case TevkSupportTreeData::Foot:
            case TevkSupportTreeData::BottomHead:
            case TevkSupportTreeData::Connection:
            case TevkSupportTreeData::Little:
                if (node->endPoint.z() == 0.0f) {
                    if (points.size() < kMaxBasePoints)
                        points.append(node->endPoint);
                    else
                        m_baseOverflow = true;
                }
                break;
            default:
                break;
            }
        }
    }
    if (points.isEmpty())
        return;
    auto base = makeNode(TevkSupportTreeData::Base);
    base->baseStyle = style;
    base->upRadius = diameter;
    base->length = thickness;
    base->basePoints = points;
    nodes.append(base);
}

void TevkSceneImporterCore::linkSupports()
{
    // A chain continues into a body, and the lower body owns the upper one: a ring of such links
    // would never be freed and would send every walk down the chain round it for ever. Each body
    // continues into one other at most, so a link closes a ring exactly when it joins two bodies
    // already joined; the first link that would is dropped. A chain never continues into a
    // brace, and a brace joins bodies only: a brace then owns nothing, and no ring runs through
    // one. Each link costs constant time, however long the chains.
    JoinedSets sets;
    std::unordered_map<const TevkSupportTreeData*, int> setOf;
    auto setFor = [&](const TevkSupportTreeData* node) {
        const auto found = setOf.find(node);
        if (found != setOf.end())
            return found->second;
        const int id = sets.add();
        setOf.emplace(node, id);
        return id;
    };
    int dropped = 0;
    for (const NextLink& pending : qAsConst(m_nextLinks)) {
        const QSharedPointer<TevkSupportTreeData> lower = m_supportNodes.value(pending.next);
        if (!lower)
            continue;
        if (lower->type != TevkSupportTreeData::Body ||
            !sets.join(setFor(pending.upper.data()), setFor(lower.data()))) {
            ++dropped;
            continue;
        }
        link(pending.upper, lower);
    }
    for (const BraceEnds& ends : qAsConst(m_braceEnds)) {
        for (int index : {ends.first, ends.second}) {
            const QSharedPointer<TevkSupportTreeData> end = m_supportNodes.value(index);
            if (!end)
                continue;
            if (end->type != TevkSupportTreeData::Body) {
                ++dropped;
                continue;
            }
            ends.brace->connectedParts.append(end.data());
            end->connections.append(ends.brace);
        }
    }
    if (dropped > 0)
        leaveOut(QStringLiteral("%1 links of supports that would loop or name no body").arg(dropped));
    m_nextLinks.clear();
}

bool TevkSceneImporterCore::checkSupports(const TevkSupportTreeDataList& nodes, QString* why) const
{
    for (const auto& node : nodes) {
        const TevkSupportTreeData& n = *node;
        if (!finite(n.startPoint) || !finite(n.endPoint) || !finite(n.direction) || !std::isfinite(n.upRadius) ||
            !std::isfinite(n.downRadius) || !std::isfinite(n.length)) {
            *why = QStringLiteral("a value is not a finite number");
            return false;
        }
        if (n.type < TevkSupportTreeData::TopTouch || n.type > TevkSupportTreeData::Base) {
            *why = QStringLiteral("a part of unknown type %1").arg(n.type);
            return false;
        }
        if (n.upRadius <= 0.0f || n.length <= 0.0f) {
            *why = QStringLiteral("a radius or length is not above 0");
            return false;
        }
        switch (n.type) {
        case TevkSupportTreeData::TopHead:
        case TevkSupportTreeData::Body:
        case TevkSupportTreeData::Foot:
        case TevkSupportTreeData::BottomHead:
        case TevkSupportTreeData::Connection:
        case TevkSupportTreeData::Little:
            if (n.downRadius <= 0.0f) {
                *why = QStringLiteral("a radius or length is not above 0");
                return false;
            }
            break;
        default:
            break;
        }
        // A foot laid into a base has no shape of its own.
        const int lowestShape = n.type == TevkSupportTreeData::Foot ? 0 : TevkSupportParam::Plus;
        if (n.shape < lowestShape || n.shape > TevkSupportParam::Octagon) {
            *why = QStringLiteral("a shape %1 that is not known").arg(n.shape);
            return false;
        }
        if (n.type == TevkSupportTreeData::Base) {
            if (n.baseStyle < TevkSupportParam::Point || n.baseStyle > TevkSupportParam::Full) {
                *why = QStringLiteral("a base style %1 that is not known").arg(n.baseStyle);
                return false;
            }
            if (n.basePoints.size() > kMaxBasePoints) {
                *why = QStringLiteral("a base of more than %1 points").arg(kMaxBasePoints);
                return false;
            }
            for (const QVector3D& p : n.basePoints) {
                if (!finite(p)) {
                    *why = QStringLiteral("a value is not a finite number");
                    return false;
                }
            }
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Height ranges

void TevkSceneImporterCore::parseSlice()
{
    QVector<SliceSegment> current, legacy;
    int currentSelected = -1, legacySelected = -1;
    while (readToEndElement(F::kSlice)) {
        if (isElement(F::kSegments))
            legacy = parseSegments(&legacySelected);
        else if (isElement(F::kNewSegments))
            current = parseNewSegments(&currentSelected);
    }
    if (!current.isEmpty()) {
        m_scene.segments = current;
        m_scene.selectedSegment = currentSelected;
    } else {
        m_scene.segments = legacy;
        m_scene.selectedSegment = legacySelected;
    }
    // The ranges share their bounds: one that is left out would leave a part of the model with
    // no range at all, so a list with one unusable range goes whole, and the plate is sliced
    // with the settings of the moment instead.
    QString why;
    if (!checkSegments(m_scene.segments, &why)) {
        leaveOut(QStringLiteral("the height ranges, as %1").arg(why));
        m_scene.segments.clear();
    }
    // A selection that names no range selects none.
    if (m_scene.selectedSegment < 0 || m_scene.selectedSegment >= m_scene.segments.size())
        m_scene.selectedSegment = -1;
}

QVector<SliceSegment> TevkSceneImporterCore::parseNewSegments(int* selected)
{
    *selected = attrInt(F::kSelected);
    QVector<SliceSegment> segments;
    while (readToEndElement(F::kNewSegments)) {
        if (isElement(F::kNewSegment)) {
            if (segments.size() >= kMaxSegments)
                fail(QStringLiteral("has more than %1 height ranges.").arg(kMaxSegments));
            segments.append(parseNewSegment());
            grant(kSegmentBytes);
        }
    }
    return segments;
}

SliceSegment TevkSceneImporterCore::parseNewSegment() const
{
    // Within the band or neutral: NaN is no offset either.
    auto offset = [](float value) { return double(value) <= kMaxOffset && double(value) >= kMinOffset ? value : 1.0f; };
    SliceSegment s;
    s.resinType = attrInt(F::kResinType);
    s.upRatio = attrDouble(F::kUpRatio);
    s.downRatio = attrDouble(F::kDownRatio);
    s.thickness = attrDouble(F::kThickness);
    s.exposure = attrFloat(F::kExposure);
    s.cooldown = attrInt(F::kCooldown);
    s.pixelShrink = attrFloat(F::kPixelShrink);
    s.offsetX = offset(attrFloat(F::kOffsetX));
    s.offsetY = offset(attrFloat(F::kOffsetY));
    s.flicker = attrInt(F::kFlicker) != 0;
    s.flickerValue = attrFloat(F::kFlickerValue);
    s.flickerRatio = attrFloat(F::kFlickerRatio);
    s.speed = attrInt(F::kSpeed);
    s.pause = attrInt(F::kPause) != 0;
    s.height = attrInt(F::kHeight);
    s.ledPower = attrInt(F::kLEDPower);
    s.jvx = attrInt(F::kJVX) != 0;
    s.infill = attrInt(F::kInfill);
    return s;
}

QVector<SliceSegment> TevkSceneImporterCore::parseSegments(int* selected)
{
    const int stored = attrInt(F::kSelected);
    QVector<OldSegment> entries;
    while (readToEndElement(F::kSegments)) {
        if (isElement(F::kSegment)) {
            if (entries.size() > kMaxSegments)
                fail(QStringLiteral("has more than %1 height ranges.").arg(kMaxSegments));
            entries.append(parseSegment());
            grant(kSegmentBytes);
        }
    }
    QVector<SliceSegment> segments;
    *selected = -1;
    // Entries are boundaries from the top down; each range lies between two of them.
    if (entries.size() < 3)
        return segments;
    for (int i = entries.size() - 1; i >= 1; --i) {
        const OldSegment& e = entries.at(i);
        SliceSegment s;
        s.upRatio = entries.at(i - 1).ratio;
        s.downRatio = e.ratio;
        s.resinType = e.resinType;
        s.pixelShrink = e.pixelShrink;
        s.flicker = e.flicker;
        s.flickerValue = e.flickerValue;
        s.flickerRatio = e.flickerRatio;
        s.ledPower = e.ledPower;
        s.thickness = e.thickness;
        s.exposure = e.exposure;
        s.cooldown = e.cooldown;
        s.speed = e.speed;
        s.height = e.height;
        s.infill = e.infill;
        s.pause = e.pause;
        s.jvx = e.jvx;
        segments.append(s);
    }
    // Counted from the top entry; any stored number, however large, stays a number here.
    if (stored != -1) {
        const qint64 index = qint64(segments.size()) - stored;
        *selected = index >= 0 && index < segments.size() ? int(index) : -1;
    }
    return segments;
}

TevkSceneImporterCore::OldSegment TevkSceneImporterCore::parseSegment() const
{
    OldSegment e;
    e.resinType = attrInt(F::kResinType);
    e.ratio = attrDouble(F::kRatio);
    e.thickness = attrDouble(F::kThickness);
    e.exposure = attrFloat(F::kExposure);
    e.cooldown = attrInt(F::kCooldown);
    e.pixelShrink = attrFloat(F::kPixelShrink);
    e.flicker = attrInt(F::kFlicker) != 0;
    e.flickerValue = attrFloat(F::kFlickerValue);
    e.flickerRatio = attrFloat(F::kFlickerRatio);
    e.speed = attrInt(F::kSpeed);
    e.pause = attrInt(F::kPause) != 0;
    // Stored in tenths of a millimetre; whole millimetres, truncated toward zero.
    e.height = attrInt(F::kHeight) / F::kLegacyHeightFactor;
    e.ledPower = attrInt(F::kLEDPower, 250);
    e.jvx = attrInt(F::kJVX) != 0;
    // Before 1.2 the field was a switch: 1 hollow, anything else solid.
    const QStringList parts = m_scene.version.split(QLatin1Char('.'));
    const QString major = parts.size() < 3 ? m_scene.version : parts.at(0) + QLatin1Char('.') + parts.at(1);
    bool ok = false;
    float version = major.toFloat(&ok);
    if (!ok)
        version = 0.0f;
    const int hollowing = attrInt(F::kHollowing, kNoHollowing);
    if (version < kInfillVersion)
        e.infill = hollowing == 1 ? 0 : 10;
    else
        e.infill = hollowing == kNoHollowing ? 0 : hollowing;
    return e;
}

bool TevkSceneImporterCore::checkSegments(const QVector<SliceSegment>& segments, QString* why)
{
    // Ratios may stray from [0, 1] by what their six written digits lose.
    constexpr double kRatioSlack = 1e-6;
    for (int i = 0; i < segments.size(); ++i) {
        const SliceSegment& s = segments.at(i);
        const QString range = QStringLiteral("range %1").arg(i);
        if (!std::isfinite(s.upRatio) || !std::isfinite(s.downRatio) || s.downRatio < -kRatioSlack ||
            s.upRatio > 1.0 + kRatioSlack || s.downRatio > s.upRatio + kRatioSlack) {
            *why = QStringLiteral("%1 spans %2 to %3 of the model's height").arg(range).arg(s.downRatio).arg(s.upRatio);
            return false;
        }
        if (!(s.thickness >= kMinThickness && s.thickness <= kMaxThickness)) {
            *why = QStringLiteral("%1 has a layer thickness of %2 mm").arg(range).arg(s.thickness);
            return false;
        }
        if (!(double(s.exposure) >= 0.0 && double(s.exposure) <= kMaxExposure)) {
            *why = QStringLiteral("%1 has an exposure of %2 s").arg(range).arg(double(s.exposure));
            return false;
        }
        if (!std::isfinite(s.pixelShrink) || !std::isfinite(s.flickerValue) || !std::isfinite(s.flickerRatio)) {
            *why = QStringLiteral("%1 has a value that is not a finite number").arg(range);
            return false;
        }
    }
    return true;
}
