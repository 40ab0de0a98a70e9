#include "TevkSliceLayerMaker.h"

#include "TevkKcodeLayerReader.h"
#include "TevkSliceOutlineDecoder.h"

#include <QCoreApplication>
#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QThread>

#include <cmath>

namespace {
// Bytes after the last layer of a first-series file: the three summary records.
constexpr int SummaryBytes = 18;

QThread* makerThread = nullptr;

bool stale(const TevkSliceLayerRequest& request)
{
    return request.latest && request.latest->load() != request.generation;
}

// Rows of the layer picture filled at once.
constexpr int BandRows = 32;

// Fills the outlines into the picture by the non-zero rule, anti-aliased, one band of rows at a
// time with only the outlines that reach into it. The pixels are those of one fill of the whole
// path (a pixel's cover depends only on the outlines around it, and every outline around it
// reaches its row), but Qt's rasterizer, given tens of thousands of outlines at once, overflows
// its cell pool and sweeps the whole path again for every strip it falls back to: a plate of
// 62,500 holes took 1.5 s in one fill and 0.2 s in bands. Between bands a replaced request ends.
bool fillBanded(QImage& image, const QList<QPolygonF>& polygons, const TevkSliceLayerRequest& request)
{
    const int bands = (image.height() + BandRows - 1) / BandRows;
    QVector<QVector<int>> bandPolygons(bands);
    for (int i = 0; i < polygons.size(); ++i) {
        const QRectF box = polygons[i].boundingRect();
        if (!(box.bottom() >= 0.0) || !(box.top() < image.height()))
            continue; // wholly outside, or not a number
        const int first = qMax(0, int(std::floor(box.top())) / BandRows);
        const int last = qMin(bands - 1, int(std::ceil(qMin(box.bottom(), double(image.height())))) / BandRows);
        for (int b = first; b <= last; ++b)
            bandPolygons[b].append(i);
    }
    for (int b = 0; b < bands; ++b) {
        if (bandPolygons[b].isEmpty())
            continue;
        if (stale(request))
            return false;
        const int top = b * BandRows;
        QImage band(image.scanLine(top), image.width(), qMin(BandRows, image.height() - top), image.bytesPerLine(),
                    image.format());
        QPainterPath path;
        path.setFillRule(Qt::WindingFill);
        for (int i : bandPolygons[b])
            path.addPolygon(polygons[i]);
        QPainter painter(&band);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.translate(0, -top);
        painter.drawPath(path);
    }
    return true;
}

TevkSliceLayerResult answer(const TevkSliceLayerRequest& request, TevkSliceLayerResult::Status status,
                            const QString& detail = QString())
{
    TevkSliceLayerResult result;
    result.viewer = request.viewer;
    result.generation = request.generation;
    result.layer = request.layer;
    result.threeD = request.threeD;
    result.vector = request.kind == TevkSliceLayerRequest::Vector;
    result.zoomMode = request.zoomMode;
    result.heightMm = request.heightMm;
    result.status = status;
    result.detail = detail;
    return result;
}

TevkSliceLayerResult makePicture(const TevkSliceLayerRequest& request)
{
    TevkKcodeLayerReader& reader = *request.reader;
    // The package is opened once per viewer, on the first layer asked for.
    if (!reader.isOpen() && reader.path() != request.path)
        reader.open(request.path);
    if (!reader.isOpen())
        return answer(request, TevkSliceLayerResult::CannotOpenPackage);
    TevkKcodeLayerReader::Status status = TevkKcodeLayerReader::Ok;
    QImage image = reader.readLayer(request.layer, &status);
    if (status != TevkKcodeLayerReader::Ok)
        return answer(request, TevkSliceLayerResult::PictureDamaged,
                      status == TevkKcodeLayerReader::TooLarge ? QStringLiteral("too large")
                                                               : QStringLiteral("damaged"));
    if (stale(request))
        return answer(request, TevkSliceLayerResult::Cancelled);
    TevkSliceLayerResult result = answer(request, TevkSliceLayerResult::Made);
    if (request.threeD) {
        // The plate is a few hundred pixels wide on screen: a finer texture only costs uploads.
        const int side = request.maxTextureSide;
        if (image.width() > side || image.height() > side)
            image = image.scaled(side, side, Qt::KeepAspectRatio, Qt::FastTransformation);
        // The 3D layer lays the picture's first row along the plate's far edge.
        image = image.mirrored(false, true);
    }
    result.image = image;
    return result;
}

TevkSliceLayerResult makeVector(const TevkSliceLayerRequest& request)
{
    QFile file(request.path);
    if (!file.open(QIODevice::ReadOnly))
        return answer(request, TevkSliceLayerResult::CannotOpenFile, file.errorString());
    const float version = TevkSliceOutlineDecoder::fileVersion(file.read(8));
    const qint64 fileSize = file.size();
    const qint64 start = request.start;
    const qint64 end = request.end >= 0 ? request.end : fileSize - SummaryBytes;
    qint64 length = end - start;
    QByteArray block;
    // An equal next offset is a layer without outline. Offsets that go backwards or outside the
    // file, and a block the reader refuses or cannot read, are a damaged job: drawn as an empty
    // layer they would pass for a layer that prints nothing.
    bool readable = length >= 0 && start >= 0 && start <= fileSize;
    if (readable && length > 0) {
        length = qMin(length, fileSize - start);
        readable = length <= request.maxBlockBytes && file.seek(start);
        if (readable) {
            block = file.read(length);
            readable = block.size() == length;
        }
    }
    file.close();
    if (!readable)
        return answer(request, TevkSliceLayerResult::BlockOutsideFile);
    if (stale(request))
        return answer(request, TevkSliceLayerResult::Cancelled);

    const int scale = qMax(1, request.sliceScale);
    // The detail picture is the layer at its slice scale, or as close to it as the bound allows
    // (a TORVU 2 layer at scale 4 would be 147 million pixels).
    const qint64 printerPixels = qMax<qint64>(1, qint64(request.resolutionX) * request.resolutionY);
    const int largest = qMax(1, int(std::sqrt(double(request.maxImagePixels) / double(printerPixels))));
    const int factor = request.detail && !request.threeD ? qMin(scale, largest) : 1;
    // The path comes out in pixels of a picture `factor` times the printer's resolution.
    QPainterPath path;
    if (version >= 2.0f) {
        path = TevkSliceOutlineDecoder::parsePainterPath2(block, factor, request.pixelToPlate);
    } else if (scale % factor == 0) {
        path = TevkSliceOutlineDecoder::parsePainterPath(block, scale / factor);
    } else {
        path = QTransform::fromScale(double(factor) / scale, double(factor) / scale)
                   .map(TevkSliceOutlineDecoder::parsePainterPath(block, 1));
    }
    block.clear();
    path.setFillRule(Qt::WindingFill);
    if (stale(request))
        return answer(request, TevkSliceLayerResult::Cancelled);

    TevkSliceLayerResult result = answer(request, TevkSliceLayerResult::Made);
    if (request.threeD) {
        const QTransform toPlate = QTransform::fromScale(1.0 / factor, 1.0 / factor) * request.pixelToPlate;
        TevkSliceOutlines& outlines = result.outlines;
        outlines.heightMm = request.heightMm;
        const QList<QPolygonF> polygons = path.toSubpathPolygons(toPlate);
        int points = 0;
        for (const QPolygonF& polygon : polygons)
            points += polygon.size();
        outlines.points.reserve(points);
        outlines.starts.reserve(polygons.size());
        outlines.counts.reserve(polygons.size());
        for (const QPolygonF& polygon : polygons) {
            outlines.starts.append(outlines.points.size());
            outlines.counts.append(polygon.size());
            for (const QPointF& p : polygon)
                outlines.points.append(QVector3D(float(p.x()), float(p.y()), request.heightMm));
        }
        return result;
    }
    QImage image(request.resolutionX * factor, request.resolutionY * factor, QImage::Format_Grayscale8);
    if (image.isNull())
        return answer(request, TevkSliceLayerResult::BlockOutsideFile);
    image.fill(0);
    if (!fillBanded(image, path.toSubpathPolygons(), request))
        return answer(request, TevkSliceLayerResult::Cancelled);
    result.image = image;
    return result;
}
} // namespace

