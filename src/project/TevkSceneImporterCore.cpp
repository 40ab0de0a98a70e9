#include "TevkSceneImporterCore.h"

#include "TevkInflateGuard.h"
#include "TevkSceneFormat.h"

#include <QBuffer>
#include <QDebug>
#include <QMatrix4x4>
#include <QSet>
#include <QStringList>

#include <quazip.h>
#include <quazipfile.h>

#include <cmath>
#include <limits>
#include <tuple>

namespace F = TevkSceneFormat;

namespace {
// Element steps between two progress reports.
constexpr int kStepsPerReport = 20480;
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

bool finite(const QVector3D& v)
{
    return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

// Whether target can be reached from the record from by the links that own records (previous
// and connections): adding an owning link from target to from would then close a ring of owners
// that nothing frees.
bool reaches(TevkSupportTreeData* from, TevkSupportTreeData* target)
{
    QSet<TevkSupportTreeData*> seen;
    QVector<TevkSupportTreeData*> stack{from};
    while (!stack.isEmpty()) {
        TevkSupportTreeData* node = stack.takeLast();
        if (node == target)
            return true;
        if (seen.contains(node))
            continue;
        seen.insert(node);
        for (const auto& p : node->previous)
            stack.append(p.data());
        for (const auto& c : node->connections)
            stack.append(c.data());
    }
    return false;
}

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
    m_steps = 0;
    m_sawScene = false;
    try {
        QuaZip zip(device);
        readDocument(zip);
        zip.close();
    } catch (const Abort& abort) {
        m_reader.setDevice(nullptr);
        m_guard = nullptr;
        m_scene = Scene();
        if (device->isOpen())
            device->close();
        return abort.status;
    }
    if (device->isOpen())
        device->close();
    *scene = std::move(m_scene);
    m_scene = Scene();
    return TevkReadControl::Status::Ok;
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
    if (!zip.open(QuaZip::mdUnzip))
        fail(QStringLiteral("cannot be opened by QuaZip::mdUnzip."));
    // The document is the first entry, whatever its name.
    if (!zip.goToFirstFile())
        fail(QStringLiteral("holds no entry."));
    m_entryName = zip.getCurrentFileName();
    QuaZipFile entry(&zip);
    if (!entry.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot open its entry \"%1\".").arg(m_entryName));
    m_entrySize = entry.usize();
    TevkInflateGuard guard(&entry, zip.getIoDevice());
    m_guard = &guard;
    m_reader.setDevice(&guard);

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
        fail(QStringLiteral("has an entry \"%1\" that expands past %2 bytes.").arg(m_entryName).arg(guard.maxBytes()));
    // A document without its root is not a project, whatever else it holds: opening it would
    // show an empty plate as if nothing were wrong.
    if (!m_sawScene)
        fail(QStringLiteral("has an entry \"%1\" that holds no project document.").arg(m_entryName));
    if (m_reader.hasError()) {
        m_scene.damaged = true;
        qWarning().noquote() << "Loading Error:" << m_name << "is damaged (line" << m_reader.lineNumber() << ":"
                             << m_reader.errorString() << "); loaded what was read before.";
    }
    m_reader.setDevice(nullptr);
    m_guard = nullptr;
    entry.close();
}

bool TevkSceneImporterCore::readToEndElement(const char* name)
{
    if (++m_steps > kStepsPerReport) {
        m_steps = 0;
        m_control.report(m_entrySize > 0 ? float(double(m_reader.characterOffset()) / double(m_entrySize)) : 0.0f);
    }
    while (true) {
        const QXmlStreamReader::TokenType token = m_reader.readNext();
        switch (token) {
        case QXmlStreamReader::StartElement:
            return true;
        case QXmlStreamReader::EndElement:
            if (m_reader.name() == QLatin1String(name))
                return false;
            break;
        case QXmlStreamReader::Invalid:
        case QXmlStreamReader::EndDocument:
            return false;
        default:
            break;
        }
    }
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
    bool ok = false;
    const double value = m_reader.attributes().value(QLatin1String(name)).toDouble(&ok);
    return ok ? value : 0.0;
}

float TevkSceneImporterCore::attrFloat(const char* name) const
{
    bool ok = false;
    const float value = m_reader.attributes().value(QLatin1String(name)).toFloat(&ok);
    return ok ? value : 0.0f;
}

