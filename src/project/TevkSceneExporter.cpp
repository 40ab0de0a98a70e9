/*
 * Turns a snapshot of the plate into a zipped XML project file and answers the request by signal.
 * Both slots go through run(), which maps the outcome of write() to a signal. write() sets up the
 * cancel token, progress handler and request data, lets writeArchive() fill a temporary file, and
 * renames that over the target. From writeScene() down, the writing methods append elements to the
 * shared m_xml in document order, so call order is file layout. They return no status: trouble
 * surfaces as a WriterStatus thrown by checkpoint() or as the stream's error flag, read at the end
 * of writeArchive().
 */
#include "TevkSceneExporter.h"

#include "TevkProgressHandler.h"
#include "TevkSceneFormat.h"
#include "TevkZipWriter.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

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

// Six significant digits, with an exponent once the number is large: 0.1 gives "0.1" and 1234567
// gives "1.23457e+06". QString::number() ignores the user's locale, so the decimal mark is a point
// on each machine.
QString g6(double v)
{
    return QString::number(v, 'g', 6);
}

// Six decimals whatever the magnitude, used for mesh vertices: 123.4567891 gives "123.456789",
// where g6() would give "123.457".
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

// The legacy list: a head entry with the bottom range's values and ratio 1, then the ranges from
// the top down, each with its lower bound as ratio.
TevkSceneExporter::SliceOldSegment oldSegmentOf(const SliceSegment& s, double ratio)
{
    // Two fields change on the way: hollowing takes the range's infill, and height is scaled
    // because the legacy list counts in tenths of a millimetre. The ratio comes from the caller,
    // since the bottom range is listed twice with different ratios.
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
    // A rename changes the folder's entries, not the file's contents, so the folder itself is
    // opened and synced.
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
    // The slots take the request by value; a queued connection between threads can carry that type
    // only once it is registered.
    qRegisterMetaType<TevkDB::TevkSceneWriteInfo>("TevkDB::TevkSceneWriteInfo");
}

// Defined here because the header only forward-declares TevkProgressHandler, and the unique_ptr
// needs the complete type to delete it.
TevkSceneExporter::~TevkSceneExporter() = default;

// Sets the tokens of waiting requests as well as that of the running one. A waiting request finds
// its token set when write() starts and ends there, before a temporary file is created.
void TevkSceneExporter::cancel()
{
    m_tokens.cancelAll();
}

TevkCancelTokens::Token TevkSceneExporter::makeCancelToken()
{
    return m_tokens.make();
}

void TevkSceneExporter::onWriteSceneFile(TevkDB::TevkSceneWriteInfo info)
{
    run(info, tr("Saving: "), &TevkSceneExporter::writeFileFinished);
}

void TevkSceneExporter::onPrepareSceneFile(TevkDB::TevkSceneWriteInfo info)
{
    run(info, tr("Prepare: "), &TevkSceneExporter::prepareSceneFileFinished);
}

