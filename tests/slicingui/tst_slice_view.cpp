// The slice viewer on the 2D page (as the library opens it): picture-job layers read from the
// package and nothing written beside it, damaged packages and vector files, the two vector
// layouts in the general and the detail picture, the read-out and the dialog's own handling.
#include "TevkImageViewer.h"
#include "TevkKcodeLayerReader.h"
#include "TevkSliceOutlineDecoder.h"
#include "TevkSliceView.h"
#include "helper_slice_jobs.h"
#include "helper_slicingui.h"

#include "TevkLogCapture.h"
#include "TevkTestEnv.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include <zlib.h>

#include <cmath>

using namespace SliceJobs;

namespace {
// A package whose "3_f.png" comes before "3.png", with every file a job package holds; layer n's
// picture is grey 10 n, the flicker picture white. No layer 4.
QString writePictureJob(const QString& folder)
{
    // Returns an empty string when the package cannot be written, so a caller can test for success
    // before it opens a viewer.
    const QString path = folder + QStringLiteral("/part.kcode");
    const bool ok = writePackage(path, {{QStringLiteral("preview.png"), png(greyPicture(8, 8, 200))},
                                        {QStringLiteral("1.png"), png(greyPicture(16, 10, 10))},
                                        {QStringLiteral("2.png"), png(greyPicture(16, 10, 20))},
                                        {QStringLiteral("2_f.png"), png(greyPicture(16, 10, 255))},
                                        {QStringLiteral("3_f.png"), png(greyPicture(16, 10, 255))},
                                        {QStringLiteral("3.png"), png(greyPicture(16, 10, 30))},
                                        {QStringLiteral("task.xml"), QByteArray("<task/>")},
                                        {QStringLiteral("lcd.gcode"), QByteArray(";gcode\n")}});
    return ok ? path : QString();
}

// Hidden files count too, and the names are sorted, so two listings of one folder can be compared
// directly to show that nothing was added or removed.
QStringList listing(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// The result is -1 when the viewer holds no picture. That value lies outside 0 to 255, so an empty
// page cannot pass for a black layer.
int centreGrey(const TevkSliceView& view)
{
    const QImage image = view.imageViewer()->image();
    return image.isNull() ? -1 : qGray(image.pixel(image.width() / 2, image.height() / 2));
}

// Plate millimetres (from the centre) to pixels of a picture `k` times the printer's grid.
QPoint pixelAt(double xMm, double yMm, double pixelUm, double widthMm, double depthMm, int k)
{
    // f is pixels per millimetre. With 75 um pixels on a 192 x 120 mm plate and k = 1 it is 13.33,
    // so the point (-17.5, -17.5) becomes (78.5 * 13.33, 42.5 * 13.33), cut to pixel (1046, 566).
    const double f = 1000.0 / pixelUm * k;
    return QPoint(int((xMm + widthMm / 2) * f), int((yMm + depthMm / 2) * f));
}

// Layers are made on the viewer's maker thread: a step is over once the viewer shows it.
bool shown(const TevkSliceView& view)
{
    // The wait keeps the event loop running, so work handed over from the other thread can arrive.
    // It gives up after 10 seconds and returns false, which callers check with QVERIFY.
    return QTest::qWaitFor([&] { return !view.isDrawing(); }, 10000);
}

// Goes through the slider as a user would. QSlider emits nothing when the value stays the same and
// clamps values outside its range, so a test that wants a layer read again must step to another
// layer first or call showLayerImage() itself.
bool setLayer(TevkSliceView& view, int layer)
{
    view.slider()->setValue(layer);
    return shown(view);
}

// A viewer that is set up, visible and finished with its first layer once the constructor returns.
// Opening already reads layer 1, so whatever must catch message boxes or log lines from that has
// to exist before this object.
struct Viewer
{
    Viewer(const QString& file, const QString& type, const TevkSliceView::LayerList& layers)
    {
        view.resize(1024, 720);
        view.setSliceFileName(file);
        view.setPrinterType(type);
        view.setLayerInfo(layers);
        view.show();
        shown(view); // a test that reads the first layer finds it there
    }
    TevkSliceView view{nullptr};
};

// Patches a PNG's size in its header and the header's checksum: the reader sees the size, the
// pixels would never match it.
QByteArray claimSize(QByteArray png, quint32 width, quint32 height)
{
    // In a PNG the signature takes 8 bytes, then the header chunk's length 4 and its type 4, so
    // the width starts at byte 16 and the height at 20, both with the highest byte first: 30000 is
    // 0x7530 and becomes 00 00 75 30.
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = char((width >> (24 - 8 * i)) & 0xFF);
        png[20 + i] = char((height >> (24 - 8 * i)) & 0xFF);
    }
    // The checksum covers the chunk's type and its 13 data bytes, 17 bytes from offset 12, and is
    // stored right behind them at 29. If it stayed as it was, a reader could reject the header for
    // the checksum and never get to judge the size.
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(png.constData() + 12), 17);
    for (int i = 0; i < 4; ++i)
        png[29 + i] = char((crc >> (24 - 8 * i)) & 0xFF);
    return png;
}
} // namespace

