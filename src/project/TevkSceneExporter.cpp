#include "TevkSceneExporter.h"

#include "TevkCollectModelVisitor.h"
#include "TevkModelData.h"
#include "TevkModelInstance.h"
#include "TevkProgressHandler.h"
#include "TevkSceneFormat.h"
#include "TevkSupportInstance.h"
#include "TevkSupportParam.h"
#include "TevkSupportTreeData.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQuaternion>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>
#include <zlib.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <unistd.h>

namespace F = TevkSceneFormat;

namespace {

// Reports of a pass are thinned to one per this many records.
constexpr int kReportEvery = 20480;

QString g6(double v)
{
    return QString::number(v, 'g', 6);
}

QString f6(double v)
{
    return QString::number(v, 'f', 6);
}

QString f2(double v)
{
    return QString::number(v, 'f', 2);
}

QString boolText(bool v)
{
    return v ? QStringLiteral("1") : QStringLiteral("0");
}

// The node's position in its instance's support list, -1 when it has no scene part.
int indexOf(const TevkSupportTreeData* node)
{
    const QSharedPointer<TevkSupportInstance> part = node ? node->getSupportInstance() : nullptr;
    return part ? part->index() : -1;
}

bool positive(float v)
{
    return std::isfinite(v) && v > 0.0f;
}

// floor(10 × head radius / touch radius), the ratio the file keeps as the head's type; the caller
// has checked that the touch radius is positive.
int headTypeOf(float headRadius, float touchRadius)
{
    const double ratio = std::floor(10.0 * double(headRadius) / double(touchRadius));
    if (!std::isfinite(ratio))
        return 0;
    return int(qBound(double(std::numeric_limits<int>::min()), ratio, double(std::numeric_limits<int>::max())));
}

QString bodyShapeName(int shape)
{
    if (shape == TevkSupportParam::Octagon)
        return F::kShapeBodyOctagon;
    if (shape == TevkSupportParam::Plus)
        return F::kShapeBody;
    return QString();
}

QString footShapeName(int shape)
{
    if (shape == TevkSupportParam::Octagon)
        return F::kShapeFootOctagon;
    if (shape == TevkSupportParam::Plus)
        return F::kShapeFoot;
    return QString();
}

// Everything one Support element holds, gathered before anything is written so that an element
// whose chain turns out broken is left out whole.
struct SupportValues
{
    QVector3D topPoint, bottomPoint, topNormal, bottomNormal;
    bool headTypeEarly = false; // a head keeps its type before AngleFactor
    int headTypeOfHead = 0;
    double lengthTop = 0.0, lengthBottom = 0.0;
    double penetrationTop = 0.0, penetrationBottom = 0.0;
    double radiusTop = 0.0, radiusMid = 0.0, radiusBottom = 0.0;
    int type = F::kSupportTypeChain;
    bool grounded = false;
    bool headTypeLate = false; // a body ending in a lower head keeps its type after Grounded
    int headTypeOfLowerHead = 0;
    QString attachMid, attachBottom;
    int index = -1;
    int next = 0;
    bool connections = false;
    int index1 = -1, index2 = -1;
};

// How the chain below a body ends: on the plate through a foot, on the model through a lower
// joint, head and touch point, in another body, or nowhere.
struct LowerEnd
{
    QVector3D bottomPoint, bottomNormal;
    double lowerLength = 0.0;
    bool grounded = false;
    int next = 0;
    bool endsInHead = false;
    const TevkSupportTreeData* lowerHead = nullptr;
    const TevkSupportTreeData* lowerTouch = nullptr;
    QString attachBottom;
};

bool lowerEndOf(const TevkSupportTreeData& body, LowerEnd& end, QString& why)
{
    const QSharedPointer<TevkSupportTreeData> below = body.getNext();
    end.bottomPoint = body.endPoint;
    if (!below) {
        end.bottomNormal = QVector3D(0.0f, 0.0f, -1.0f);
        return true;
    }
    end.bottomNormal = below->direction;
    const TevkSupportTreeData* shaped = below.data();
    switch (below->type) {
    case TevkSupportTreeData::Body:
        end.next = indexOf(below.data());
        if (end.next < 0) {
            why = QStringLiteral("the body below has no scene part");
            return false;
        }
        break;
    case TevkSupportTreeData::Foot:
        end.bottomPoint = below->endPoint;
        end.lowerLength = below->length;
        end.grounded = true;
        break;
    case TevkSupportTreeData::BottomJoint: {
        const QSharedPointer<TevkSupportTreeData> head = below->getNext();
        const QSharedPointer<TevkSupportTreeData> touch = head ? head->getNext() : nullptr;
        if (!head || !touch) {
            why = QStringLiteral("the lower joint has no lower head or lower touch point");
            return false;
        }
        if (!positive(touch->upRadius)) {
            why = QStringLiteral("the lower touch point has no positive radius");
            return false;
        }
        end.bottomPoint = touch->startPoint;
        end.bottomNormal = head->direction;
        end.lowerLength = head->length;
        end.endsInHead = true;
        end.lowerHead = head.data();
        end.lowerTouch = touch.data();
        shaped = head.data();
        break;
    }
    default:
        break;
    }
    end.attachBottom = end.endsInHead ? QString(F::kShapeHead) : footShapeName(shaped->shape);
    return true;
}

bool headValues(const TevkSupportTreeData& head, SupportValues& v, QString& why)
{
    const QSharedPointer<TevkSupportTreeData> touch = head.previous.value(0);
    const QSharedPointer<TevkSupportTreeData> joint = head.getNext();
    const QSharedPointer<TevkSupportTreeData> body = joint ? joint->getNext() : nullptr;
    if (!touch || !joint || !body || body->type != TevkSupportTreeData::Body) {
        why = QStringLiteral("the head lacks its touch point, joint or body");
        return false;
    }
    if (!positive(touch->upRadius)) {
        why = QStringLiteral("the touch point has no positive radius");
        return false;
    }
    v.index = indexOf(body.data());
    if (v.index < 0) {
        why = QStringLiteral("the body has no scene part");
        return false;
    }
    LowerEnd end;
    if (!lowerEndOf(*body, end, why))
        return false;
    v.topPoint = head.startPoint;
    v.topNormal = head.direction;
    v.bottomPoint = end.bottomPoint;
    v.bottomNormal = end.bottomNormal;
    v.headTypeEarly = true;
    v.headTypeOfHead = headTypeOf(head.upRadius, touch->upRadius);
    v.lengthTop = head.length;
    v.lengthBottom = end.lowerLength;
    v.penetrationTop = 2.0 * double(touch->upRadius);
    v.penetrationBottom = 0.001;
    v.radiusTop = head.downRadius;
    v.radiusMid = v.radiusBottom = body->upRadius;
    v.grounded = end.grounded;
    v.attachMid = body->shape == TevkSupportParam::Octagon ? F::kShapeBodyOctagon : F::kShapeBody;
    v.attachBottom = end.attachBottom;
    v.next = end.next;
    return true;
}

bool bodyValues(const TevkSupportTreeData& body, SupportValues& v, QString& why)
{
    v.index = indexOf(&body);
    if (v.index < 0) {
        why = QStringLiteral("the body has no scene part");
        return false;
    }
    LowerEnd end;
    if (!lowerEndOf(body, end, why))
        return false;
    v.topPoint = body.startPoint;
    v.topNormal = body.direction;
    v.bottomPoint = end.bottomPoint;
    v.bottomNormal = end.bottomNormal;
    v.lengthBottom = end.lowerLength;
    v.penetrationTop = end.endsInHead ? 2.0 * double(end.lowerTouch->upRadius) : 0.0;
    v.penetrationBottom = 0.0001;
    v.radiusTop = body.downRadius;
    v.radiusMid = v.radiusBottom = body.upRadius;
    v.grounded = end.grounded;
    v.headTypeLate = end.endsInHead;
    if (end.endsInHead)
        v.headTypeOfLowerHead = headTypeOf(end.lowerHead->upRadius, end.lowerTouch->upRadius);
    v.attachMid = bodyShapeName(body.shape);
    v.attachBottom = end.attachBottom;
    v.next = end.next;
    return true;
}

bool braceValues(const TevkSupportTreeData& node, SupportValues& v, QString& why)
{
    v.index = indexOf(&node);
    if (v.index < 0) {
        why = QStringLiteral("the part has no scene node");
        return false;
    }
    if (node.type == TevkSupportTreeData::Connection && node.connectedParts.size() == 2) {
        v.index1 = indexOf(node.connectedParts[0]);
        v.index2 = indexOf(node.connectedParts[1]);
        if (v.index1 < 0 || v.index2 < 0) {
            why = QStringLiteral("a joined body has no scene part");
            return false;
        }
        v.connections = true;
    }
    v.topPoint = node.startPoint;
    v.bottomPoint = node.endPoint;
    v.topNormal = node.direction;
    v.bottomNormal = -node.direction;
    v.penetrationTop = v.penetrationBottom = 0.0;
    v.radiusTop = node.downRadius;
    v.radiusMid = v.radiusBottom = node.upRadius;
    v.type = node.type == TevkSupportTreeData::Little ? F::kSupportTypeLittle : F::kSupportTypeChain;
    v.attachMid = bodyShapeName(node.shape);
    return true;
}

// The legacy list: a head entry with the bottom range's values and ratio 1, then the ranges from
// the top down, each with its lower bound as ratio.
TevkSceneExporter::SliceOldSegment oldSegmentOf(const SliceSegment& s, double ratio)
{
    TevkSceneExporter::SliceOldSegment o;
    o.resinType = s.resinType;
    o.pixelShrink = s.pixelShrink;
    o.flicker = s.flicker;
    o.flickerValue = s.flickerValue;
    o.flickerRatio = s.flickerRatio;
    o.ledPower = s.ledPower;
    o.ratio = ratio;
    o.thickness = s.thickness;
    o.exposure = s.exposure;
    o.cooldown = s.cooldown;
    o.speed = s.speed;
    o.height = s.height * F::kLegacyHeightFactor;
    o.hollowing = s.infill;
    o.pause = s.pause;
    o.jvx = s.jvx;
    o.offsetX = s.offsetX;
    o.offsetY = s.offsetY;
    return o;
}

// Best effort: makes the rename itself durable. Nothing is lost if it fails, so it is not checked.
void syncFolderOf(const QString& path)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

TevkSceneExporter::TevkSceneExporter(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<TevkDB::TevkSceneWriteInfo>("TevkDB::TevkSceneWriteInfo");
}

TevkSceneExporter::~TevkSceneExporter() = default;

void TevkSceneExporter::cancel()
{
    m_cancel.store(true, std::memory_order_relaxed);
}

void TevkSceneExporter::onWriteSceneFile(TevkDB::TevkSceneWriteInfo info)
{
    run(info, tr("Saving: "), &TevkSceneExporter::writeFileFinished);
}

void TevkSceneExporter::onPrepareSceneFile(TevkDB::TevkSceneWriteInfo info)
{
    run(info, tr("Prepare: "), &TevkSceneExporter::prepareSceneFileFinished);
}

void TevkSceneExporter::run(const TevkDB::TevkSceneWriteInfo& info, const QString& title,
                            void (TevkSceneExporter::*done)())
{
    QString error;
    switch (write(info, title, error)) {
    case Outcome::Written:
        emit(this->*done)();
        break;
    case Outcome::Cancelled:
        emit writeFileCanceled();
        break;
    case Outcome::Failed:
        emit writeFileFailed(error);
        break;
    }
}

QIODevice* TevkSceneExporter::outputDevice(QIODevice* entry)
{
    return entry;
}

TevkProgressHandler* TevkSceneExporter::createProgressHandler()
{
    return TevkProgressHandler::create();
}

TevkSceneExporter::Outcome TevkSceneExporter::write(const TevkDB::TevkSceneWriteInfo& info, const QString& title,
                                                    QString& error)
{
    m_cancel.store(false, std::memory_order_relaxed);
    m_progress.reset(createProgressHandler());
    m_progress->title = title;
    if (info.path.isEmpty()) {
        error = tr("No file name was given.");
        return Outcome::Failed;
    }
    writePreprocess(info);

    const QString tmpPath = info.path + QStringLiteral(".tmp");
    Outcome outcome = Outcome::Failed;
    try {
        if (writeArchive(tmpPath, error))
            outcome = Outcome::Written;
    } catch (WriterStatus status) {
        if (status == Cancelled) {
            qDebug().noquote() << "Saving canceled:" << info.path;
            outcome = Outcome::Cancelled;
        } else {
            qCritical().noquote() << "Could not write" << tmpPath;
            error = tr("Could not write %1.").arg(QDir::toNativeSeparators(tmpPath));
        }
    } catch (const std::exception& e) {
        qCritical().noquote() << "Could not write" << tmpPath << e.what();
        error = tr("Could not write %1.").arg(QDir::toNativeSeparators(tmpPath));
    }
    m_xml.reset();

    if (outcome == Outcome::Written) {
        // rename(2) replaces the target in one step: there is no moment without a project file.
        if (std::rename(QFile::encodeName(tmpPath).constData(), QFile::encodeName(info.path).constData()) != 0) {
            const QString reason = QString::fromLocal8Bit(std::strerror(errno));
            qCritical().noquote() << "Could not replace" << info.path << reason;
            error = tr("Could not replace %1: %2").arg(QDir::toNativeSeparators(info.path), reason);
            outcome = Outcome::Failed;
        } else {
            syncFolderOf(info.path);
        }
    }
    if (outcome != Outcome::Written)
        QFile::remove(tmpPath);

    m_progress->step = 0;
    m_progress->stepCount = 0;
    m_groups.clear();
    m_base.reset();
    return outcome;
}

bool TevkSceneExporter::writeArchive(const QString& tmpPath, QString& error)
{
    // A leftover of an earlier crash is replaced; creating the file new also keeps the write from
    // following a link planted under that name.
    QFile::remove(tmpPath);
    QFile file(tmpPath);
    QuaZip zip(&file);
    zip.setAutoClose(false);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || !zip.open(QuaZip::mdCreate)) {
        qCritical().noquote() << QStringLiteral("Could not create zip ") + tmpPath;
        error = tr("Could not create %1.").arg(QDir::toNativeSeparators(tmpPath));
        return false;
    }