// done is the success signal to emit, which lets both slots share one path. error holds a text for
// the user whenever the outcome is Failed; the other outcomes do not use it.
void TevkSceneExporter::run(const TevkDB::TevkSceneWriteInfo& info, const QString& title,
                            void (TevkSceneExporter::*done)())
{
    QString error;
    switch (write(info, title, error)) {
    case Outcome::Written:
        // The file is there, but it is not the whole plate: the user must hear of it.
        if (info.leftOutSupports > 0)
            emit supportsLeftOut(info.leftOutSupports);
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

// The caller takes ownership: write() puts the returned handler into m_progress, which deletes it
// when the next write replaces it.
TevkProgressHandler* TevkSceneExporter::createProgressHandler()
{
    return TevkProgressHandler::create();
}

TevkSceneExporter::Outcome TevkSceneExporter::write(const TevkDB::TevkSceneWriteInfo& info, const QString& title,
                                                    QString& error)
{
    // A Cancel pressed while this request was queued has set its token already: it is kept.
    m_cancel = info.cancelToken ? info.cancelToken : m_tokens.make();
    // Drops the token from m_tokens on each way out of write(), the early returns included, so a
    // later cancel() no longer reaches an answered request. It refers to m_cancel, which must
    // therefore not be reassigned before write() ends.
    struct Forget
    {
        TevkCancelTokens& tokens;
        TevkCancelTokens::Token& token;
        ~Forget() { tokens.forget(token); }
    } forget{m_tokens, m_cancel};
    m_progress.reset(createProgressHandler());
    m_progress->title = title;
    if (info.path.isEmpty()) {
        error = tr("No file name was given.");
        return Outcome::Failed;
    }
    if (m_cancel->load(std::memory_order_relaxed))
        return Outcome::Cancelled; // cancelled while queued: the old file stays untouched
    // Runs after the early returns, so these leave m_models null; from here on the function must
    // reach its end, where the pointer is cleared.
    writePreprocess(info);

    // The temporary file sits in the target's own folder, because a rename cannot cross file
    // systems.
    const QString tmpPath = info.path + QStringLiteral(".tmp");
    // Starts as Failed so that a false from writeArchive(), which has already filled in error,
    // needs no branch of its own.
    Outcome outcome = Outcome::Failed;
    // Exceptions end here and become an outcome, so none leaves the slot through Qt's event loop.
    // A WriterStatus comes from checkpoint(); a std::exception may come from the libraries, such
    // as a failed allocation.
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
    // After a throw the writer is still set, while the zip and file it wrote to were destroyed as
    // writeArchive() unwound. It must be dropped before anything uses it again.
    m_xml.reset();

    if (outcome == Outcome::Written) {
        // rename(2) replaces the target in one step: there is no moment without a project file.
        if (std::rename(QFile::encodeName(tmpPath).constData(), QFile::encodeName(info.path).constData()) != 0) {
            // errno is read before the logging and translation calls, which could overwrite it.
            const QString reason = QString::fromLocal8Bit(std::strerror(errno));
            qCritical().noquote() << "Could not replace" << info.path << reason;
            error = tr("Could not replace %1: %2").arg(QDir::toNativeSeparators(info.path), reason);
            outcome = Outcome::Failed;
        } else {
            syncFolderOf(info.path);
        }
    }
    // Covers a failed rename too. After a successful one the temporary name no longer exists.
    if (outcome != Outcome::Written)
        QFile::remove(tmpPath);

    m_progress->step = 0;
    m_progress->stepCount = 0;
    // The pointer leads into the caller's request, which does not outlive the slot call.
    m_models = nullptr;
    return outcome;
}

// Returns true only when the document is complete and synced to disk. On false, error is set; a
// cancel or a device error met midway leaves as a WriterStatus instead. The file is declared
// before the zip, so on every exit the zip writer is destroyed while its device still exists.
bool TevkSceneExporter::writeArchive(const QString& tmpPath, QString& error)
{
    // A leftover of an earlier crash is replaced; creating the file new also keeps the write from
    // following a link planted under that name.
    QFile::remove(tmpPath);
    QFile file(tmpPath);
    TevkZipWriter zip(&file);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || !zip.open()) {
        qCritical().noquote() << QStringLiteral("Could not create zip ") + tmpPath;
        error = tr("Could not create %1.").arg(QDir::toNativeSeparators(tmpPath));
        return false;
    }

    TevkZipWriter::Deflate deflate;
    deflate.level = F::kDeflateLevel;
    deflate.windowBits = F::kDeflateWindowBits;
    deflate.memLevel = F::kDeflateMemLevel;
    QIODevice* entry = zip.beginEntry(F::kEntryName, deflate);
    if (!entry) {
        qCritical().noquote() << QStringLiteral("Could not create zipInFile") << F::kEntryName;
        error = tr("Could not create %1.").arg(QDir::toNativeSeparators(tmpPath));
        return false;
    }

    m_xml = std::make_unique<QXmlStreamWriter>(outputDevice(entry));
    m_xml->setAutoFormatting(true);
    m_xml->setAutoFormattingIndent(4);
    m_xml->writeStartDocument();
    writeScene();
    m_xml->writeEndDocument();
    // The stream's error flag has to be read before the writer is dropped, and the writer is
    // dropped before the zip closes the device beneath it.
    bool ok = !m_xml->hasError();
    m_xml.reset();

    // Each layer can hold back bytes until it is closed; the writer checks every close.
    ok = zip.close() && ok;
    // The order matters: flush() moves Qt's buffer to the system, then fsync() moves the system's
    // copy to disk. Without the sync, a crash after the rename could leave a project name with
    // incomplete contents.
    ok = ok && file.flush() && ::fsync(file.handle()) == 0 && file.error() == QFileDevice::NoError;
    file.close();
    if (!ok) {
        qCritical().noquote() << "Could not write" << tmpPath;
        error = tr("Could not write %1.").arg(QDir::toNativeSeparators(tmpPath));
    }
    return ok;
}

// Keeps only a pointer to the models but copies the rest. The request must stay alive until
// write() clears m_models.
void TevkSceneExporter::writePreprocess(const TevkDB::TevkSceneWriteInfo& info)
{
    m_models = &info.models;
    m_segments = info.segments;
    m_selectedSegment = info.selectedSegment;
    m_printerType = info.printerType;
}

// Leaves the nested writing methods by exception, so none of them has to pass a status up. The
// cancel flag is tested first: if the device has failed as well, the request still ends as
// cancelled. The flag carries no other data between threads, so a relaxed load is enough.
void TevkSceneExporter::checkpoint()
{
    if (m_cancel->load(std::memory_order_relaxed))
        throw Cancelled;
    if (m_xml->hasError())
        throw Failed;
}

// Nesting is Scene, holding Metadata with the printer, then Resource with the models and the
// height ranges. Each start element needs its matching end here, as the stream writer closes
// whichever element is innermost.
void TevkSceneExporter::writeScene()
{
    m_xml->writeStartElement(F::kScene);
    // Cuts a fixed number of leading characters off the application version; a version no longer
    // than that prefix leaves the attribute empty.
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
    // An element begun with writeEmptyElement() stays open for attributes until the next element
    // or text is written, so its attributes must follow directly. The other empty elements below
    // rely on this too.
    m_xml->writeEmptyElement(F::kPrinter);
    m_xml->writeAttribute(F::kPrinterType, m_printerType);
}

// Progress counts models from 1, so the second of three shows step 2 of 3. The vertex and triangle
// passes then report the fraction within that step.
void TevkSceneExporter::writeModels()
{
    m_xml->writeStartElement(F::kModels);
    int number = 0;
    for (const TevkDB::TevkModelSnapshot& model : *m_models) {
        m_progress->step = ++number;
        m_progress->stepCount = m_models->size();
        writeModel(model);
    }
    m_xml->writeEndElement();
}

// The mesh is written once per model, and the objects that follow add their own transform and
// supports to it. Within the mesh, vertices precede the triangles that index them.
void TevkSceneExporter::writeModel(const TevkDB::TevkModelSnapshot& model)
{
    m_xml->writeStartElement(F::kModel);
    m_xml->writeAttribute(F::kName, model.name);
    m_xml->writeStartElement(F::kMeshes);
    m_xml->writeStartElement(F::kMesh);
    writeVertexes(model.vertices);
    writeTriangles(model.indices);
    m_xml->writeEndElement();
    m_xml->writeEndElement();
    m_xml->writeStartElement(F::kObjects);
    for (const TevkDB::TevkObjectSnapshot& object : model.objects)
        writeObject(object);
    m_xml->writeEndElement();
    m_xml->writeEndElement();
}

// Fills the first half of the model's progress and checks for a cancel at each vertex.
void TevkSceneExporter::writeVertexes(const QVector<QVector3D>& vertices)
{
    m_xml->writeStartElement(F::kVertexes);
    const int n = vertices.size();
    int counter = 0;
    for (int i = 0; i < n; ++i) {
        checkpoint();
        if (++counter > kReportEvery) {
            // The first report comes at the 20481st vertex: with 40960 vertices, i is 20480 and
            // the value is 20480 / 40960 * 0.5 = 0.25. An empty mesh never enters the loop, so n
            // is not zero here.
            m_progress->stepUpdate(float(double(i) / n * 0.5));
            counter = 0;
        }
        const QVector3D& v = vertices.at(i);
        m_xml->writeEmptyElement(F::kVertex);
        m_xml->writeAttribute(F::kX, f6(v.x()));
        m_xml->writeAttribute(F::kY, f6(v.y()));
        m_xml->writeAttribute(F::kZ, f6(v.z()));
    }
    m_xml->writeEndElement();
}

// Takes three indices per triangle and fills the second half of the model's progress. With 7
// indices the loop runs for k = 0 and 3 and leaves out the last index.
void TevkSceneExporter::writeTriangles(const QVector<unsigned int>& indices)
{
    m_xml->writeStartElement(F::kTriangles);
    const int m = indices.size();
    int counter = 0;
    // A trailing partial triangle is not a triangle; the reader would refuse it.
    for (int k = 0; k + 2 < m; k += 3) {
        checkpoint();
        if (++counter > kReportEvery) {
            // k counts indices, not triangles, and is therefore divided by the index count: at the
            // 20481st triangle of 40960, k is 61440 of 122880, which gives 0.75.
            m_progress->stepUpdate(float(double(k) / m * 0.5 + 0.5));
            counter = 0;
        }
        m_xml->writeEmptyElement(F::kTriangle);
        m_xml->writeAttribute(F::kV1, QString::number(indices.at(k)));
        m_xml->writeAttribute(F::kV2, QString::number(indices.at(k + 1)));
        m_xml->writeAttribute(F::kV3, QString::number(indices.at(k + 2)));
    }
    m_xml->writeEndElement();
}

// The base depends on the supports: an object flagged with a base but without supports gets
// neither element.
void TevkSceneExporter::writeObject(const TevkDB::TevkObjectSnapshot& object)
{
    m_xml->writeStartElement(F::kObject);
    writeUnit(object.unit);
    writeMirrorInfo(object.mirrorFlag);
    writeTransfrom(object);
    if (object.hasSupports) {
        writeSupports(object.supports);
        if (object.hasBase)
            writeBase(object.base);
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

void TevkSceneExporter::writeTransfrom(const TevkDB::TevkObjectSnapshot& object)
{
    m_xml->writeStartElement(F::kTransform);
    writeAttr3D(F::kTranslation, object.position);
    writeAttr3D(F::kRotation, object.rotation);
    writeAttr3D(F::kScale, object.scale);
    m_xml->writeEndElement();
}

// Looks for a cancel or device error only once per 20481 supports, and does not report progress,
// so a cancel can take longer to act here than in the mesh passes.
void TevkSceneExporter::writeSupports(const QVector<TevkDB::TevkSupportElement>& supports)
{
    m_xml->writeStartElement(F::kSupports);
    int counter = 0;
    for (const TevkDB::TevkSupportElement& support : supports) {
        if (++counter > kReportEvery) {
            checkpoint();
            counter = 0;
        }
        writeSupport(support);
    }
    m_xml->writeEndElement();
}

void TevkSceneExporter::writeSupport(const TevkDB::TevkSupportElement& v)
{
    m_xml->writeStartElement(F::kSupport);
    writeAttr3D(F::kTopPoint, v.topPoint);
    writeAttr3D(F::kBottomPoint, v.bottomPoint);
    writeAttr3D(F::kTopNormal, v.topNormal);
    writeAttr3D(F::kBottomNormal, v.bottomNormal);
    // The head type can stand in either of two places, here or after the grounded flag, and the
    // snapshot's two flags choose. With neither set it is left out.
    if (v.headTypeEarly)
        writeHeadType(v);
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
        writeHeadType(v);
    m_xml->writeEmptyElement(F::kAttachShape);
    m_xml->writeAttribute(F::kTop, QString());
    m_xml->writeAttribute(F::kMid, v.attachMid);
    m_xml->writeAttribute(F::kBottom, v.attachBottom);
    writeTextElement(F::kIndex, QString::number(v.index));
    // A support without a successor gets no element at all, rather than one holding 0 or a
    // negative number.
    if (v.next > 0)
        writeTextElement(F::kNext, QString::number(v.next));
    if (v.connections) {
        m_xml->writeEmptyElement(F::kConnections);
        m_xml->writeAttribute(F::kIndex1, QString::number(v.index1));
        m_xml->writeAttribute(F::kIndex2, QString::number(v.index2));
    }
    m_xml->writeEndElement();
}

// NaN marks a tip value as not set, so each attribute appears only when its value exists; with
// both unset a plain text element is enough. The attributes must come before the text, because
// text closes the start tag. Nine digits turn the float 0.1 into "0.100000001".
void TevkSceneExporter::writeHeadType(const TevkDB::TevkSupportElement& v)
{
    if (std::isnan(v.tip) && std::isnan(v.lowerTip)) {
        writeTextElement(F::kHeadType, QString::number(v.headType));
        return;
    }
    // Nine digits give a float back exactly.
    m_xml->writeStartElement(F::kHeadType);
    if (!std::isnan(v.tip))
        m_xml->writeAttribute(F::kTip, QString::number(double(v.tip), 'g', 9));
    if (!std::isnan(v.lowerTip))
        m_xml->writeAttribute(F::kLowerTip, QString::number(double(v.lowerTip), 'g', 9));
    m_xml->writeCharacters(QString::number(v.headType));
    m_xml->writeEndElement();
}

// The base's own values go into one info element with two decimals for the lengths, followed by
// one data element per point in stored order.
void TevkSceneExporter::writeBase(const TevkDB::TevkBaseElement& base)
{
    m_xml->writeStartElement(F::kFoundation);
    m_xml->writeEmptyElement(F::kInfo);
    m_xml->writeAttribute(F::kBaseType, QString::number(base.style));
    m_xml->writeAttribute(F::kBaseThickness, f2(base.thicknessMm));
    m_xml->writeAttribute(F::kBaseDiameter, f2(base.diameterMm));
    for (const QVector3D& point : base.points)
        insertBaseData(point);
    m_xml->writeEndElement();
}

void TevkSceneExporter::insertBaseData(const QVector3D& point)
{
    writeAttr3D(F::kData, point);
}

// Writes n + 1 entries for n ranges. Three ranges with lower bounds 0, 0.4 and 0.7 give the ratios
// 1, 0.7, 0.4 and 0, where the first and last entries both hold the bottom range's values. Without
// ranges the element is left out.
void TevkSceneExporter::writeSegments()
{
    const int n = m_segments.size();
    if (n == 0)
        return;
    // A selection that names no range is no selection, in both lists alike.
    const bool selected = m_selectedSegment >= 0 && m_selectedSegment < n;
    m_xml->writeStartElement(F::kSegments);
    // The list runs top down behind the head entry, so range i stands at position n - i: of three
    // ranges, the bottom one (0) is at 3 and the top one (2) at 1. Position 0, the head entry, is
    // never selected; -1 means no selection.
    m_xml->writeAttribute(F::kSelected, QString::number(selected ? n - m_selectedSegment : -1));
    writeSegment(oldSegmentOf(m_segments.first(), 1.0));
    for (int i = n - 1; i >= 0; --i)
        writeSegment(oldSegmentOf(m_segments.at(i), m_segments.at(i).downRatio));
    m_xml->writeEndElement();
}

// The same ranges in their stored order, bottom first, without a head entry. The selected index
// therefore needs no conversion and differs from the one in the legacy list: of three ranges, a
// selected 0 is 0 here and 3 there.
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

// Expects values already converted by oldSegmentOf(), so the height goes out as it stands. The
// offsets are held in the struct but have no attribute in this list.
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

// Writes the range directly from the snapshot: both bounds instead of one ratio, the offsets, the
// infill under its own name, and the height without the legacy factor. A new range setting that
// both lists should hold has to be added here, in writeSegment() and in oldSegmentOf().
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

// Uses six significant digits, unlike the vertices with their six decimals, so a position of
// 123.45678 is stored as 123.457.
void TevkSceneExporter::writeAttr3D(const char* name, const QVector3D& v)
{
    m_xml->writeEmptyElement(name);
    m_xml->writeAttribute(F::kX, g6(v.x()));
    m_xml->writeAttribute(F::kY, g6(v.y()));
    m_xml->writeAttribute(F::kZ, g6(v.z()));
}

// Stores a pair of values for the two ends of a support, the top one first; swapping the arguments
// would still give a well-formed file with the ends exchanged.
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