// Qt Test runs each private slot as a test of its own and calls a slot ending in _data first to
// get the rows for its namesake. Every test works in its own temporary directory, so none depends
// on files another one left.
class TestSliceView : public QObject
{
    Q_OBJECT
private slots:
    void pictureLayerIsItsOwnEntryAndNothingIsWritten();
    void missingPictureLayerShowsEmptyWithParameters();
    void damagedPackages_data();
    void damagedPackages();
    void oversizedPicturesAreRefusedBeforeDecoding();
    void readerKeepsItsCacheWithinBudget();
    void vectorGeneralAndDetail_data();
    void vectorGeneralAndDetail();
    void lastVectorBlockEndsBeforeTheSummary();
    void vectorOddLayerRecords();
    void vectorPictureIsOneFillOfItsOutlines();
    void missingVectorFileWarnsOncePerViewer();
    void layersOutsideTheListAreIgnored();
    void emptyLayerList();
    void readOut_data();
    void readOut();
    void readOutFollowsTheHandle();
    void libraryOpensTheTwoDPageOnly();
    void keysAndDragging();
    void deleteDirectoryRemovesOnlyTheFolder();
};

// Matching an entry by the start of its name would take "3_f.png", which stands first in the
// package, and show white instead of grey 30. Going back to layer 3 later checks that reading
// layer 2 in between does not change the answer.
void TestSliceView::pictureLayerIsItsOwnEntryAndNothingIsWritten()
{
    QTemporaryDir dir;
    const QString job = writePictureJob(dir.path());
    QVERIFY(!job.isEmpty());
    const QStringList before = listing(dir.path());
    SlicingUiTestHelper::MessageLog boxes;
    {
        // The inner scope destroys the viewer before the folder is listed again, so files that its
        // destructor might leave or remove are noticed as well.
        Viewer v(job, QStringLiteral("TORVU C"), pictureLayers(3));
        QCOMPARE(centreGrey(v.view), 10);
        QVERIFY(setLayer(v.view, 3));
        QCOMPARE(centreGrey(v.view), 30);
        QVERIFY(setLayer(v.view, 2));
        QCOMPARE(centreGrey(v.view), 20);
        QVERIFY(setLayer(v.view, 3));
        QCOMPARE(centreGrey(v.view), 30);
        // The close button: the dialog ends and removes nothing of the user's.
        v.view.findChild<QPushButton*>(QStringLiteral("m_pBtnAboutusClose"))->click();
        QVERIFY(!v.view.isVisible());
    }
    QCOMPARE(listing(dir.path()), before);
    QVERIFY(boxes.messages().isEmpty());
}

// The list names four layers but the package has no "4.png". Unlike damage, this is no error: the
// page is empty without a message, and the read-out still shows the layer's values, here 0.1 as
// "0.100mm".
void TestSliceView::missingPictureLayerShowsEmptyWithParameters()
{
    QTemporaryDir dir;
    const QString job = writePictureJob(dir.path());
    auto layers = pictureLayers(4);
    (*layers)[3].thickness = 0.1f;
    Viewer v(job, QStringLiteral("TORVU C"), layers);
    QVERIFY(setLayer(v.view, 4));
    QVERIFY(v.view.imageViewer()->image().isNull());
    QVERIFY(v.view.imageViewer()->message().isEmpty());
    QVERIFY(v.view.layerInfoLabel()->text().contains(QStringLiteral("0.100mm")));
}

// Each row names the damage, the layer that must fail and a layer that must still open. With a
// damaged second entry, layer 1 stays readable; with half a package or none, no layer does.
void TestSliceView::damagedPackages_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<int>("layer");
    QTest::addColumn<int>("goodLayer"); // still shown afterwards, 0 for none
    QTest::newRow("truncated package") << "truncate" << 1 << 0;
    QTest::newRow("corrupt entry") << "corrupt" << 2 << 1;
    QTest::newRow("entry that is no picture") << "text" << 2 << 1;
    QTest::newRow("no archive at all") << "missing" << 1 << 0;
}