    QuaZipFile entry(&zip);
    if (!entry.open(QIODevice::WriteOnly, QuaZipNewInfo(F::kEntryName), nullptr, 0, Z_DEFLATED, F::kDeflateLevel, false,
                    F::kDeflateWindowBits, F::kDeflateMemLevel, Z_DEFAULT_STRATEGY)) {
        qCritical().noquote() << QStringLiteral("Could not create zipInFile") << F::kEntryName;
        error = tr("Could not create %1.").arg(QDir::toNativeSeparators(tmpPath));
        return false;
    }

    m_xml = std::make_unique<QXmlStreamWriter>(outputDevice(&entry));
    m_xml->setAutoFormatting(true);
    m_xml->setAutoFormattingIndent(4);
    m_xml->writeStartDocument();
    writeScene();
    m_xml->writeEndDocument();
    bool ok = !m_xml->hasError();
    m_xml.reset();

    // Each layer can hold back bytes until it is closed, so each close is checked.
    entry.close();
    ok = ok && entry.getZipError() == ZIP_OK;
    zip.close();
    ok = ok && zip.getZipError() == ZIP_OK;
    ok = ok && file.flush() && ::fsync(file.handle()) == 0 && file.error() == QFileDevice::NoError;
    file.close();
    if (!ok) {
        qCritical().noquote() << "Could not write" << tmpPath;
        error = tr("Could not write %1.").arg(QDir::toNativeSeparators(tmpPath));
    }
    return ok;
}

