// The image job: layer pictures, their threads, the package and its failures, one golden job.
#include "TevkCommandFileWriter.h"
#include "TevkExportSlice.h"
#include "TevkJobOutput.h"
#include "TevkLayerImage.h"
#include "TevkPrinterProperty.h"
#include "TevkRSATools.h"
#include "TevkTestEnv.h"

#include <QMap>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QtEndian>

#include <zlib.h>

#include <atomic>
#include <limits>
#include <memory>
#include <thread>

namespace {
// The outline is closed, its first corner given again at the end. `clockwise` reverses the point
// order and so flips the sign of its winding, which lets a rectangle cut a hole in another under
// the non-zero rule.
QPolygonF rect(double x, double y, double w, double h, bool clockwise = false)
{
    QPolygonF p({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}, {x, y}});
    if (clockwise)
        std::reverse(p.begin(), p.end());
    return p;
}

// Pixels of one value in a row / column through a point.
int runLength(const QImage& img, int x, int y, bool horizontal)
{
    // The pixel at (x, y), which must lie in the image, sets the value to look for. The whole row
    // or column is counted, not just the stretch around the point, so separate areas of the same
    // value add up.
    const int v = qGray(img.pixel(x, y));
    int n = 0;
    if (horizontal) {
        for (int i = 0; i < img.width(); ++i)
            n += qGray(img.pixel(i, y)) == v;
    } else {
        for (int i = 0; i < img.height(); ++i)
            n += qGray(img.pixel(x, i)) == v;
    }
    return n;
}

// The entries of an archive in the order they are stored, one per line from `unzip -Z1`. The tests
// compare this order too. Skipping empty parts drops the piece after the last line break.
QStringList zipNames(const QString& path)
{
    QProcess unzip;
    unzip.start("unzip", {"-Z1", path});
    unzip.waitForFinished();
    return QString::fromLatin1(unzip.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// What is left of a `runJob` call once its exporter is gone. The defaults stand for an early
// return: `folder` is empty when no working folder could be made, and `workers` stays 0 when the
// images were never started.
struct JobResult
{
    bool ok = false;
    QString jobPath;
    QString folder;
    int workers = 0;
};

// One image job run as the slicer runs it, `layers` layers of a 2 mm square on a small screen.
JobResult runJob(const QString& dir, int layers, int flickerLayer = -1, int blockedImage = -1, int preview = 1)
{
    // The exporter lives only for this call, so by the time a caller looks at the disk its
    // destructor has run. Tests that list the job folder afterwards therefore also check its
    // cleanup.
    JobResult r;
    r.jobPath = dir + "/job.kcode";
    const TevkPrinterProperty property(64, 40, 100, 100.0f);
    TevkExportSlice exporter;
    r.folder = exporter.prepareExport(r.jobPath);
    if (r.folder.isEmpty())
        return r;
    // preview: 0 not asked for, 1 written by the view, 2 asked for and never written.
    exporter.setPreviewWaitMs(300);
    // Asking for the path is what makes the exporter expect a picture. With `preview` 0 it is not
    // called at all, and packaging goes ahead without an entry for it.
    if (preview == 2)
        exporter.previewRequestPath();
    if (preview == 1) {
        QImage shot(8, 8, QImage::Format_RGB32);
        shot.fill(Qt::gray);
        TevkExportSlice::writePreview(shot, exporter.previewRequestPath());
    }
    // A folder under the picture's own name keeps the file from being written there. The index
    // counts from 0 and the names from 1, so 4 blocks "5.png".
    if (blockedImage >= 0)
        QDir().mkdir(r.folder + QString("/%1.png").arg(blockedImage + 1));

    TevkCommandFileWriter commands;
    if (!commands.open(r.folder + "/lcd.gcode"))
        return r;
    // `records` and `outlines` are filled in step, one entry per layer, because `saveImages` takes
    // them as parallel lists.
    QVector<TevkSliceLayerInfo> records(layers);
    QVector<QVector<QPolygonF>> outlines;
    for (int i = 0; i < layers; ++i) {
        records[i].thickness = 0.05f;
        records[i].exposure = 2.5f;
        // The default of -1 matches no layer. Index 1 marks the second layer, whose extra picture
        // is packed as "2_f.png".
        records[i].flicker = i == flickerLayer;
        records[i].flickerValue = 2.0f;
        records[i].flickerRatio = 1.0f;
        // At 100 µm a pixel the 2 mm square is 20 pixels wide, centred on the 64 x 40 screen:
        // columns 22 to 41 and rows 10 to 29.
        outlines << TevkLayerImage::toScreen({rect(-1, -1, 2, 2)}, 64, 40, 100.0f);
        TevkCommandLayer c;
        // Layer numbers count from 1 here, like the picture names, while the loop and `records`
        // count from 0.
        c.layerNr = i + 1;
        c.exposureS = 2.5f;
        c.flicker = records[i].flicker;
        c.flickerRatio = 1.0f;
        c.sliceZMm = 0.05 * (i + 1);
        c.liftHeightMm = 5;
        c.liftSpeed = 3;
        c.cooldownS = 1;
        c.ledPower = 250;
        commands.writeLayer(c);
    }
    // The pictures are drawn on worker threads, so this returns before they are known to be
    // written. Their outcome comes from `waitForImages`, which has to run before anything is
    // packed.
    exporter.saveImages(r.folder, records, outlines, 64, 40);
    r.workers = exporter.workerCount();
    const bool images = exporter.waitForImages();
    // Each result is taken on its own line rather than in one condition, so that a failed picture
    // does not skip closing the command file or writing the description.
    const bool commandsOk = commands.finish();
    TevkJobSegment segment;
    segment.exposureS = 2.5f;
    const bool info = exporter.saveSliceInfo(r.folder + "/task.xml", "TORVU C", property, {segment}, records,
                                             TevkJobSummary{r.jobPath, layers, 10, 1.0f, 0.05f * layers}, 1.1f, 0.0f);
    // The `&&` chain stops before `packageSlice` when any earlier part failed, so no archive is
    // begun from an incomplete folder.
    r.ok = images && commandsOk && info &&
           exporter.packageSlice(r.jobPath, r.folder + "/task.xml", r.folder + "/lcd.gcode", r.folder);
    return r;
}

// An image job of `layers` layers of a 2 mm square on a small screen, as the slicer hands it over.
TevkJobOutput::Job smallJob(const QString& jobPath, int layers)
{
    // The input for `TevkJobOutput::writeImageJob`, which takes plate outlines in millimetres and
    // runs the whole export itself, where `runJob` calls the exporter's steps one by one.
    TevkJobOutput::Job job;
    job.jobPath = jobPath;
    job.printerType = "TORVU C";
    job.property = TevkPrinterProperty(64, 40, 100, 100.0f);
    job.layers.resize(layers);
    for (int i = 0; i < layers; ++i) {
        // Here `z` starts at 0 for the first layer, whereas `sliceZMm` in `runJob` starts at one
        // thickness, 0.05.
        job.layers[i].z = 0.05f * i;
        job.layers[i].thickness = 0.05f;
        job.layers[i].exposure = 2.5f;
        job.layers[i].offsetX = 1.0f;
        job.layers[i].offsetY = 1.0f;
        job.outlinesMm << QVector<QPolygonF>{rect(-1, -1, 2, 2)};
    }
    job.startHeightMm = 0.025;
    return job;
}

// One call of the progress callback. The reports are kept in the order they arrive, which is what
// the test checks.
struct StepReport
{
    TevkJobOutput::Step step;
    float fraction;
};

// The path is joined from adjacent literals, so `TEVK_FIXTURES_DIR` must be defined by the build
// as a quoted string.
QString golden(const QString& name)
{
    return QStringLiteral(TEVK_FIXTURES_DIR "/jobs/image-job/") + name;
}
} // namespace

// Qt Test runs the private slots in the order declared, `initTestCase` first, and calls a slot
// once per row of the `_data` slot that shares its name. A new test has to be declared here to be
// run.
class TestImageJob : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void squareAtPlateCentre();
    void flickerStrokeThinsAndGrowsHoles();
    void holesAndUnions();
    void fillMatchesPainter_data();
    void fillMatchesPainter();
    void fillSurvivesBadPoints();
    void pngRoundTrip();
    void pngFormsDecodeToTheLayer_data();
    void pngFormsDecodeToTheLayer();
    void runBlocksKeepTheSearchedSize();
    void threadsByLayerCount_data();
    void threadsByLayerCount();
    void packageOfTwelveLayers();
    void failingImageFailsTheJob();
    void unwritableJobFolderFailsTheJob();
    void previewNotRequestedIsLeftOut();
    void latePreviewLeavesNoFolder_data();
    void latePreviewLeavesNoFolder();
    void goldenImageJob();
    void wholeJobFromPlateOutlines();
    void progressFollowsEveryStep();
    void cancelAtEachStep_data();
    void cancelAtEachStep();

private:
    // Shared by all tests and removed with the object. Each test works in a subfolder of its own,
    // since several compare the complete listing of their folder and would trip over another
    // test's files.
    QTemporaryDir m_dir;
};