void TestSliceView::damagedPackages()
{
    QFETCH(QString, damage);
    QFETCH(int, layer);
    QFETCH(int, goodLayer);
    QTemporaryDir dir;
    const QString job = dir.path() + QStringLiteral("/part.kcode");
    // Stored pictures of many values: easy to find and damage in place.
    QImage noisy(64, 64, QImage::Format_Grayscale8);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            noisy.setPixel(x, y, qRgb((x * 7 + y * 13) % 256, 0, 0));
    const QByteArray picture2 = damage == QLatin1String("text") ? QByteArray("not a picture") : png(noisy);
    QVERIFY(writePackage(
        job, {{QStringLiteral("1.png"), png(greyPicture(16, 10, 10))}, {QStringLiteral("2.png"), picture2}}));
    QFile file(job);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // The directory of a ZIP archive stands at its end, so cutting the file in half takes it away
    // and no entry can be found, not even an undamaged first one.
    if (damage == QLatin1String("truncate")) {
        bytes.truncate(bytes.size() / 2);
    } else if (damage == QLatin1String("corrupt")) {
        // The second entry's data starts after its local header; spoil bytes in its middle.
        const int at = bytes.indexOf("2.png") + 5 + 40;
        // The first "2.png" in the file is the name in the entry's local header. Skipping its 5
        // characters and 40 more bytes lands in the picture data. XOR with a value other than zero
        // changes each of the 16 bytes while the file keeps its length, so the archive's offsets
        // still hold.
        for (int i = 0; i < 16; ++i)
            bytes[at + i] = char(bytes[at + i] ^ 0x5A);
    } else if (damage == QLatin1String("missing")) {
        bytes.clear();
        file.remove();
    }
    // The damaged bytes replace the whole content. In the "text" row they equal what was read, as
    // there the damage is already in the entry itself.
    if (damage != QLatin1String("missing")) {
        file.resize(0);
        file.write(bytes);
    }
    // Closing flushes the bytes to disk. The viewer opens the file by its name and would otherwise
    // find it incomplete.
    file.close();
    const QStringList before = listing(dir.path());

    SlicingUiTestHelper::MessageLog boxes;
    // Created before the viewer because a damaged layer 1 is already reported while the viewer
    // opens.
    TevkLogCapture log;
    Viewer v(job, QStringLiteral("TORVU C"), pictureLayers(2));
    QVERIFY(setLayer(v.view, layer));
    v.view.showLayerImage(layer); // twice: still one log line
    QVERIFY(shown(v.view));
    QVERIFY(v.view.imageViewer()->image().isNull());
    QVERIFY2(!v.view.imageViewer()->message().isEmpty(), "an empty page says why");
    QVERIFY(boxes.messages().isEmpty());
    // The layer was requested at least twice, by the slider or the opening and by the direct call,
    // yet a failure may be logged only once.
    QCOMPARE(log.lines(QtCriticalMsg).size(), 1);
    if (goodLayer) {
        // A readable layer after a failed one must bring its picture back and clear the message.
        QVERIFY(setLayer(v.view, goodLayer));
        QCOMPARE(centreGrey(v.view), 10);
        QVERIFY(v.view.imageViewer()->message().isEmpty());
    }
    QCOMPARE(listing(dir.path()), before);
}

// Two statuses tell the two checks apart. 30000 x 30000 would be 900 million pixels and is refused
// from the header alone as TooLarge. 2 x 2 passes that check and fails only in decoding, because
// the data holds a single pixel, which gives BadEntry.
void TestSliceView::oversizedPicturesAreRefusedBeforeDecoding()
{
    QTemporaryDir dir;
    const QString job = dir.path() + QStringLiteral("/big.kcode");
    QVERIFY(writePackage(job, {{QStringLiteral("1.png"), claimSize(png(greyPicture(1, 1, 0)), 30000, 30000)},
                               {QStringLiteral("2.png"), claimSize(png(greyPicture(1, 1, 0)), 2, 2)}}));
    TevkKcodeLayerReader reader;
    QVERIFY(reader.open(job));
    QCOMPARE(reader.layerEntryCount(), 2);
    TevkKcodeLayerReader::Status status = TevkKcodeLayerReader::Ok;
    QVERIFY(reader.readLayer(1, &status).isNull());
    QCOMPARE(status, TevkKcodeLayerReader::TooLarge);
    // A size within the bounds is decoded, and these pixels do not match it.
    QVERIFY(reader.readLayer(2, &status).isNull());
    QCOMPARE(status, TevkKcodeLayerReader::BadEntry);
}

void TestSliceView::readerKeepsItsCacheWithinBudget()
{
    QTemporaryDir dir;
    const QString job = dir.path() + QStringLiteral("/many.kcode");
    QVector<Entry> entries;
    for (int i = 1; i <= 12; ++i)
        entries.append({QStringLiteral("%1.png").arg(i), png(greyPicture(100, 100, i))});
    QVERIFY(writePackage(job, entries));
    TevkKcodeLayerReader reader;
    QVERIFY(reader.open(job));
    // Room for three pictures of 100 x 100 at one byte a pixel, 30000 bytes, while twelve are
    // read. Earlier ones therefore have to be dropped, and the second round checks that they come
    // back with the right grey instead of another layer's picture.
    reader.setCacheLimitBytes(3 * 100 * 100);
    for (int round = 0; round < 2; ++round)
        for (int i = 1; i <= 12; ++i) {
            const QImage image = reader.readLayer(i);
            QCOMPARE(qGray(image.pixel(50, 50)), i);
            QVERIFY(reader.cachedBytes() <= 3 * 100 * 100);
        }
}