void TevkSceneExporter::writePreprocess(const TevkDB::TevkSceneWriteInfo& info)
{
    m_groups.clear();
    m_segments = info.segments;
    m_selectedSegment = info.selectedSegment;
    m_printerType = info.printerType;
    TevkCollectModelVisitor visitor;
    for (const TevkDB::TevkModelInstanceWithSupports& record : info.instances) {
        if (!record.instance)
            continue;
        record.instance->accept(visitor);
        if (TevkModelData* model = visitor.getModelData())
            m_groups[model].append(record);
    }
}

void TevkSceneExporter::checkpoint()
{
    if (m_cancel.load(std::memory_order_relaxed))
        throw Cancelled;
    if (m_xml->hasError())
        throw Failed;
}

void TevkSceneExporter::writeScene()
{
    m_xml->writeStartElement(F::kScene);
    m_xml->writeAttribute(F::kVersion, QCoreApplication::applicationVersion().mid(F::kVersionPrefixLength));
    m_xml->writeStartElement(F::kMetadata);
    writePrinter();
    m_xml->writeEndElement();
    m_xml->writeStartElement(F::kResource);
    writeModels();
    // The height ranges sit inside Resource, after the models: readers of the format look for
    // them there.
    m_xml->writeStartElement(F::kSlice);
    writeSegments();
    writeNewSegments();
    m_xml->writeEndElement();
    m_xml->writeEndElement();
    m_xml->writeEndElement();
}