void TestImageJob::initTestCase()
{
    // A failure here makes Qt Test skip the other tests, so they can use `m_dir` without checking
    // it again.
    QVERIFY(m_dir.isValid());
}

void TestImageJob::squareAtPlateCentre()
{
    // 10 mm at 50 µm a pixel is 200 pixels. Around the screen centre (1920, 1200) that gives
    // columns 1820 to 2019 and rows 1100 to 1299.
    const auto screen = TevkLayerImage::toScreen({rect(-5, -5, 10, 10)}, 3840, 2400, 50.0f);
    const QImage img = TevkLayerImage::render(screen, 3840, 2400);
    QCOMPARE(img.format(), QImage::Format_Grayscale8);
    int white = 0;
    QRect box;
    for (int y = 0; y < img.height(); ++y) {
        const uchar* row = img.constScanLine(y);
        for (int x = 0; x < img.width(); ++x) {
            QVERIFY(row[x] == 0 || row[x] == 255);
            if (row[x] == 255) {
                ++white;
                // `box` starts as a null rectangle, which adds nothing to a union, so it ends as
                // the tightest box around the white pixels.
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    QCOMPARE(box, QRect(1820, 1100, 200, 200));
    // Together with the box this proves a solid square: a gap would lower the count, and a stray
    // pixel outside would widen the box.
    QCOMPARE(white, 200 * 200);
}

void TestImageJob::flickerStrokeThinsAndGrowsHoles()
{
    const QVector<QPolygonF> square{rect(10, 10, 20, 20)};
    QCOMPARE(runLength(TevkLayerImage::render(square, 60, 60), 20, 20, true), 20);
    const QImage thin = TevkLayerImage::render(square, 60, 60, 4.0f);
    // The dark stroke is centred on the outline, so a width of 4 takes 2 pixels off each side: 20
    // - 2 - 2 = 16.
    QCOMPARE(runLength(thin, 20, 20, true), 16);
    QCOMPARE(runLength(thin, 20, 20, false), 16);
    // A 10 x 10 hole in a white area grows to 14 x 14.
    const QVector<QPolygonF> holed{rect(0, 0, 60, 60), rect(25, 25, 10, 10, true)};
    const QImage grown = TevkLayerImage::render(holed, 60, 60, 4.0f);
    int black = 0;
    // The count keeps to columns 5 to 54 because the stroke also darkens the outer rim of the
    // white area, which would otherwise be added to the hole.
    for (int x = 5; x < 55; ++x)
        black += qGray(grown.pixel(x, 30)) == 0;
    QCOMPARE(black, 14);
    // Width 0 is still a visible one-pixel line.
    QCOMPARE(runLength(TevkLayerImage::render(square, 60, 60, 0.0f), 20, 20, true), 19);
}

void TestImageJob::holesAndUnions()
{
    // The inner outline turns the other way, so the windings cancel: 1 - 1 = 0, which is dark. In
    // the next case both turn alike and add up to 2, which is not zero and stays lit; an even-odd
    // fill would make a hole there as well.
    const QImage hole = TevkLayerImage::render({rect(0, 0, 40, 40), rect(10, 10, 20, 20, true)}, 40, 40);
    QCOMPARE(qGray(hole.pixel(20, 20)), 0);
    const QImage same = TevkLayerImage::render({rect(0, 0, 40, 40), rect(10, 10, 20, 20)}, 40, 40);
    QCOMPARE(qGray(same.pixel(20, 20)), 255);
    // A layer without outlines still gives a picture of the full size, all black.
    const QImage empty = TevkLayerImage::render({}, 40, 40);
    QCOMPARE(runLength(empty, 0, 0, true), 40);
    QCOMPARE(qGray(empty.pixel(0, 0)), 0);
}

void TestImageJob::fillMatchesPainter_data()
{
    QTest::addColumn<QVector<QPolygonF>>("outlines");
    // Unlike `rect`, this does not repeat the first point, so these rows also check that the
    // renderer closes an open outline by itself.
    auto poly = [](std::initializer_list<QPointF> points) {
        QPolygonF p;
        for (const QPointF& q : points)
            p << q;
        return p;
    };
    // Corners a third of a pixel off the grid, so that no pixel centre lies on an edge (where
    // either answer would do).
    QTest::newRow("triangle") << QVector<QPolygonF>{poly({{10.3, 5.3}, {90.7, 20.3}, {40.3, 70.7}})};
    QTest::newRow("hole turned the other way")
        << QVector<QPolygonF>{poly({{5.3, 5.3}, {95.3, 5.3}, {95.3, 75.3}, {5.3, 75.3}}),
                              poly({{30.7, 30.7}, {30.7, 50.7}, {60.7, 50.7}, {60.7, 30.7}})};
    QTest::newRow("overlapping, same turn")
        << QVector<QPolygonF>{poly({{5.3, 5.3}, {60.3, 5.3}, {60.3, 60.3}, {5.3, 60.3}}),
                              poly({{40.7, 40.7}, {95.7, 40.7}, {95.7, 75.7}, {40.7, 75.7}})};
    // The middle of the five-pointed star is wound twice. The non-zero rule lights it and even-odd
    // would leave it dark, so this row tells the two rules apart.
    QTest::newRow("star crossing itself")
        << QVector<QPolygonF>{poly({{50.3, 2.3}, {70.3, 75.3}, {8.3, 28.3}, {92.3, 28.3}, {30.3, 75.3}})};
    QTest::newRow("open outline, half off screen")
        << QVector<QPolygonF>{poly({{-20.3, 10.3}, {60.3, -15.7}, {130.7, 50.3}, {40.3, 95.3}})};
}

void TestImageJob::fillMatchesPainter()
{
    QFETCH(QVector<QPolygonF>, outlines);
    const QImage ours = TevkLayerImage::render(outlines, 100, 80);
    QImage painted(100, 80, QImage::Format_Grayscale8);
    painted.fill(0);
    QPainterPath path;
    // A `QPainterPath` fills even-odd unless told otherwise, which would darken overlaps and the
    // middle of the star.
    path.setFillRule(Qt::WindingFill);
    for (const QPolygonF& polygon : outlines)
        path.addPolygon(polygon);
    QPainter painter(&painted);
    // Without antialiasing every painted pixel is 0 or 255 and can be compared directly. The pen
    // is off because an outline would widen the shape.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawPath(path);
    painter.end();
    // Distance of a pixel centre to the nearest outline edge.
    auto edgeDistance = [&outlines](double px, double py) {
        double best = std::numeric_limits<double>::max();
        for (const QPolygonF& polygon : outlines) {
            for (int i = 0; i < polygon.size(); ++i) {
                const QPointF a = polygon[i];
                // The modulo joins the last point back to the first, as the fill does with an open
                // outline.
                const QPointF b = polygon[(i + 1) % polygon.size()];
                const QPointF d = b - a;
                const double length2 = QPointF::dotProduct(d, d);
                // The position along the edge of the point nearest the pixel centre, held to 0..1
                // so that it stays on the edge. For an edge from (0, 0) to (10, 0) and the point
                // (13, 4), 1.3 becomes 1 and the distance is 5, to the end point. An edge of zero
                // length uses its first point and avoids dividing by zero.
                const double t =
                    length2 > 0 ? std::clamp(QPointF::dotProduct(QPointF(px, py) - a, d) / length2, 0.0, 1.0) : 0.0;
                const QPointF q = a + t * d - QPointF(px, py);
                best = std::min(best, std::hypot(q.x(), q.y()));
            }
        }
        return best;
    };
    // Inside and outside agree with QPainter's aliased fill; on the edge itself both round, each
    // in its own way, so a pixel whose centre is within a pixel of an edge may differ.
    int lit = 0;
    int differing = 0;
    for (int y = 0; y < 80; ++y) {
        for (int x = 0; x < 100; ++x) {
            const uchar value = ours.constScanLine(y)[x];
            QVERIFY(value == 0 || value == 255);
            lit += value == 255;
            if (value != painted.constScanLine(y)[x]) {
                ++differing;
                // The half is added because the fill is decided at the pixel's centre, not at its
                // corner.
                QVERIFY2(edgeDistance(x + 0.5, y + 0.5) < 1.0, qPrintable(QString("pixel %1, %2").arg(x).arg(y)));
            }
        }
    }
    // Two blank pictures would agree perfectly, so a fair number of lit pixels is asked for first.
    QVERIFY(lit > 500);
    // Even where differences are allowed, along the edges, they must stay under a tenth of the lit
    // pixels.
    QVERIFY2(differing * 10 < lit, qPrintable(QString::number(differing)));
}

void TestImageJob::fillSurvivesBadPoints()
{
    // Points from a broken mesh: not numbers, infinities and coordinates far beyond any int.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    QPolygonF broken;
    // What this outline itself lights is left open: below, its pixels need only be 0 or 255. It
    // comes before the good square so that its points would have a chance to spoil what is drawn
    // after them.
    broken << QPointF(10, 10) << QPointF(nan, 20) << QPointF(50, inf) << QPointF(1e300, -1e300) << QPointF(-1e12, 40);
    QPolygonF square;
    square << QPointF(20.3, 20.3) << QPointF(30.3, 20.3) << QPointF(30.3, 30.3) << QPointF(20.3, 30.3);
    const QImage image = TevkLayerImage::render({broken, square}, 64, 48);
    QCOMPARE(image.size(), QSize(64, 48));
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            QVERIFY(image.constScanLine(y)[x] == 0 || image.constScanLine(y)[x] == 255);
    // The good square is there in full.
    QCOMPARE(int(image.constScanLine(25)[25]), 255);
    // The corner pixel's centre, 20.5, lies inside the edge at 20.3, so it is lit. At the far
    // corner 30.5 lies beyond 30.3, so pixel (30, 30) is dark.
    QCOMPARE(int(image.constScanLine(20)[20]), 255);
    QCOMPARE(int(image.constScanLine(30)[30]), 0);
}

void TestImageJob::pngRoundTrip()
{
    // A width of 50 is not a multiple of 4, so `QImage` pads each row to 52 bytes. Padding that
    // slipped into the file would shift the picture.
    const QImage img = TevkLayerImage::render({rect(3, 4, 30, 20), rect(10, 10, 5, 5, true)}, 50, 33);
    const QByteArray png = TevkLayerImage::encodePng(img);
    QImage back;
    QVERIFY(back.loadFromData(png, "PNG"));
    QCOMPARE(back.convertToFormat(QImage::Format_Grayscale8), img);
    QImage other;
    QVERIFY(other.loadFromData(TevkLayerImage::encodePngLibdeflate(img, 12), "PNG"));
    QCOMPARE(other.convertToFormat(QImage::Format_Grayscale8), img);
    // Taken from the image as loaded, before any conversion: the file itself must hold 8 bits a
    // pixel.
    QCOMPARE(back.depth(), 8);
}

namespace {
// The rows of a PNG as zlib's own inflate gives them back (filter byte first), checksum checked;
// empty when the file is not one 8-bit grey image of the given size.
QByteArray inflatedRows(const QByteArray& png, int width, int height)
{
    // The length is given because the signature is compared as 8 raw bytes, not as text.
    if (!png.startsWith(QByteArray("\x89PNG\r\n\x1a\n", 8)))
        return {};
    QByteArray idat;
    // A PNG chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC. The data thus
    // starts 8 bytes in, and a chunk takes 12 bytes more than its length says. The CRC is stepped
    // over here; the checksum compared is the one inside the zlib stream.
    for (int at = 8; at + 12 <= png.size();) {
        const quint32 length = qFromBigEndian<quint32>(reinterpret_cast<const uchar*>(png.constData() + at));
        const QByteArray type = png.mid(at + 4, 4);
        // In the header chunk the width is at 8, the height at 12, the bit depth at 16 and the
        // colour type at 17, where 0 means grey without alpha.
        if (type == "IHDR" &&
            (qFromBigEndian<quint32>(reinterpret_cast<const uchar*>(png.constData() + at + 8)) != quint32(width) ||
             qFromBigEndian<quint32>(reinterpret_cast<const uchar*>(png.constData() + at + 12)) != quint32(height) ||
             png[at + 16] != 8 || png[at + 17] != 0))
            return {};
        // A PNG may split one zlib stream over several IDAT chunks, so the parts are joined before
        // inflating.
        if (type == "IDAT")
            idat += png.mid(at + 8, int(length));
        at += 12 + int(length);
    }
    // One byte more than the width per row, for the filter byte. A stream that holds more than
    // this makes `uncompress` fail, and one that holds less is caught by comparing `size`
    // afterwards.
    QByteArray rows(int((width + 1) * height), '\x7f');
    uLongf size = uLongf(rows.size());
    if (uncompress(reinterpret_cast<Bytef*>(rows.data()), &size, reinterpret_cast<const Bytef*>(idat.constData()),
                   uLong(idat.size())) != Z_OK ||
        size != uLongf(rows.size()))
        return {};
    return rows;
}

// What the encoders are expected to pack: filter type 0 before every row, then exactly `width`
// bytes, without the padding `QImage` keeps at the row ends. An encoder that chose another filter
// would fail the comparison even if its picture were right.
QByteArray unfilteredRows(const QImage& image)
{
    QByteArray rows;
    for (int y = 0; y < image.height(); ++y) {
        rows.append('\0');
        rows.append(reinterpret_cast<const char*>(image.constScanLine(y)), image.width());
    }
    return rows;
}

// Two lit rows, then a run of `gap` blank rows, for each gap; blank below the last.
QImage bandedLayer(int width, const QVector<int>& gaps)
{
    // The 1 is a blank row at the top, before the first band. Gaps of 7 and 8 rows give 1 + 9 + 10
    // = 20 rows.
    int height = 1;
    for (int gap : gaps)
        height += 2 + gap;
    QImage image(width, height, QImage::Format_Grayscale8);
    image.fill(0);
    int y = 1;
    for (int gap : gaps) {
        for (int x = 0; x < width; x += 3)
            image.scanLine(y)[x] = 255;
        // Only the last pixel of the second row is lit, so the zero bytes of the gap begin exactly
        // at a row boundary. The next band starts with a lit pixel, so they end just after that
        // row's filter byte. This keeps the length of each run exact.
        image.scanLine(y + 1)[width - 1] = 255;
        y += 2 + gap;
    }
    return image;
}
} // namespace

void TestImageJob::pngFormsDecodeToTheLayer_data()
{
    QTest::addColumn<QImage>("layer");
    QImage blank(97, 61, QImage::Format_Grayscale8);
    blank.fill(0);
    QImage full(97, 61, QImage::Format_Grayscale8);
    full.fill(255);
    // The lit corners leave the picture without a blank row at the top or bottom, and the point
    // between them splits the rest into blank runs of 29 and 88 rows.
    QImage single(101, 120, QImage::Format_Grayscale8);
    single.fill(0);
    for (const QPoint& p : {QPoint(0, 0), QPoint(100, 0), QPoint(50, 30), QPoint(0, 119), QPoint(100, 119)})
        single.setPixel(p, 255);
    // Each row is just two bytes, the filter byte and one pixel.
    QImage narrow(1, 50, QImage::Format_Grayscale8);
    narrow.fill(0);
    narrow.setPixel(0, 20, 255);
    QTest::newRow("blank") << blank;
    QTest::newRow("full") << full;
    QTest::newRow("single pixels") << single;
    QTest::newRow("one pixel wide") << narrow;
    // Blank runs of every length around the shortest one packed as a run of its own (8 rows).
    QTest::newRow("bands") << bandedLayer(257, {1, 7, 8, 9, 67, 100});
    QTest::newRow("bands, odd width") << bandedLayer(1001, {7, 8, 9, 68, 69});
    // Rows of 5 bytes: runs of 155, 52, 207 and 104 rows leave 0, 1, 2 and 3 bytes after the
    // first literal and the 258-byte copies (literals, or a short copy), 8 rows fit in one copy.
    QTest::newRow("every tail of a zero run") << bandedLayer(4, {155, 52, 207, 104, 8});
    // The last rectangle runs down to 2100 on a picture 1200 high, so it is cut at the lower edge
    // and leaves no blank rows below.
    QTest::newRow("plate") << TevkLayerImage::render(
        {rect(100, 700, 900, 300), rect(400, 800, 100, 100, true), rect(1500, 200, 300, 1900)}, 1920, 1200);
}

void TestImageJob::pngFormsDecodeToTheLayer()
{
    QFETCH(QImage, layer);
    using S = TevkLayerImage::ZlibStrategy;
    using B = TevkLayerImage::BlankRows;
    const QByteArray expected = unfilteredRows(layer);
    // The layer is checked by two readers: zlib alone, for the exact bytes of the rows, and Qt's
    // PNG reader, for a file that opens as the same picture.
    const QByteArray job = TevkLayerImage::encodePng(layer);
    QCOMPARE(inflatedRows(job, layer.width(), layer.height()), expected);
    QImage back;
    QVERIFY(back.loadFromData(job, "PNG"));
    // No conversion comes first, unlike in `pngRoundTrip`, so the file must load as 8-bit grey
    // directly.
    QCOMPARE(back.format(), QImage::Format_Grayscale8);
    QCOMPARE(back, layer);
    // All nine pairings must inflate to the same bytes. Strategy and blank-row handling may change
    // the size of a file but not its content.
    for (S strategy : {S::Default, S::Filtered, S::Rle}) {
        for (B blankRows : {B::Searched, B::AsRleStrategy, B::AsRunBlocks}) {
            const QByteArray png = TevkLayerImage::encodePngZlib(layer, 9, strategy, blankRows);
            QVERIFY2(inflatedRows(png, layer.width(), layer.height()) == expected,
                     qPrintable(QStringLiteral("strategy %1, blank rows %2").arg(int(strategy)).arg(int(blankRows))));
        }
    }
}

void TestImageJob::runBlocksKeepTheSearchedSize()
{
    // A layer like a sliced plate: parts in a band of rows, blank above and below.
    const QImage layer = TevkLayerImage::render(
        {rect(100, 700, 900, 300), rect(400, 800, 100, 100, true), rect(1300, 650, 400, 420), rect(2500, 900, 700, 60)},
        3840, 2400);
    using B = TevkLayerImage::BlankRows;
    // The yardstick: the same level and strategy with the blank rows searched like any others.
    const int searched =
        TevkLayerImage::encodePngZlib(layer, 9, TevkLayerImage::ZlibStrategy::Default, B::Searched).size();
    const int blocks = TevkLayerImage::encodePng(layer).size();
    QVERIFY(searched > 0 && blocks > 0);
    // At most 3 percent larger, in whole numbers: against 10000 bytes, up to 10300 pass.
    QVERIFY2(blocks <= searched * 103 / 100, qPrintable(QStringLiteral("%1 against %2").arg(blocks).arg(searched)));
}

void TestImageJob::threadsByLayerCount_data()
{
    QTest::addColumn<int>("layers");
    QTest::addColumn<int>("workers");
    QTest::newRow("none") << 0 << 1;
    // Ten and eleven lie on either side of the switch from one thread to five.
    QTest::newRow("ten") << 10 << 1;
    QTest::newRow("eleven") << 11 << 5;
}

void TestImageJob::threadsByLayerCount()
{
    QFETCH(int, layers);
    QFETCH(int, workers);
    const QString dir = m_dir.filePath(QString("threads%1").arg(layers));
    QVERIFY(QDir().mkpath(dir));
    const JobResult r = runJob(dir, layers);
    QVERIFY(r.ok);
    QCOMPARE(r.workers, workers);
    QStringList names = zipNames(r.jobPath);
    // The three extra entries are task.xml, lcd.gcode and preview.png, which `runJob` has written
    // by default. A job of no layers still holds them.
    QCOMPARE(names.size(), layers + 3);
}

void TestImageJob::packageOfTwelveLayers()
{
    const QString dir = m_dir.filePath("twelve");
    QVERIFY(QDir().mkpath(dir));
    const JobResult r = runJob(dir, 12);
    QVERIFY(r.ok);
    // The description and the commands come first, then the pictures in text order, which puts
    // "10.png" before "2.png".
    QCOMPARE(zipNames(r.jobPath),
             QStringList({"task.xml", "lcd.gcode", "1.png", "10.png", "11.png", "12.png", "2.png", "3.png", "4.png",
                          "5.png", "6.png", "7.png", "8.png", "9.png", "preview.png"}));
    QProcess unzip;
    unzip.start("unzip", {"-v", r.jobPath});
    unzip.waitForFinished();
    const QString listing = QString::fromLatin1(unzip.readAllStandardOutput());
    // All 15 entries, the 12 layers and the three others, must be deflated and not merely stored.
    QCOMPARE(listing.count(" Defl:N "), 15);
    QProcess test;
    // `unzip -t` unpacks every entry and checks its CRC; exit code 0 means no entry failed.
    test.start("unzip", {"-tq", r.jobPath});
    test.waitForFinished();
    QCOMPARE(test.exitCode(), 0);
    // Hidden entries are listed too, so a working folder or part file left under a dotted name
    // would show up.
    QCOMPARE(QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"job.kcode"});
}

void TestImageJob::failingImageFailsTheJob()
{
    const QString dir = m_dir.filePath("failing");
    QVERIFY(QDir().mkpath(dir));
    // Making and removing a file under the job's name shows that the folder can be written, so the
    // failure below comes from the blocked picture.
    QFile old(dir + "/job.kcode");
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.close();
    QVERIFY(QFile::remove(dir + "/job.kcode"));
    // Twelve layers are above the ten drawn by a single thread, so the failure happens on one of
    // several workers and has to find its way back through `waitForImages`.
    const JobResult r = runJob(dir, 12, -1, 4);
    QVERIFY(!r.ok);
    QVERIFY(!QFile::exists(r.jobPath));
    QVERIFY(!QFile::exists(r.jobPath + ".part"));
    // The exporter is gone: so is its folder.
    QCOMPARE(QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

void TestImageJob::unwritableJobFolderFailsTheJob()
{
    // A job folder that is a file cannot hold anything, whoever runs the test.
    const QString blocker = m_dir.filePath("blocker");
    QFile f(blocker);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    const JobResult r = runJob(blocker, 3);
    QVERIFY(!r.ok);
    QVERIFY(r.folder.isEmpty());

    // The folder exists but the job name is taken by a folder: the archive cannot be made.
    const QString dir = m_dir.filePath("taken");
    // The inner folder keeps "job.kcode.part" from being empty, so a plain removal of an empty
    // folder cannot clear the way for the archive.
    QVERIFY(QDir().mkpath(dir + "/job.kcode.part/x"));
    const JobResult taken = runJob(dir, 3);
    QVERIFY(!taken.ok);
    QVERIFY(!QFileInfo(taken.jobPath).isFile());
}

void TestImageJob::previewNotRequestedIsLeftOut()
{
    const QString dir = m_dir.filePath("nopreview");
    QVERIFY(QDir().mkpath(dir));
    const JobResult r = runJob(dir, 2, 1, -1, 0);
    QVERIFY(r.ok);
    QCOMPARE(zipNames(r.jobPath), QStringList({"task.xml", "lcd.gcode", "1.png", "2.png", "2_f.png"}));
    // Asked for but never written: packaging waits a bounded time, then goes on without it.
    QElapsedTimer timer;
    timer.start();
    // This runs in the same folder as the job before, so it also has to replace an existing job
    // file.
    const JobResult late = runJob(dir, 2, -1, -1, 2);
    QVERIFY(late.ok);
    // Only the lower bound is checked, since the time covers the whole run and not just the 300 ms
    // wait.
    QVERIFY(timer.elapsed() >= 300);
    QCOMPARE(zipNames(late.jobPath), QStringList({"task.xml", "lcd.gcode", "1.png", "2.png"}));
}

void TestImageJob::latePreviewLeavesNoFolder_data()
{
    QTest::addColumn<bool>("packaged");
    QTest::newRow("packer done waiting, removes its folder") << true;
    QTest::newRow("job abandoned, its exporter gone") << false;
}

void TestImageJob::latePreviewLeavesNoFolder()
{
    // The view's writer knows only the path: a picture that comes while the exporter removes its
    // folder must neither keep the folder nor make it anew. The writer here writes without pause
    // so that some write falls on every step of the removal.
    QFETCH(bool, packaged);
    const QString dir = m_dir.filePath(packaged ? "late-packaged" : "late-abandoned");
    QVERIFY(QDir().mkpath(dir));
    QImage shot(8, 8, QImage::Format_RGB32);
    shot.fill(Qt::gray);
    for (int round = 0; round < 40; ++round) {
        // Held by pointer so that the abandoned case can destroy the exporter while the writer is
        // still running.
        auto exporter = std::make_unique<TevkExportSlice>();
        const QString folder = exporter->prepareExport(dir + "/job.kcode");
        QVERIFY(!folder.isEmpty());
        exporter->setPreviewWaitMs(0);
        const QString request = exporter->previewRequestPath();
        for (const char* part : {"/task.xml", "/lcd.gcode"}) {
            QFile f(folder + part);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("x");
        }
        // Both are shared with the writer thread, hence atomic.
        std::atomic_bool stop{false};
        std::atomic_int written{0};
        std::thread writer([&] {
            while (!stop) {
                if (TevkExportSlice::writePreview(shot, request) == TevkExportSlice::PreviewWrite::Written)
                    ++written;
            }
        });
        QElapsedTimer started;
        started.start();
        // Removal starts only after one picture has landed, so the writer is known to be running
        // by then. The limit of 5 s keeps a writer that never succeeds from hanging the test.
        while (written == 0 && started.elapsed() < 5000)
            std::this_thread::yield();
        QVERIFY(written > 0);
        if (packaged)
            QVERIFY(exporter->packageSlice(dir + "/job.kcode", folder + "/task.xml", folder + "/lcd.gcode", folder));
        else
            exporter.reset();
        stop = true;
        writer.join();
        // Looked at only after the writer has been joined, so no write can still be under way that
        // would bring the folder back later.
        QVERIFY2(!QFileInfo::exists(folder), qPrintable(QString("round %1: %2 left behind").arg(round).arg(folder)));
        // From now on the picture has no job to go to.
        QCOMPARE(TevkExportSlice::writePreview(shot, request), TevkExportSlice::PreviewWrite::Dropped);
        QVERIFY(!QFileInfo::exists(folder));
    }
    // Only folders are listed, because the packaged case rightly leaves its job file here.
    QCOMPARE(QDir(dir).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

void TestImageJob::goldenImageJob()
{
    // A fixed key, so that the enciphered lines are the same run after run.
    QFile priv(golden("test_key.pem"));
    QFile pub(golden("test_key_pub.pem"));
    QVERIFY(priv.open(QIODevice::ReadOnly) && pub.open(QIODevice::ReadOnly));
    // The key paths reach the export through the stored settings, so they are written out with
    // `sync` before the job runs.
    QSettings settings("TEVK", "Tevk Desktop");
    settings.setValue("JobCipher/privateKeyFile", priv.fileName());
    settings.setValue("JobCipher/publicKeyFile", pub.fileName());
    settings.sync();

    const QString dir = m_dir.filePath("golden");
    QVERIFY(QDir().mkpath(dir));
    const JobResult r = runJob(dir, 3, 1);
    // Removed before the result is checked: a failed check leaves the function at once and would
    // leave these keys set for the tests that follow.
    settings.remove("JobCipher");
    QVERIFY(r.ok);
    const QString out = m_dir.filePath("golden-out");
    QProcess unzip;
    unzip.start("unzip", {"-q", r.jobPath, "-d", out});
    unzip.waitForFinished();
    QCOMPARE(unzip.exitCode(), 0);

    QFile task(out + "/task.xml");
    QVERIFY(task.open(QIODevice::ReadOnly));
    QByteArray taskText = task.readAll();
    // The job path lies in a temporary folder that differs from run to run, so a fixed word takes
    // its place before comparing or storing.
    taskText.replace(r.jobPath.toUtf8(), "JOB");
    const QStringList names{"lcd.gcode", "1.png", "2.png", "2_f.png", "3.png"};
    // With the variable set, the fixtures are rewritten from this run and then compared with it as
    // usual, so such a run shows only that the files were stored, not that the output is right.
    const bool regenerate = qEnvironmentVariableIsSet("TEVK_REGENERATE_GOLDEN");
    if (regenerate) {
        QFile t(golden("task.xml"));
        QVERIFY(t.open(QIODevice::WriteOnly));
        t.write(taskText);
        t.close();
        for (const QString& name : names) {
            // `QFile::copy` does not overwrite, so the old fixture has to go first.
            QFile::remove(golden(name));
            QVERIFY(QFile::copy(out + "/" + name, golden(name)));
        }
    }
    QFile t(golden("task.xml"));
    QVERIFY(t.open(QIODevice::ReadOnly));
    QCOMPARE(taskText, t.readAll());
    for (const QString& name : names) {
        QFile a(out + "/" + name);
        QFile b(golden(name));
        QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        if (name.endsWith(".png")) {
            // Pixels, not bytes: another zlib may pack the same picture differently.
            const QImage got = QImage::fromData(a.readAll(), "PNG");
            QCOMPARE(got.format(), QImage::Format_Grayscale8);
            QVERIFY2(got == QImage::fromData(b.readAll(), "PNG"), qPrintable(name));
        } else {
            QVERIFY2(a.readAll() == b.readAll(), qPrintable(name));
        }
    }
}

void TestImageJob::wholeJobFromPlateOutlines()
{
    const QString dir = m_dir.filePath("whole");
    QVERIFY(QDir().mkpath(dir));
    TevkJobOutput::Job job;
    job.jobPath = dir + "/plate.kcode";
    job.printerType = "TORVU C";
    job.property = TevkPrinterProperty(3840, 2400, 200, 50.0f);
    job.layers.resize(2);
    for (int i = 0; i < 2; ++i) {
        job.layers[i].z = 0.05f * i;
        job.layers[i].thickness = 0.05f;
        job.layers[i].exposure = 2.5f;
        job.layers[i].offsetX = 1.0f;
        job.layers[i].offsetY = 1.0f;
        job.outlinesMm << QVector<QPolygonF>{rect(-5, -5, 10, 10)};
    }
    job.startHeightMm = 0.025;
    QStringList previews;
    QString error;
    // The callback notes the path offered for a preview but writes nothing there, so the archive
    // below has no preview.png.
    QVERIFY2(TevkJobOutput::writeImageJob(job, &error, [&](const QString& p) { previews << p; }), qPrintable(error));
    QCOMPARE(previews.size(), 1);
    QCOMPARE(zipNames(job.jobPath), QStringList({"task.xml", "lcd.gcode", "1.png", "2.png"}));
    QProcess unzip;
    unzip.start("unzip", {"-p", job.jobPath, "2.png"});
    unzip.waitForFinished();
    const QImage layer = QImage::fromData(unzip.readAllStandardOutput(), "PNG");
    QCOMPARE(layer.size(), QSize(3840, 2400));
    QCOMPARE(qGray(layer.pixel(1920, 1200)), 255);
    // Column 1819 is the last one left of the square and 1820 the first inside it; row 1100 is its
    // top row.
    QCOMPARE(qGray(layer.pixel(1819, 1200)), 0);
    QCOMPARE(qGray(layer.pixel(1820, 1100)), 255);

    // Two layer records now face a single set of outlines. The export must refuse the mismatch and
    // leave no job file.
    job.outlinesMm.removeLast();
    job.jobPath = dir + "/short.kcode";
    QVERIFY(!TevkJobOutput::writeImageJob(job, &error));
    QVERIFY(!QFile::exists(job.jobPath));
}

void TestImageJob::progressFollowsEveryStep()
{
    // A report per layer picture (whichever thread drew it), per packed entry and per removed
    // file, rising through the steps in their order, so that a long export keeps the bar moving.
    using Step = TevkJobOutput::Step;
    const QString dir = m_dir.filePath("progress");
    QVERIFY(QDir().mkpath(dir));
    const int layers = 30; // five image threads
    const TevkJobOutput::Job job = smallJob(dir + "/job.kcode", layers);
    // The list has no lock of its own, so the test counts on reports being made one at a time,
    // even those that stem from the image threads.
    QVector<StepReport> reports;
    QString error;
    QVERIFY2(TevkJobOutput::writeImageJob(job, &error, {},
                                          [&reports](Step step, float fraction) {
                                              reports << StepReport{step, fraction};
                                          }),
             qPrintable(error));

    QMap<Step, int> perStep;
    for (int i = 0; i < reports.size(); ++i) {
        ++perStep[reports[i].step];
        if (i == 0)
            continue;
        // Comparing the steps as integers relies on the enum listing them in the order they run.
        QVERIFY2(int(reports[i].step) >= int(reports[i - 1].step),
                 qPrintable(QString("report %1 goes back a step").arg(i)));
        // The fraction covers the whole export and does not start again with each step, so it may
        // never fall, not even across a change of step.
        QVERIFY2(
            reports[i].fraction >= reports[i - 1].fraction,
            qPrintable(QString("report %1: %2 after %3").arg(i).arg(reports[i].fraction).arg(reports[i - 1].fraction)));
    }
    QVERIFY(!reports.isEmpty());
    QCOMPARE(reports.first().fraction, 0.0f);
    QCOMPARE(reports.last().step, Step::Finishing);
    QCOMPARE(reports.last().fraction, 1.0f);
    // task.xml, lcd.gcode and one picture per layer are packed, then removed.
    QVERIFY2(perStep.value(Step::Images) >= layers, qPrintable(QString::number(perStep.value(Step::Images))));
    QVERIFY(perStep.value(Step::Description) >= 1);
    QVERIFY2(perStep.value(Step::Packing) >= layers + 2, qPrintable(QString::number(perStep.value(Step::Packing))));
    QVERIFY2(perStep.value(Step::Finishing) >= layers + 2, qPrintable(QString::number(perStep.value(Step::Finishing))));
    // The pictures take the largest share of the bar: they take the most time.
    float imagesEnd = 0.0f;
    // Reports only rise, as checked above, so the last one of the image step holds the share the
    // pictures reach.
    for (const StepReport& r : qAsConst(reports)) {
        if (r.step == Step::Images)
            imagesEnd = r.fraction;
    }
    QVERIFY2(imagesEnd >= 0.5f, qPrintable(QString::number(imagesEnd)));
}

void TestImageJob::cancelAtEachStep_data()
{
    // The step travels as an int because a test column needs a type known to Qt's meta-type
    // system, which an int already is.
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("written");
    QTest::newRow("layer images") << int(TevkJobOutput::Step::Images) << false;
    QTest::newRow("job description") << int(TevkJobOutput::Step::Description) << false;
    QTest::newRow("packing") << int(TevkJobOutput::Step::Packing) << false;
    // The job is in place: it stays, and the export ends as written.
    QTest::newRow("finishing") << int(TevkJobOutput::Step::Finishing) << true;
}

void TestImageJob::cancelAtEachStep()
{
    QFETCH(int, step);
    QFETCH(bool, written);
    const QString dir = m_dir.filePath(QString("cancel%1").arg(step));
    QVERIFY(QDir().mkpath(dir));
    // Forty layers for five threads leave plenty undrawn when the first one is reported, so a
    // cancel that came to nothing would show in the count.
    const TevkJobOutput::Job job = smallJob(dir + "/job.kcode", 40);
    std::atomic_bool canceled{false};
    std::atomic_int imagesAfterCancel{0};
    QString error;
    const bool ok = TevkJobOutput::writeImageJob(
        job, &error, {},
        [&](TevkJobOutput::Step at, float fraction) {
            // The count comes before the flag is set, so the report that triggers the cancel is
            // not counted itself.
            if (canceled && at == TevkJobOutput::Step::Images)
                ++imagesAfterCancel;
            // Among the pictures: once the first is drawn, while the threads are at work.
            if (int(at) == step && (at != TevkJobOutput::Step::Images || fraction > 0.0f))
                canceled = true;
        },
        nullptr, [&canceled] { return canceled.load(); });
    // Without this a step that was never reported would go unnoticed, as nothing would have been
    // cancelled.
    QVERIFY(canceled);
    QCOMPARE(ok, written);
    // Nothing half made is left: no job, no part file, no working folder.
    const QStringList left = QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    // After a cancel during finishing the working folder must be gone too, although the job itself
    // stays.
    QCOMPARE(left, written ? QStringList{"job.kcode"} : QStringList{});
    if (step == int(TevkJobOutput::Step::Images)) {
        // The threads leave their remaining layers: only the one each of the other four was
        // drawing is still written.
        QVERIFY2(imagesAfterCancel <= 4, qPrintable(QString::number(imagesAfterCancel)));
    }
}

// The class with `Q_OBJECT` is defined in this source file, so the code moc generates for it is
// included below, after the definition it needs.
TEVK_TEST_MAIN(TestImageJob)
#include "tst_image_job.moc"