// detailFactor is the multiple of the printer's grid expected for the detail picture. It normally
// equals the file's scale and is lower where that picture would be too large.
void TestSliceView::vectorGeneralAndDetail_data()
{
    QTest::addColumn<int>("series");
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("scale");
    QTest::addColumn<QSize>("resolution");
    QTest::addColumn<double>("pixelUm");
    QTest::addColumn<int>("detailFactor");
    QTest::newRow("first series, scale 4") << 1 << "TORVU" << 4 << QSize(2560, 1600) << 75.0 << 4;
    QTest::newRow("first series, scale 1") << 1 << "TORVU" << 1 << QSize(2560, 1600) << 75.0 << 1;
    QTest::newRow("second series, scale 2") << 2 << "TORVU 2" << 2 << QSize(3840, 2400) << 50.0 << 2;
    QTest::newRow("scale 0 counts as 1") << 2 << "TORVU 2" << 0 << QSize(3840, 2400) << 50.0 << 1;
    // 15360 x 9600 would be 147 million pixels: three times the grid is the finest that fits.
    QTest::newRow("second series, scale 4 above the bound") << 2 << "TORVU 2" << 4 << QSize(3840, 2400) << 50.0 << 3;
    // Five times the grid is 12800 x 8000, 102 million pixels, and still fits; six times is 15360
    // x 9600 again and does not.
    QTest::newRow("first series, scale 6 above the bound") << 1 << "TORVU" << 6 << QSize(2560, 1600) << 75.0 << 5;
}

void TestSliceView::vectorGeneralAndDetail()
{
    QFETCH(int, series);
    QFETCH(QString, type);
    QFETCH(int, scale);
    QFETCH(QSize, resolution);
    QFETCH(double, pixelUm);
    QFETCH(int, detailFactor);
    QTemporaryDir dir;
    const QString job = dir.path() + QStringLiteral("/part.kstl");
    // A 10 mm ring around a 4 mm hole (the inner square turns the other way), off centre.
    QPolygonF hole = square(8, 3, 4);
    std::reverse(hole.begin(), hole.end());
    // The first layer holds the ring and the second a small square elsewhere, so a mix-up of the
    // two layers' blocks shows in the sampled points.
    const LayerList layers = writeVectorJob(job, series, resolution.width(), resolution.height(), float(pixelUm),
                                            {{square(5, 0, 10), hole}, {square(-20, -20, 5)}}, scale);
    QVERIFY(layers && layers->size() == 2);
    // Both series give the same plate: 2560 * 75 / 1000 and 3840 * 50 / 1000 are 192 mm, 1600 * 75
    // / 1000 and 2400 * 50 / 1000 are 120 mm. The sample points thus hold for every row of the
    // table.
    const QSizeF plate(resolution.width() * pixelUm / 1000, resolution.height() * pixelUm / 1000);
    const QStringList before = listing(dir.path());
    SlicingUiTestHelper::MessageLog boxes;
    Viewer v(job, type, layers);
    // With a factor above 1, the first pass checks the picture the viewer opened with and the
    // second switches to the detail picture. The same plate points are sampled in both; only their
    // pixels move by k, for example from a 2560 x 1600 picture to one of 10240 x 6400.
    for (int k : {1, detailFactor}) {
        if (k != 1 || detailFactor == 1)
            v.view.changeDetailOrGeneral(k != 1);
        QVERIFY(shown(v.view));
        const QImage image = v.view.imageViewer()->image();
        QCOMPARE(image.size(), resolution * k);
        const auto grey = [&](double x, double y) {
            return qGray(image.pixel(pixelAt(x, y, pixelUm, plate.width(), plate.height(), k)));
        };
        // The ring's square runs from x 5 to 15 and y 0 to 10, its hole from x 8 to 12 and y 3 to
        // 7. (6, 1) lies between the two edges and (10, 5) in the middle of the hole.
        QCOMPARE(grey(6, 1), 255);       // the ring
        QCOMPARE(grey(10, 5), 0);        // the hole
        QCOMPARE(grey(0, 0), 0);         // outside, at the plate centre
        QCOMPARE(grey(-17.5, -17.5), 0); // layer 2's square is not in layer 1
        // Row 0 is the plate's edge at the smallest y: the ring lies in the lower half of the rows.
        QVERIFY(pixelAt(6, 1, pixelUm, plate.width(), plate.height(), k).y() > image.height() / 2);
    }
    // Back in the general picture, a change of layer must keep that choice: layer 2 comes in the
    // plain resolution, and the point that was black in layer 1 is now white.
    v.view.changeDetailOrGeneral(false);
    QVERIFY(shown(v.view));
    QVERIFY(setLayer(v.view, 2));
    QCOMPARE(v.view.imageViewer()->image().size(), resolution);
    QCOMPARE(
        qGray(v.view.imageViewer()->image().pixel(pixelAt(-17.5, -17.5, pixelUm, plate.width(), plate.height(), 1))),
        255);
    QVERIFY(boxes.messages().isEmpty());
    QCOMPARE(listing(dir.path()), before);
}