void TevkSceneExporter::writePrinter()
{
    m_xml->writeEmptyElement(F::kPrinter);
    m_xml->writeAttribute(F::kPrinterType, m_printerType);
}

void TevkSceneExporter::writeModels()
{
    m_xml->writeStartElement(F::kModels);
    int number = 0;
    for (const auto& [model, group] : m_groups) {
        m_progress->step = ++number;
        m_progress->stepCount = int(m_groups.size());
        writeModel(*model, group);
    }
    m_xml->writeEndElement();
}

void TevkSceneExporter::writeModel(const TevkModelData& model, const Group& group)
{
    m_xml->writeStartElement(F::kModel);
    m_xml->writeAttribute(F::kName, group.first().name);
    m_xml->writeStartElement(F::kMeshes);
    m_xml->writeStartElement(F::kMesh);
    writeVertexes(model);
    writeTriangles(model);
    m_xml->writeEndElement();
    m_xml->writeEndElement();
    m_xml->writeStartElement(F::kObjects);
    for (const TevkDB::TevkModelInstanceWithSupports& record : group)
        writeObject(record);
    m_xml->writeEndElement();
    m_xml->writeEndElement();
}

void TevkSceneExporter::writeVertexes(const TevkModelData& model)
{
    m_xml->writeStartElement(F::kVertexes);
    if (const QVector<QVector3D>* vertices = model.getVertexArray()) {
        const int n = vertices->size();
        int counter = 0;
        for (int i = 0; i < n; ++i) {
            checkpoint();
            if (++counter > kReportEvery) {
                m_progress->stepUpdate(float(double(i) / n * 0.5));
                counter = 0;
            }
            const QVector3D& v = vertices->at(i);
            m_xml->writeEmptyElement(F::kVertex);
            m_xml->writeAttribute(F::kX, f6(v.x()));
            m_xml->writeAttribute(F::kY, f6(v.y()));
            m_xml->writeAttribute(F::kZ, f6(v.z()));
        }
    }
    m_xml->writeEndElement();
}