TevkSliceLayerMaker::TevkSliceLayerMaker(QObject* parent) : QObject(parent) {}

TevkSliceLayerMaker* TevkSliceLayerMaker::instance()
{
    static TevkSliceLayerMaker* maker = nullptr;
    if (maker)
        return maker;
    qRegisterMetaType<TevkSliceLayerRequest>();
    qRegisterMetaType<TevkSliceLayerResult>();
    qRegisterMetaType<TevkSliceOutlines>();
    makerThread = new QThread;
    makerThread->setObjectName(QStringLiteral("slice viewer layers"));
    maker = new TevkSliceLayerMaker;
    maker->moveToThread(makerThread);
    makerThread->start();
    // The thread ends before the application object goes: a layer being drawn is finished (the
    // viewers that asked are gone by then, so nothing new is started) and the loop quits.
    qAddPostRoutine([] {
        makerThread->quit();
        makerThread->wait();
        delete maker;
        delete makerThread;
        makerThread = nullptr;
        maker = nullptr;
    });
    return maker;
}

void TevkSliceLayerMaker::post(const TevkSliceLayerRequest& request)
{
    TevkSliceLayerMaker* maker = instance();
    QMetaObject::invokeMethod(
        maker, [maker, request] { maker->run(request); }, Qt::QueuedConnection);
}

TevkSliceLayerResult TevkSliceLayerMaker::make(const TevkSliceLayerRequest& request)
{
    if (stale(request))
        return answer(request, TevkSliceLayerResult::Cancelled);
    if (request.kind == TevkSliceLayerRequest::Picture) {
        if (!request.reader)
            return answer(request, TevkSliceLayerResult::CannotOpenPackage);
        return makePicture(request);
    }
    return makeVector(request);
}

void TevkSliceLayerMaker::run(const TevkSliceLayerRequest& request)
{
    const TevkSliceLayerResult result = make(request);
    if (result.status != TevkSliceLayerResult::Cancelled)
        emit made(result);
}