void TestSliceView::lastVectorBlockEndsBeforeTheSummary()
{
    // A last layer whose polygon the file never closes, and a summary whose first word is the
    // layer end tag: read up to the file's end, the triangle would be closed and drawn.
    QTemporaryDir dir;
    const QString job = dir.path() + QStringLiteral("/open.kstl");
    QByteArray bytes = QByteArray::fromHex("0AFF00FA"
                                           "1BFF0001020304050607"
                                           "FFFF");
    // Writes a 16-bit number with the high byte first: 900 is 0x0384 and becomes 03 84.
    const auto word = [](int v) { return QByteArray(1, char(v >> 8)) + QByteArray(1, char(v & 0xFF)); };
    for (const QPoint& p : {QPoint(100, 100), QPoint(900, 100), QPoint(900, 900)})
        bytes += word(p.x()) + word(p.y());
    // Two bytes and 16 zero bytes make up the 18-byte summary at the file's end, the same length
    // that vectorPictureIsOneFillOfItsOutlines() leaves off when it reads a layer.
    bytes += QByteArray::fromHex("FEFF") + QByteArray(16, '\0');
    QFile file(job);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    const LayerList layers = pictureLayers(1);
    (*layers)[0].fileOffset = 0;
    (*layers)[0].sliceScale = 1;
    Viewer v(job, QStringLiteral("TORVU"), layers);
    const QImage image = v.view.imageViewer()->image();
    QCOMPARE(image.size(), QSize(2560, 1600));
    // (800, 200) lies inside the triangle (100, 100), (900, 100), (900, 900). It would be white if
    // the summary's first word had been taken as the end of the polygon.
    QCOMPARE(qGray(image.pixel(800, 200)), 0);
}

// A layer's block runs from its own offset to that of the next layer, so the pair of offsets
// decides the case: 1000000 and 1 or 40 and 20 cannot be read, 40 and 40 is an empty block.
void TestSliceView::vectorOddLayerRecords()
{
    QTemporaryDir dir;
    const QString job = dir.path() + QStringLiteral("/part.kstl");
    LayerList layers = writeVectorJob(job, 1, 2560, 1600, 75.0f, {{square(0, 0, 10)}, {square(0, 0, 10)}}, 1);
    QVERIFY(layers && layers->size() == 2);
    // An offset past the file, and offsets that go backwards: the layer is reported as
    // unreadable (once in the log), never read before the layer or past the file, and never
    // drawn as an empty layer that would pass for one without outline.
    TevkLogCapture log;
    (*layers)[1].fileOffset = 1;
    (*layers)[0].fileOffset = 1000000;
    Viewer v(job, QStringLiteral("TORVU"), layers);
    QVERIFY(v.view.imageViewer()->image().isNull());
    QCOMPARE(v.view.imageViewer()->message(), QStringLiteral("Layer 1 of this slice file cannot be read."));
    (*layers)[0].fileOffset = 40;
    (*layers)[1].fileOffset = 20;
    // The viewer works on the same list, so the new offsets reach it without another
    // setLayerInfo(). The slider already stands at 1, and only the step to layer 2 and back makes
    // layer 1 be read again.
    QVERIFY(setLayer(v.view, 2));
    QVERIFY(setLayer(v.view, 1));
    QVERIFY(v.view.imageViewer()->image().isNull());
    QCOMPARE(v.view.imageViewer()->message(), QStringLiteral("Layer 1 of this slice file cannot be read."));
    QCOMPARE(log.lines(QtCriticalMsg).size(), 1);

    // Two equal offsets are a layer without outline: black, and no message.
    (*layers)[1].fileOffset = 40;
    QVERIFY(setLayer(v.view, 2));
    QVERIFY(setLayer(v.view, 1));
    // An empty layer still has a picture of the full grid, all black. An unreadable one has no
    // picture at all, and this difference is what users can see.
    QCOMPARE(v.view.imageViewer()->image().size(), QSize(2560, 1600));
    QCOMPARE(centreGrey(v.view), 0);
    QVERIFY(v.view.imageViewer()->message().isEmpty());
}