void TevkSceneExporter::writeTriangles(const TevkModelData& model)
{
    m_xml->writeStartElement(F::kTriangles);
    if (const QVector<unsigned int>* indices = model.getIndexArray()) {
        const int m = indices->size();
        int counter = 0;
        // A trailing partial triangle is not a triangle; the reader would refuse it.
        for (int k = 0; k + 2 < m; k += 3) {
            checkpoint();
            if (++counter > kReportEvery) {
                m_progress->stepUpdate(float(double(k) / m * 0.5 + 0.5));
                counter = 0;
            }
            m_xml->writeEmptyElement(F::kTriangle);
            m_xml->writeAttribute(F::kV1, QString::number(indices->at(k)));
            m_xml->writeAttribute(F::kV2, QString::number(indices->at(k + 1)));
            m_xml->writeAttribute(F::kV3, QString::number(indices->at(k + 2)));
        }
    }
    m_xml->writeEndElement();
}

void TevkSceneExporter::writeObject(const TevkDB::TevkModelInstanceWithSupports& record)
{
    m_xml->writeStartElement(F::kObject);
    writeUnit(record.instance->getValueUnit());
    writeMirrorInfo(record.instance->getMirrorFlag());
    writeTransfrom(record);
    if (record.supports) {
        writeSupports(record.supports);
        writeBase();
    }
    m_xml->writeEndElement();
}