QVector3D TevkSceneImporterCore::parseAttr3D() const
{
    return QVector3D(attrFloat(F::kX), attrFloat(F::kY), attrFloat(F::kZ));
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
    while (readToEndElement(F::kModel)) {
        if (isElement(F::kMeshes)) {
            while (readToEndElement(F::kMeshes)) {
                if (isElement(F::kMesh))
                    parseMesh(model);
            }
        } else if (isElement(F::kObjects)) {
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
    m_scene.models.append(model);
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
    while (readToEndElement(F::kObjects)) {
        if (isElement(F::kObject))
            objects.append(parseObject());
    }
    if (objects.isEmpty() && !m_reader.hasError())
        fail(QStringLiteral("has an object list without objects."));
    return objects;
}

TevkSceneImporterCore::ObjectData TevkSceneImporterCore::parseObject()
{
    m_supportNodes.clear();
    m_nextIndexes.clear();
    m_braceEnds.clear();
    m_autoIndex = kFirstAutoIndex;
    m_baseOverflow = false;
    ObjectData object;
    TevkSupportTreeDataList nodes;
    while (readToEndElement(F::kObject)) {
        if (isElement(F::kTransform)) {
            parseTransform(object);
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
    linkSupports();
    QString why;
    if (m_baseOverflow)
        why = QStringLiteral("a base of more than %1 points").arg(kMaxBasePoints);
    if (m_baseOverflow || !checkSupports(nodes, &why)) {
        qWarning().noquote() << "Loading Error:" << m_name << "drops the supports of an object:" << why;
        nodes.clear();
    }
    object.supports = nodes;
    m_supportNodes.clear();
    m_braceEnds.clear();
    return object;
}

void TevkSceneImporterCore::parseTransform(ObjectData& object)
{
    while (readToEndElement(F::kTransform)) {
        if (isElement(F::kTranslation)) {
            const QVector3D t = parseAttr3D();
            object.position = std::isnan(t.x()) || std::isnan(t.y()) || std::isnan(t.z()) ? QVector3D() : t;
        } else if (isElement(F::kRotation)) {
            QVector3D r = parseAttr3D();
            if (std::isnan(r.x()) || std::isnan(r.y()) || std::isnan(r.z()))
                r = QVector3D();
            object.attitude = m_scene.newVersion ? QQuaternion::fromEulerAngles(r) : oldRotation(r);
        } else if (isElement(F::kScale)) {
            object.scale = parseAttr3D();
        }
    }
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
    QVector3D topPoint, bottomPoint, topNormal, bottomNormal;
    int headType = kDefaultHeadType;
    double lengthTop = 0.0, lengthBottom = 0.0, penetration = 0.0, radius = 0.0;
    int type = 0, index = -1, next = -1, first = -1, second = -1;
    QString shapeMid, shapeBottom;
    auto readInt = [this] {
        bool ok = false;
        const int value = readText().trimmed().toInt(&ok);
        return ok ? value : 0;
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
        else if (isElement(F::kHeadType))
            headType = readInt();
        else if (isElement(F::kLength))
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
    auto headParts = [&](int touchType, int headType, int jointType, const QVector3D& tip, const QVector3D& end,
                         const QVector3D& normal, float length) {
        auto touch = makeNode(touchType);
        touch->startPoint = tip;
        touch->upRadius = touch->length = touchRadius;
        auto head = makeNode(headType);
        head->startPoint = tip;
        head->upRadius = touchRadius * headFactor;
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
                      topPoint, headEnd, topNormal, narrow(lengthTop));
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
        const auto [touch, head, joint] =
            headParts(TevkSupportTreeData::BottomTouch, TevkSupportTreeData::BottomHead,
                      TevkSupportTreeData::BottomJoint, bottomPoint, bottomEnd, bottomNormal, narrow(lengthBottom));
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
        m_nextIndexes.insert(index, next);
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
            if (points.size() < kMaxBasePoints)
                points.append(parseAttr3D());
            else
                m_baseOverflow = true;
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
    for (auto it = m_nextIndexes.cbegin(); it != m_nextIndexes.cend(); ++it) {
        const auto upper = m_supportNodes.value(it.key());
        const auto lower = m_supportNodes.value(it.value());
        if (!upper || !lower)
            continue;
        // The lower record owns the upper one; a ring of such links would never be freed and
        // would send every walk down the chain round it for ever.
        if (reaches(upper.data(), lower.data())) {
            qWarning().noquote() << "Loading Error:" << m_name << "support" << it.key() << "continues into"
                                 << it.value() << "which lies above it; link dropped.";
            continue;
        }
        link(upper, lower);
    }
    for (const BraceEnds& ends : qAsConst(m_braceEnds)) {
        for (int index : {ends.first, ends.second}) {
            const auto end = m_supportNodes.value(index);
            if (!end)
                continue;
            if (reaches(ends.brace.data(), end.data())) {
                qWarning().noquote() << "Loading Error:" << m_name << "a brace joins support" << index
                                     << "which it already holds; link dropped.";
                continue;
            }
            ends.brace->connectedParts.append(end.data());
            end->connections.append(ends.brace);
        }
    }
    m_nextIndexes.clear();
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
    // A selection that names no range selects none.
    if (m_scene.selectedSegment < 0 || m_scene.selectedSegment >= m_scene.segments.size())
        m_scene.selectedSegment = -1;
}

QVector<SliceSegment> TevkSceneImporterCore::parseNewSegments(int* selected)
{
    *selected = attrInt(F::kSelected);
    QVector<SliceSegment> segments;
    while (readToEndElement(F::kNewSegments)) {
        if (isElement(F::kNewSegment))
            segments.append(parseNewSegment());
    }
    return segments;
}

SliceSegment TevkSceneImporterCore::parseNewSegment() const
{
    auto offset = [](float value) { return double(value) > kMaxOffset || double(value) < kMinOffset ? 1.0f : value; };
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
        if (isElement(F::kSegment))
            entries.append(parseSegment());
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