void TestSliceView::vectorPictureIsOneFillOfItsOutlines()
{
    // The 2D picture is filled band by band; it must be the picture of one fill of the layer:
    // slanted and round outlines across the bands' edges, holes, crossing and overlapping parts.
    QTemporaryDir dir;
    const QString job = dir.path() + QStringLiteral("/parts.kstl");
    QVector<QPolygonF> layer;
    // Twelve ellipses of 90 points, 4 degrees apart, climb across the plate from (-70, -35) to
    // (65.3, 27.7) mm. Each has a square hole that turns the other way and sits slightly off its
    // centre.
    for (int i = 0; i < 12; ++i) {
        QPolygonF disc;
        const QPointF centre(-70 + i * 12.3, -35 + i * 5.7);
        for (int k = 0; k < 90; ++k)
            disc << centre + QPointF(5 * std::cos(k * M_PI / 45), 4.1 * std::sin(k * M_PI / 45));
        layer << disc;
        QPolygonF hole = square(centre.x() - 1.3, centre.y() - 0.9, 2.2);
        std::reverse(hole.begin(), hole.end());
        layer << hole;
    }
    // The two squares overlap from x -5 to 10 and y 20 + 10 to 50. With the winding rule the
    // shared part stays filled; an even-odd fill would leave it black. The second square also
    // reaches y 60, the plate's edge.
    layer << square(-20, 20, 30) << square(-5, 30, 30)
          << QPolygonF({QPointF(40, -50), QPointF(80, -10), QPointF(35, 40), QPointF(60, -45)});
    const LayerList layers = writeVectorJob(job, 1, 2560, 1600, 75.0f, {layer}, 1);
    QVERIFY(layers && layers->size() == 1);
    Viewer v(job, QStringLiteral("TORVU"), layers);
    const QImage picture = v.view.imageViewer()->image();
    QCOMPARE(picture.size(), QSize(2560, 1600));

    QFile file(job);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.seek(layers->first().fileOffset));
    // After the seek, pos() is the start of the layer, so this reads from there up to the 18-byte
    // summary. The file holds a single layer, hence no next offset limits the block.
    QPainterPath path = TevkSliceOutlineDecoder::parsePainterPath(file.read(file.size() - 18 - file.pos()), 1);
    // The winding rule keeps overlaps filled, while an outline turning the other way cancels the
    // one around it and leaves a hole.
    path.setFillRule(Qt::WindingFill);
    QImage whole(picture.size(), QImage::Format_Grayscale8);
    whole.fill(0);
    QPainter painter(&whole);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawPath(path);
    painter.end();
    int lit = 0, differ = 0;
    for (int y = 0; y < whole.height(); ++y)
        for (int x = 0; x < whole.width(); ++x) {
            // Reading the bytes by x relies on one byte a pixel in both pictures. A difference of
            // one grey level is accepted, as smoothed edges may be rounded differently in bands;
            // more than that counts as a wrong pixel.
            const int a = whole.constScanLine(y)[x], b = picture.constScanLine(y)[x];
            lit += a > 0 ? 1 : 0;
            differ += qAbs(a - b) > 1 ? 1 : 0;
        }
    // Guards against two black pictures passing as equal. The two squares alone cover 900 + 900 -
    // 300 = 1500 square mm, at about 178 pixels each some 267000 pixels, well above the limit.
    QVERIFY2(lit > 100000, qPrintable(QString::number(lit)));
    QCOMPARE(differ, 0);
}

// The opening already fails on layer 1 and shows the box; layers 2 and 3 must add neither a box
// nor a log line. The entry is compared as title and text joined by "|".
void TestSliceView::missingVectorFileWarnsOncePerViewer()
{
    QTemporaryDir dir;
    const QString job = dir.path() + QStringLiteral("/gone.kstl");
    SlicingUiTestHelper::MessageLog boxes;
    TevkLogCapture log;
    auto layers = pictureLayers(3);
    Viewer v(job, QStringLiteral("TORVU"), layers);
    QVERIFY(setLayer(v.view, 2));
    QVERIFY(setLayer(v.view, 3));
    QCOMPARE(boxes.messages(), QStringList{QStringLiteral(
                                   "Open Slice Error|Slice is not exit or it is been used by other applications.")});
    QVERIFY(v.view.imageViewer()->image().isNull());
    QVERIFY(!v.view.imageViewer()->message().isEmpty());
    QCOMPARE(log.lines(QtCriticalMsg).size(), 1);
    // The read-out keeps nothing new: no layer was read.
    QVERIFY(v.view.layerInfoLabel()->text().isEmpty());
    // A second viewer of the same job says it again, once.
    Viewer again(job, QStringLiteral("TORVU"), layers);
    // The count includes the first viewer's box. What has been reported is thus remembered by each
    // viewer and not shared among them.
    QCOMPARE(boxes.messages().size(), 2);
}