void TevkSceneExporter::writeUnit(const QString& unit)
{
    writeTextElement(F::kUnit, unit);
}

void TevkSceneExporter::writeMirrorInfo(int flag)
{
    writeTextElement(F::kMirror, QString::number(flag));
}

void TevkSceneExporter::writeTransfrom(const TevkDB::TevkModelInstanceWithSupports& record)
{
    const TevkModelInstance& instance = *record.instance;
    float pitch = 0.0f, yaw = 0.0f, roll = 0.0f;
    instance.getAttitude().getEulerAngles(&pitch, &yaw, &roll);
    m_xml->writeStartElement(F::kTransform);
    writeAttr3D(F::kTranslation, instance.getPosition());
    writeAttr3D(F::kRotation, QVector3D(pitch, yaw, roll));
    writeAttr3D(F::kScale, instance.getScale());
    m_xml->writeEndElement();
}

void TevkSceneExporter::writeSupports(const spSupportInstanceList& supports)
{
    m_base.reset();
    m_xml->writeStartElement(F::kSupports);
    for (const QSharedPointer<TevkSupportInstance>& part : *supports) {
        const QSharedPointer<TevkSupportTreeData> node = part ? part->treeRelation() : nullptr;
        if (!node)
            continue;
        if (node->type == TevkSupportTreeData::Base)
            m_base = node;
        else
            writeSupport(*node);
    }
    m_xml->writeEndElement();
}