// showLayerImage() is called directly because the slider would clamp these numbers to its range. 0
// and 4 are the first values outside a list of three; picture and read-out must stay those of
// layer 2.
void TestSliceView::layersOutsideTheListAreIgnored()
{
    QTemporaryDir dir;
    const QString job = writePictureJob(dir.path());
    Viewer v(job, QStringLiteral("TORVU C"), pictureLayers(3));
    QVERIFY(setLayer(v.view, 2));
    const QString text = v.view.layerInfoLabel()->text();
    for (int n : {0, -1, 4, 1000}) {
        v.view.showLayerImage(n);
        QCOMPARE(centreGrey(v.view), 20);
        QCOMPARE(v.view.layerInfoLabel()->text(), text);
    }
}

void TestSliceView::emptyLayerList()
{
    QTemporaryDir dir;
    const QString job = writePictureJob(dir.path());
    SlicingUiTestHelper::MessageLog boxes;
    // The list exists but has no entries. The slider then keeps the range 1 to 1 although there is
    // no layer 1, so code that takes the slider's value as an index has to check the list first.
    Viewer v(job, QStringLiteral("TORVU C"), LayerList::create());
    QCOMPARE(v.view.slider()->minimum(), 1);
    QCOMPARE(v.view.slider()->maximum(), 1);
    QVERIFY(v.view.imageViewer()->image().isNull());
    QVERIFY(!v.view.imageViewer()->message().isEmpty());
    v.view.showLayerInfo(); // no read-out to show, nothing to divide by
    QVERIFY(boxes.messages().isEmpty());
}

// Only 3, 5 and 10 have a name. Any other number tested here leaves the name blank, and the line
// itself stays in the read-out.
void TestSliceView::readOut_data()
{
    QTest::addColumn<int>("speed");
    QTest::addColumn<QString>("speedName");
    QTest::newRow("3 is high") << 3 << "High";
    QTest::newRow("5 is medium") << 5 << "Medium";
    QTest::newRow("10 is low") << 10 << "Low";
    QTest::newRow("7 has no name") << 7 << "";
    QTest::newRow("0 has no name") << 0 << "";
}

void TestSliceView::readOut()
{
    QFETCH(int, speed);
    QFETCH(QString, speedName);
    QTemporaryDir dir;
    const QString job = writePictureJob(dir.path());
    auto layers = pictureLayers(2);
    // Layer numbers start at 1 and the list at 0, so this is layer 2. The values are set before
    // the viewer gets the list.
    TevkSliceLayerInfo& info = (*layers)[1];
    info.thickness = 0.025f;
    info.exposure = 7.5f;
    info.cooldown = 1.0f;
    info.liftSpeed = speed;
    info.liftHeight = 6;
    Viewer v(job, QStringLiteral("TORVU C"), layers);
    QVERIFY(setLayer(v.view, 2));
    // The text is compared to the last blank: thickness has three decimals, the two times have
    // one, the lift height none. The blank after the speed name is there even when the name is
    // empty.
    QCOMPARE(v.view.layerInfoLabel()->text(), QStringLiteral("Thickness:          0.025mm\n"
                                                             "Exposure Time:   7.5s\n"
                                                             "Cool Down Time: 1.0s\n"
                                                             "Motor Speed:       ") +
                                                  speedName + QStringLiteral(" \nRise Height:         6mm\n"));
    // The text is updated with every layer shown, but a change of value alone does not bring the
    // label up; that takes a press on the handle.
    QVERIFY(!v.view.layerInfoLabel()->isVisible());
}

void TestSliceView::readOutFollowsTheHandle()
{
    QTemporaryDir dir;
    const QString job = writePictureJob(dir.path());
    for (int count : {3, 1}) {
        Viewer v(job, QStringLiteral("TORVU C"), pictureLayers(count));
        QSlider* slider = v.view.slider();
        QLabel* label = v.view.layerInfoLabel();
        // Applies the layout now, so that the positions read below are final and not those from
        // before a pending pass.
        v.view.layout()->activate();
        // The signal is emitted directly, so the test needs no mouse position on the handle.
        emit slider->sliderPressed();
        QVERIFY(label->isVisible());
        QCOMPARE(label->size(), QSize(165, 125));
        // The label is 165 wide and starts 170 left of the slider, which leaves a gap of 5 pixels.
        QCOMPARE(label->x(), slider->x() - 170);
        // The read-out's middle at the handle's height: the top for the highest layer, the
        // middle for a one-layer job.
        const int expectedMiddle = count == 1 ? slider->y() + slider->height() / 2 : slider->y() + slider->height();
        // With three layers the viewer stands on layer 1, the lowest handle position, at the
        // slider's lower edge. With one layer the range is zero, so the height cannot come from a
        // division by it and the middle is used. One pixel is allowed for integer rounding.
        QVERIFY2(qAbs(label->geometry().center().y() - expectedMiddle) <= 1,
                 qPrintable(QStringLiteral("%1 vs %2").arg(label->geometry().center().y()).arg(expectedMiddle)));
        emit slider->sliderReleased();
        QVERIFY(!label->isVisible());
        if (count == 3) {
            // The spin box moves the slider and the hidden read-out with it, so the label is
            // already at the top for layer 3 when it is next shown.
            v.view.spinBox()->setValue(3);
            QCOMPARE(slider->value(), 3);
            QVERIFY(shown(v.view));
            QVERIFY(!label->isVisible());
            QVERIFY(qAbs(label->geometry().center().y() - slider->y()) <= 1);
        }
    }
}