bool TevkSceneExporter::writeSupport(const TevkSupportTreeData& node)
{
    SupportValues v;
    QString why;
    bool ok = false;
    switch (node.type) {
    case TevkSupportTreeData::TopHead:
        ok = headValues(node, v, why);
        break;
    case TevkSupportTreeData::Body: {
        // A body under a head is written with the head; only a chain's first body stands alone.
        const QSharedPointer<TevkSupportTreeData> above = node.previous.value(0);
        if (above && above->type != TevkSupportTreeData::Body)
            return false;
        ok = bodyValues(node, v, why);
        break;
    }
    case TevkSupportTreeData::Connection:
    case TevkSupportTreeData::Little:
        ok = braceValues(node, v, why);
        break;
    default:
        return false; // written as part of the element of its chain
    }
    if (!ok) {
        // Writing it anyway would give the reader a support it cannot rebuild; the rest of the
        // project is still worth saving.
        qWarning().noquote() << "Saving: support" << indexOf(&node) << "of type" << node.type << "left out:" << why;
        return false;
    }

    m_xml->writeStartElement(F::kSupport);
    writeAttr3D(F::kTopPoint, v.topPoint);
    writeAttr3D(F::kBottomPoint, v.bottomPoint);
    writeAttr3D(F::kTopNormal, v.topNormal);
    writeAttr3D(F::kBottomNormal, v.bottomNormal);
    if (v.headTypeEarly)
        writeTextElement(F::kHeadType, QString::number(v.headTypeOfHead));
    writeAttr2d(F::kAngleFactor, 1.0, 1.0);
    writeAttr2d(F::kLength, v.lengthTop, v.lengthBottom);
    writeAttr2d(F::kPenetration, v.penetrationTop, v.penetrationBottom);
    m_xml->writeEmptyElement(F::kRadius);
    m_xml->writeAttribute(F::kTop, g6(v.radiusTop));
    m_xml->writeAttribute(F::kMid, g6(v.radiusMid));
    m_xml->writeAttribute(F::kBottom, g6(v.radiusBottom));
    writeTextElement(F::kType, QString::number(v.type));
    writeTextElement(F::kGrounded, boolText(v.grounded));
    if (v.headTypeLate)
        writeTextElement(F::kHeadType, QString::number(v.headTypeOfLowerHead));
    m_xml->writeEmptyElement(F::kAttachShape);
    m_xml->writeAttribute(F::kTop, QString());
    m_xml->writeAttribute(F::kMid, v.attachMid);
    m_xml->writeAttribute(F::kBottom, v.attachBottom);
    writeTextElement(F::kIndex, QString::number(v.index));
    if (v.next > 0)
        writeTextElement(F::kNext, QString::number(v.next));
    if (v.connections) {
        m_xml->writeEmptyElement(F::kConnections);
        m_xml->writeAttribute(F::kIndex1, QString::number(v.index1));
        m_xml->writeAttribute(F::kIndex2, QString::number(v.index2));
    }
    m_xml->writeEndElement();
    return true;
}

void TevkSceneExporter::writeBase()
{
    if (!m_base || m_base->basePoints.isEmpty())
        return;
    m_xml->writeStartElement(F::kFoundation);
    m_xml->writeEmptyElement(F::kInfo);
    m_xml->writeAttribute(F::kBaseType, QString::number(m_base->baseStyle));
    m_xml->writeAttribute(F::kBaseThickness, f2(m_base->length));
    m_xml->writeAttribute(F::kBaseDiameter, f2(m_base->upRadius));
    for (const QVector3D& point : m_base->basePoints)
        insertBaseData(point);
    m_xml->writeEndElement();
}

void TevkSceneExporter::insertBaseData(const QVector3D& point)
{
    writeAttr3D(F::kData, point);
}

void TevkSceneExporter::writeSegments()
{
    const int n = m_segments.size();
    if (n == 0)
        return;
    // A selection that names no range is no selection, in both lists alike.
    const bool selected = m_selectedSegment >= 0 && m_selectedSegment < n;
    m_xml->writeStartElement(F::kSegments);
    m_xml->writeAttribute(F::kSelected, QString::number(selected ? n - m_selectedSegment : -1));
    writeSegment(oldSegmentOf(m_segments.first(), 1.0));
    for (int i = n - 1; i >= 0; --i)
        writeSegment(oldSegmentOf(m_segments.at(i), m_segments.at(i).downRatio));
    m_xml->writeEndElement();
}

void TevkSceneExporter::writeNewSegments()
{
    const int n = m_segments.size();
    if (n == 0)
        return;
    const bool selected = m_selectedSegment >= 0 && m_selectedSegment < n;
    m_xml->writeStartElement(F::kNewSegments);
    m_xml->writeAttribute(F::kSelected, QString::number(selected ? m_selectedSegment : -1));
    for (const SliceSegment& segment : m_segments)
        writeNewSegment(segment);
    m_xml->writeEndElement();
}