void TestSliceView::libraryOpensTheTwoDPageOnly()
{
    QTemporaryDir dir;
    Viewer v(writePictureJob(dir.path()), QStringLiteral("TORVU C"), pictureLayers(3));
    QCOMPARE(v.view.currentPage(), 0);
    QVERIFY(v.view.viewButton()->isHidden());
    QVERIFY(!v.view.viewButton()->isEnabled());
    // Only these two flags are compared; the window system or Qt may add others.
    QCOMPARE(v.view.windowFlags() & (Qt::FramelessWindowHint | Qt::WindowSystemMenuHint),
             Qt::FramelessWindowHint | Qt::WindowSystemMenuHint);
    QCOMPARE(v.view.findChild<QLabel*>(QStringLiteral("m_pLabelTitle"))->text(), QStringLiteral("Slice Viewer"));
}

void TestSliceView::keysAndDragging()
{
    QTemporaryDir dir;
    Viewer v(writePictureJob(dir.path()), QStringLiteral("TORVU C"), pictureLayers(3));
    QVERIFY(QTest::qWaitForWindowExposed(&v.view));
    // Return sets the slider again from the spin box, whose own signal was held back.
    {
        const QSignalBlocker block(v.view.spinBox());
        v.view.spinBox()->setValue(3);
    }
    // Confirms that the blocked spin box did not reach the slider; otherwise the key presses below
    // would prove nothing.
    QCOMPARE(v.view.slider()->value(), 1);
    for (int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
        // Puts the slider back to 1 after the first key has moved it to 3, so the second key has
        // something to change.
        QVERIFY(setLayer(v.view, 1));
        {
            const QSignalBlocker block(v.view.spinBox());
            v.view.spinBox()->setValue(3);
        }
        QTest::keyClick(&v.view, Qt::Key(key));
        QCOMPARE(v.view.slider()->value(), 3);
    }

    const QPoint start = v.view.pos();
    // A press at y 60 is below the part of the window that can be dragged, so the move leaves the
    // window where it was. The press at y 30 further down lies within it.
    QTest::mousePress(&v.view, Qt::LeftButton, Qt::NoModifier, QPoint(300, 60));
    QTest::mouseMove(&v.view, QPoint(340, 90));
    QTest::mouseRelease(&v.view, Qt::LeftButton, Qt::NoModifier, QPoint(340, 90));
    QCOMPARE(v.view.pos(), start);
    QTest::mousePress(&v.view, Qt::LeftButton, Qt::NoModifier, QPoint(300, 30));
    // Built by hand so that the event says the left button is held down. The window must follow by
    // the way moved since the press: 340 - 300 = 40 and 50 - 30 = 20.
    QMouseEvent move(QEvent::MouseMove, QPointF(340, 50), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&v.view, &move);
    QCOMPARE(v.view.pos(), start + QPoint(40, 20));

    // Escape closes the viewer, as its close button does.
    QTest::keyClick(&v.view, Qt::Key_Escape);
    QVERIFY(!v.view.isVisible());
}

void TestSliceView::deleteDirectoryRemovesOnlyTheFolder()
{
    QTemporaryDir dir;
    const QString parent = dir.path() + QStringLiteral("/parent");
    const QString folder = parent + QStringLiteral("/job");
    // Creates the parent, the job folder and its subfolder in one go. The parent holds nothing
    // else and is empty after the deletion, which is the case where a clean-up going upwards would
    // remove too much.
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/sub")));
    for (const QString& name : {folder + "/1.png", folder + "/sub/2.png"}) {
        QFile f(name);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QVERIFY(TevkSliceView::deleteDirectory(folder));
    QVERIFY(!QFileInfo::exists(folder));
    QVERIFY2(QFileInfo::exists(parent), "the emptied parent stays");
    // An empty path must be refused, since QDir takes it as the current directory. A folder that
    // is already gone counts as success, so calling twice does no harm.
    QVERIFY(!TevkSliceView::deleteDirectory(QString()));
    QVERIFY(TevkSliceView::deleteDirectory(folder));
}

// The class with Q_OBJECT is defined in this .cpp, so moc's output has to be included below it;
// without it the meta-object code would be missing at link time.
TEVK_TEST_MAIN(TestSliceView)
#include "tst_slice_view.moc"