void TevkSceneExporter::writeSegment(const SliceOldSegment& s)
{
    m_xml->writeEmptyElement(F::kSegment);
    m_xml->writeAttribute(F::kResinType, QString::number(s.resinType));
    m_xml->writeAttribute(F::kRatio, g6(s.ratio));
    m_xml->writeAttribute(F::kThickness, g6(s.thickness));
    m_xml->writeAttribute(F::kExposure, g6(s.exposure));
    m_xml->writeAttribute(F::kCooldown, QString::number(s.cooldown));
    m_xml->writeAttribute(F::kPixelShrink, g6(s.pixelShrink));
    m_xml->writeAttribute(F::kFlicker, boolText(s.flicker));
    m_xml->writeAttribute(F::kFlickerValue, g6(s.flickerValue));
    m_xml->writeAttribute(F::kFlickerRatio, g6(s.flickerRatio));
    m_xml->writeAttribute(F::kLEDPower, QString::number(s.ledPower));
    m_xml->writeAttribute(F::kSpeed, QString::number(s.speed));
    m_xml->writeAttribute(F::kHeight, QString::number(s.height));
    m_xml->writeAttribute(F::kHollowing, QString::number(s.hollowing));
    m_xml->writeAttribute(F::kPause, boolText(s.pause));
    m_xml->writeAttribute(F::kJVX, boolText(s.jvx));
}

void TevkSceneExporter::writeNewSegment(const SliceSegment& s)
{
    m_xml->writeEmptyElement(F::kNewSegment);
    m_xml->writeAttribute(F::kResinType, QString::number(s.resinType));
    m_xml->writeAttribute(F::kUpRatio, g6(s.upRatio));
    m_xml->writeAttribute(F::kDownRatio, g6(s.downRatio));
    m_xml->writeAttribute(F::kThickness, g6(s.thickness));
    m_xml->writeAttribute(F::kExposure, g6(s.exposure));
    m_xml->writeAttribute(F::kCooldown, QString::number(s.cooldown));
    m_xml->writeAttribute(F::kPixelShrink, g6(s.pixelShrink));
    m_xml->writeAttribute(F::kOffsetX, g6(s.offsetX));
    m_xml->writeAttribute(F::kOffsetY, g6(s.offsetY));
    m_xml->writeAttribute(F::kFlicker, boolText(s.flicker));
    m_xml->writeAttribute(F::kFlickerValue, g6(s.flickerValue));
    m_xml->writeAttribute(F::kFlickerRatio, g6(s.flickerRatio));
    m_xml->writeAttribute(F::kLEDPower, QString::number(s.ledPower));
    m_xml->writeAttribute(F::kSpeed, QString::number(s.speed));
    m_xml->writeAttribute(F::kHeight, QString::number(s.height));
    m_xml->writeAttribute(F::kInfill, QString::number(s.infill));
    m_xml->writeAttribute(F::kPause, boolText(s.pause));
    m_xml->writeAttribute(F::kJVX, boolText(s.jvx));
}

void TevkSceneExporter::writeAttr3D(const char* name, const QVector3D& v)
{
    m_xml->writeEmptyElement(name);
    m_xml->writeAttribute(F::kX, g6(v.x()));
    m_xml->writeAttribute(F::kY, g6(v.y()));
    m_xml->writeAttribute(F::kZ, g6(v.z()));
}

void TevkSceneExporter::writeAttr2d(const char* name, double top, double bottom)
{
    m_xml->writeEmptyElement(name);
    m_xml->writeAttribute(F::kTop, g6(top));
    m_xml->writeAttribute(F::kBottom, g6(bottom));
}

void TevkSceneExporter::writeTextElement(const char* name, const QString& text)
{
    if (text.isEmpty())
        m_xml->writeEmptyElement(name); // the stream writer would leave an open and a close tag
    else
        m_xml->writeTextElement(name, text);
}
