// SLC contour files converted into jobs: the reader's bounds, the vector jobs of the first and
// second series, the image job and the failures that must leave no job behind.
#include "TevkParseKcode.h"
#include "TevkPrinterPropertyManager.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkRSATools.h"
#include "TevkSlc2Slice.h"
#include "TevkSlcFile.h"
#include "TevkSlcReader.h"
#include "TevkSliceConfigureModel.h"
#include "TevkSliceInfoWriter.h"
#include "TevkSliceSettingManager.h"
#include "TevkSliceSettingModel.h"
#include "TevkTestEnv.h"
#include "helper_vector_jobs.h"

#include <QImage>
#include <QPointer>
#include <QSignalSpy>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

#include <quazip.h>
#include <quazipfile.h>

namespace {

// A closed square ring centred at (cx, cy), counter-clockwise, first point repeated.
QPolygonF square(double side, double cx = 0.0, double cy = 0.0)
{
    // Half a side is taken off and added to each centre coordinate: square(10) runs from (-5, -5)
    // through (5, -5), (5, 5) and (-5, 5) back to (-5, -5). The result has five points for four
    // corners, which the byte offsets in the vector tests rely on.
    const double h = side / 2;
    return QPolygonF({{cx - h, cy - h}, {cx + h, cy - h}, {cx + h, cy + h}, {cx - h, cy + h}, {cx - h, cy - h}});
}

// Takes the ring by value and reverses the copy, so the caller's ring is untouched. The first and
// last points are equal, so the reversed ring is still closed and starts at the same corner. Its
// signed area changes sign.
QPolygonF clockwise(QPolygonF ring)
{
    std::reverse(ring.begin(), ring.end());
    return ring;
}

// Four bytes, most significant first and in two's complement, as the expected vector records need
// them: -5000 becomes FF FF EC 78.
QByteArray be32(qint32 v)
{
    QByteArray b(4, '\0');
    qToBigEndian(v, reinterpret_cast<uchar*>(b.data()));
    return b;
}

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// Any failure, whether the package does not open, the name is not in it or the entry cannot be
// read, gives an empty array. Callers therefore see it as a failed comparison, XML text not found
// or an image that does not load. The entry's file object is declared after the archive, so it is
// destroyed first.
QByteArray readZipEntry(const QString& package, const QString& name)
{
    QuaZip zip(package);
    if (!zip.open(QuaZip::mdUnzip) || !zip.setCurrentFile(name))
        return {};
    QuaZipFile f(&zip);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Keeps the order of the archive's directory, which imageJob() compares as well as the names. A
// package that does not open gives an empty list.
QStringList zipNames(const QString& package)
{
    QuaZip zip(package);
    if (!zip.open(QuaZip::mdUnzip))
        return {};
    return zip.getFileNameList();
}

// Hidden entries are listed too, so a leftover temporary folder shows up even if its name starts
// with a dot. Sorting by name lets the tests compare against a fixed list.
QStringList folderEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// What one run of convert() reported. Signals are counted, not just noted, because the failure
// tests require exactly one open or write failure and exactly one message.
struct Outcome
{
    bool ok = false;
    int openFails = 0;
    int writeFails = 0;
    int warnings = 0;
    // Values in the order of emission: a finished job ends with 100, and a failed one must not
    // contain 100 anywhere.
    QList<int> progress;
    QString error;        // the converter's errorString()
    QStringList failures; // what failed() said
};

} // namespace

// The resins are made once in initTestCase() and shared, while init() gives each test function and
// data row a folder of its own. The printer type is state of a singleton and stays set between
// tests, so a test that does not go through the helper convert() has to set it before it builds a
// converter.
class TestSlcConversion : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void readerBounds_data();
    void readerBounds();
    void headerScan_data();
    void headerScan();
    void readerMessagesNameTheCause_data();
    void readerMessagesNameTheCause();
    void noLayerWithContoursIsAFailure_data();
    void noLayerWithContoursIsAFailure();
    void vectorJobFullRecordsOnlyForLayersOneAndFour();
    void firstSeriesPointsAvoidMarkers();
    void imageJob();
    void automaticValuesFollowEachLayersArea();
    void layersAreTheUnionOfTheirContours_data();
    void layersAreTheUnionOfTheirContours();
    void thicknessFollowsSamplingTableAndResinList_data();
    void thicknessFollowsSamplingTableAndResinList();
    void badInputLeavesNothing_data();
    void badInputLeavesNothing();
    void unwritableJobFolder_data();
    void unwritableJobFolder();
    void runsOnItsOwnThreadAndDeletesItself();
    void descriptionThatCannotBeWritten();

private:
    // jobBase is a path below m_work without a suffix; the converter adds one that depends on the
    // printer, such as .kcode or .kstl. A negative resinId stands for m_resin.
    Outcome convert(const QString& printer, const QByteArray& slc, const QString& jobBase = "job", int resinId = -1,
                    QString* jobFile = nullptr);
    QTemporaryDir m_dir;
    QString m_work; // a fresh folder per test function
    int m_resin = 0;
    int m_resinCoarse = 0; // lists 0.1, 0.05 and 0.2, in that order
    int m_resinAuto = 0;   // automatic lift and cooldown after the first three layers
};

void TestSlcConversion::initTestCase()
{
    QVERIFY(m_dir.isValid());
    TevkSliceConfigureModel* model = TevkSliceSettingManager::getInstance()->getSliceConfigModel();
    // One setting object is changed and added three times. What is not assigned again carries
    // over, so the three resins share their first three layers, and the automatic values set last
    // reach just the third resin.
    ResinSetting r;
    r.name = "slc test";
    r.bindPrinter = "0";
    // The first column is the layer thickness, and the order of the rows matters: without a
    // sampling table the converter takes the first row. This resin starts with 0.05 and the coarse
    // one with 0.1, which lets the tests tell the two apart.
    r.thicknessSetting = {{"0.05", "8", "30", "1", "0"}, {"0.1", "10", "40", "1", "0"}};
    r.firstThree.type = "firstThree";
    r.firstThree.parameter.exposure = 8.0f;
    r.firstThree.parameter.cooldown = 2;
    r.firstThree.parameter.ledPower = 250;
    r.firstThree.parameter.speed = 3;
    r.firstThree.parameter.liftHeight = 5;
    r.others.type = "others";
    r.others.parameter.exposure = 3.5f;
    r.others.parameter.cooldown = 1;
    r.others.parameter.ledPower = 200;
    r.others.parameter.speed = 5;
    r.others.parameter.liftHeight = 6;
    m_resin = model->addResinSetting(r);
    r.name = "slc coarse";
    r.thicknessSetting = {{"0.1", "10", "40", "1", "0"}, {"0.05", "8", "30", "1", "0"}, {"0.2", "12", "40", "1", "0"}};
    m_resinCoarse = model->addResinSetting(r);
    r.name = "slc auto";
    r.thicknessSetting = {{"0.05", "8", "30", "1", "0"}};
    // -1 asks for the automatic value, looked up from the area of the layer. The first three
    // layers keep their fixed speed, lift and cooldown, so a test needs at least four layers to
    // see a lookup.
    r.others.parameter.speed = -1;
    r.others.parameter.liftHeight = -1;
    r.others.parameter.cooldown = -1;
    m_resinAuto = model->addResinSetting(r);
}

void TestSlcConversion::init()
{
    // Runs before each data row as well, so the row's tag is part of the folder name. The failure
    // tests list the whole folder and would trip over files left there by another row.
    m_work = m_dir.filePath(QTest::currentTestFunction() + QString("-") +
                            (QTest::currentDataTag() ? QTest::currentDataTag() : "x"));
    m_work.replace(' ', '_');
    QVERIFY(QDir().mkpath(m_work));
}

Outcome TestSlcConversion::convert(const QString& printer, const QByteArray& slc, const QString& jobBase, int resinId,
                                   QString* jobFile)
{
    // The converter is not told the printer, so the type has to be set first. It decides which
    // kind of job is made: an image job for TORVU C, a vector job for TORVU 2 and VK5.
    TevkPrinterTypeMgr::getInstance()->updatePrinterType(printer);
    const QString source = m_work + "/part.slc";
    QFile f(source);
    if (f.open(QIODevice::WriteOnly))
        f.write(slc);
    f.close();
    // The converter lives on the stack and convert() is called directly, so the work is done and
    // the signals have arrived when the call returns. The counters can therefore be captured by
    // reference and read straight away.
    TevkSlc2Slice converter(source, m_work + "/" + jobBase, "slc test", resinId < 0 ? m_resin : resinId);
    Outcome o;
    connect(&converter, &TevkSlc2Slice::fileOpenFail, [&o] { ++o.openFails; });
    connect(&converter, &TevkSlc2Slice::fileWriteFail, [&o] { ++o.writeFails; });
    connect(&converter, &TevkSlc2Slice::warning, [&o] { ++o.warnings; });
    connect(&converter, &TevkSlc2Slice::fileConvertProgress, [&o](int p) { o.progress << p; });
    connect(&converter, &TevkSlc2Slice::failed, [&o](const QString& why) { o.failures << why; });
    o.ok = converter.convert();
    o.error = converter.errorString();
    // Filled in after a failed conversion too, so a test has to check ok before it opens the path.
    if (jobFile)
        *jobFile = converter.jobFile();
    return o;
}

void TestSlcConversion::readerBounds_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("layers");

    TevkSlcFile good;
    good.layer(0.05f, {square(10)});
    good.layer(0.10f, {});
    good.layer(0.15f, {square(10), square(4)});
    good.end(0.2f);
    // Three records are written but two layers are expected: the record at 0.10 has no contours
    // and is not counted.
    QTest::newRow("good, empty record skipped") << good.bytes() << true << 2;

    // The last 20 bytes are the end record of 8 bytes and 12 bytes of vertices, that is one vertex
    // of two floats and half of the one before. The third record is thus incomplete, and the count
    // stays at the one layer read before it.
    QTest::newRow("truncated in a vertex") << good.bytes().left(good.bytes().size() - 20) << false << 1;
    // Without its 8 bytes of end record the file still holds both layers whole. They are counted,
    // yet the read fails: reaching the end of the data is no substitute for the end record.
    QTest::newRow("no end record") << good.bytes().left(good.bytes().size() - 8) << false << 2;
    QTest::newRow("header only") << QByteArray("-SLCVER 2.0\r\n\x1a") << false << 0;
    QTest::newRow("empty") << QByteArray() << false << 0;

    TevkSlcFile manyContours;
    manyContours.f32(0.05f);
    manyContours.u32(0x7FFFFFFFu); // contours the file cannot hold
    manyContours.u32(4);
    QTest::newRow("contour count beyond the file") << manyContours.bytes() << false << 0;

    TevkSlcFile manyVertices;
    manyVertices.f32(0.05f);
    manyVertices.u32(1);
    manyVertices.u32(0x10000000u); // 2 GiB of vertices in a file of 300 bytes
    manyVertices.u32(0);
    manyVertices.f32(1.0f);
    manyVertices.f32(1.0f);
    QTest::newRow("vertex count beyond the file") << manyVertices.bytes() << false << 0;

    TevkSlcFile sampling;
    // The file starts with one sampling entry of 16 bytes. Cutting it off leaves the count as the
    // last byte, and 200 entries would need 3200 more bytes.
    sampling.raw().chop(16);
    sampling.raw()[sampling.raw().size() - 1] = char(200); // 200 entries, none there
    QTest::newRow("sampling count beyond the file") << sampling.bytes() << false << 0;

    TevkSlcFile nan;
    nan.layer(std::numeric_limits<float>::quiet_NaN(), {square(10)});
    nan.end(1.0f);
    QTest::newRow("height not a number") << nan.bytes() << false << 0;
    TevkSlcFile inf;
    inf.layer(0.05f, {QPolygonF({{0, 0}, {std::numeric_limits<double>::infinity(), 0}, {0, 1}})});
    inf.end(1.0f);
    QTest::newRow("vertex not a number") << inf.bytes() << false << 0;
    TevkSlcFile far;
    // 3.0e38 is still below the largest float, about 3.4e38, so this vertex is finite and passes a
    // check for infinity or NaN. It needs a limit on the coordinates themselves.
    far.layer(0.05f, {QPolygonF({{0, 0}, {3.0e38, 0}, {0, 1}})});
    far.end(1.0f);
    QTest::newRow("vertex out of reach") << far.bytes() << false << 0;
}

void TestSlcConversion::readerBounds()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, ok);
    QFETCH(int, layers);
    // Starts at a value no row expects, so a reader that fails without setting the count does not
    // pass as one that found 0 layers.
    int count = -1;
    QString error;
    QCOMPARE(TevkSlcReader::readAll(bytes, &count, &error), ok);
    QCOMPARE(count, layers);
    QCOMPARE(error.isEmpty(), ok);
}

void TestSlcConversion::headerScan_data()
{
    QTest::addColumn<QByteArray>("header");
    // The offset just behind the header text. For the first row that is three letters plus CR, LF
    // and SUB, which makes 6.
    QTest::addColumn<qint64>("reservedAt");
    QTest::newRow("CR LF SUB") << QByteArray("abc\r\n\x1a") << qint64(6);
    // The second CR is taken as the byte after the first, so no new sequence starts at it.
    QTest::newRow("CR CR LF SUB goes on") << QByteArray("a\r\r\n\x1a") + QByteArray(2043, 'x') << qint64(2048);
    QTest::newRow("no end within 2048") << QByteArray(3000, 'x') << qint64(2048);
    // A sequence that crosses the limit is read whole.
    QTest::newRow("stops inside CR LF") << QByteArray(2047, 'x') + "\r\nq" + QByteArray(500, 'y') << qint64(2050);
}

void TestSlcConversion::headerScan()
{
    QFETCH(QByteArray, header);
    QFETCH(qint64, reservedAt);
    // The reserved block starts where the scan stopped; a count of 1 entry follows it.
    QByteArray bytes = header.left(int(reservedAt));
    // 256 reserved bytes, then the count of sampling entries in a single byte. If the scan stopped
    // one byte early or late, the count would be read from the wrong place and the position
    // checked below would differ.
    bytes += QByteArray(256, '\0');
    bytes += char(1);
    // Used just to write floats and an end record: clearing the raw bytes drops what the
    // constructor put there, so that nothing stands between the count byte and the entry. The
    // first float is the height the entry starts at, the second its thickness.
    TevkSlcFile entry({}, QByteArray());
    entry.raw().clear();
    entry.f32(0.0f);
    entry.f32(0.25f);
    entry.f32(0.0f);
    entry.f32(0.0f);
    entry.end(0.0f);
    bytes += entry.bytes();
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    TevkSlcReader reader(buffer);
    QVERIFY2(reader.readHeader(), qPrintable(reader.errorString()));
    // The entry takes four floats, 16 bytes. For the first row the reader must stand at 6 + 256 +
    // 1 + 16 = 279, where the first layer record would begin.
    QCOMPARE(reader.position(), reservedAt + 256 + 1 + 16);
    QCOMPARE(reader.samplingTable().value(0.0f), 0.25f);
    TevkSlcReader::Layer layer;
    // The end record follows directly, so the reader must report the end at once. Misaligned
    // reading would take other bytes for a height and a contour count.
    QCOMPARE(reader.next(&layer), TevkSlcReader::Status::End);
}

void TestSlcConversion::readerMessagesNameTheCause_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("cause");
    QTest::addColumn<bool>("noHeader"); // the message names the missing header
    // Long enough to fill the 2048 bytes of the header scan, the 256 reserved bytes and the count
    // byte, 2305 in total. The reader therefore gets past the header and fails at a count, unlike
    // the short text, which ends during the scan.
    QByteArray stl = "solid part\n";
    while (stl.size() < 3000)
        stl += "  facet normal 0 0 1\n    outer loop\n      vertex 0 0 0\n      vertex 1 0 0\n      vertex 0 1 0\n"
               "    endloop\n  endfacet\n";
    // The counts read from text are absurd; the message says why.
    QTest::newRow("text that is no SLC") << stl << "the file does not hold" << true;
    QTest::newRow("short text") << QByteArray("no header here") << "the file ends before CR LF SUB" << true;
    QTest::newRow("empty") << QByteArray() << "the file is empty" << false;
    TevkSlcFile cut;
    cut.layer(0.05f, {square(10)});
    cut.end(0.1f);
    // Fails for the same cause as the text file above but has a proper header, so the message must
    // not blame the header. The two rows together show that the hint depends on the header and not
    // on the cause.
    QTest::newRow("truncated SLC") << cut.bytes().left(cut.bytes().size() - 20) << "the file does not hold" << false;
}

void TestSlcConversion::readerMessagesNameTheCause()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, cause);
    QFETCH(bool, noHeader);
    QString error;
    QVERIFY(!TevkSlcReader::readAll(bytes, nullptr, &error));
    QVERIFY2(error.contains(cause), qPrintable(error));
    // Compared for equality, not just required: the hint has to be absent where noHeader is false.
    QVERIFY2(error.contains("no SLC header") == noHeader, qPrintable(error));

    // The conversion passes the reader's words on.
    const Outcome o = convert("TORVU 2", bytes);
    QVERIFY(!o.ok);
    QCOMPARE(o.openFails, 1);
    QCOMPARE(o.error, error);
    // The whole list is compared, so failed() has to be emitted once, with the same words
    // errorString() returns.
    QCOMPARE(o.failures, QStringList{error});
}

void TestSlcConversion::noLayerWithContoursIsAFailure_data()
{
    QTest::addColumn<QString>("printer");
    QTest::addColumn<QByteArray>("bytes");
    // Both files are well formed and end with an end record, so there is no damage to report. The
    // conversion still has to fail, since a job without layers would have nothing to print.
    TevkSlcFile endOnly;
    endOnly.end(0.0f);
    TevkSlcFile emptyRecords;
    emptyRecords.layer(0.05f, {});
    emptyRecords.layer(0.10f, {});
    emptyRecords.end(0.15f);
    for (const QString printer : {"TORVU C", "TORVU 2", "VK5"}) {
        QTest::newRow(qPrintable(printer + ", end after the sampling table")) << printer << endOnly.bytes();
        QTest::newRow(qPrintable(printer + ", records without contours")) << printer << emptyRecords.bytes();
    }
}

void TestSlcConversion::noLayerWithContoursIsAFailure()
{
    QFETCH(QString, printer);
    QFETCH(QByteArray, bytes);
    const Outcome o = convert(printer, bytes);
    QVERIFY(!o.ok);
    // Counted as a fault of the source, not of the job's folder: the open failure is signalled and
    // the write failure is not.
    QCOMPARE(o.openFails, 1);
    QCOMPARE(o.writeFails, 0);
    QVERIFY(!o.progress.contains(100));
    QVERIFY2(o.error.contains("no layer with contours"), qPrintable(o.error));
    QCOMPARE(o.failures, QStringList{o.error});
    // Neither a job nor the image job's temporary folder is left.
    QCOMPARE(folderEntries(m_work), QStringList({"part.slc"}));
}

void TestSlcConversion::vectorJobFullRecordsOnlyForLayersOneAndFour()
{
    // Five layers of a 10 mm square, an empty record first: the first drawn record is layer 1.
    TevkSlcFile slc;
    slc.layer(0.0f, {});
    for (int i = 0; i < 5; ++i)
        slc.layer(0.05f * float(i + 1), {square(10)});
    slc.end(0.3f);
    QString job;
    const Outcome o = convert("TORVU 2", slc.bytes(), "job", -1, &job);
    QVERIFY(o.ok);

    // A marker, then x and y of each point in whole micrometres: 5 mm is written as 5000, or 00 00
    // 13 88. The five points of square() include the repeated first corner, and the record holds
    // it too.
    QByteArray polygon = hex("EF FF FF FF");
    for (const QPointF& p : square(10))
        polygon += be32(qint32(std::floor(p.x() * 1000))) + be32(qint32(std::floor(p.y() * 1000)));
    const QByteArray end = hex("EE FF FF FF");
    // firstThree: LED 250, 8 s, 2 s, 0.05 mm, speed 3, lift 5 mm, no pause, scale 4, no flicker.
    const QByteArray layer1 = hex("0A FF FF FF 00 00 00 FA 1B FF FF FF 50 14 00 32 03 32 00 04 00 00 00 00");
    // others: LED 200, 3.5 s, 1 s, 0.05 mm, speed 5, lift 6 mm.
    const QByteArray layer4 = hex("0A FF FF FF 00 00 00 C8 1B FF FF FF 23 0A 00 32 05 3C 00 04 00 00 00 00");
    // Stands in place of a full record where a layer's values equal those of the layer before.
    // Layers 2 and 3 repeat layer 1, layer 4 is the first to use the other settings, and layer 5
    // repeats layer 4.
    const QByteArray repeat = hex("1A FF FF FF");
    // In the full records above, times and lift are in tenths and the thickness is in micrometres.
    // So 8 s is 80 or 50 hex, 3.5 s is 35 or 23 hex, a lift of 6 mm is 60 or 3C hex, and 0.05 mm
    // is 50 or 00 32.
    QByteArray expected = hex("0B FF FF FF 00 00 00 14");
    expected += layer1 + polygon + end;
    expected += repeat + polygon + end;
    expected += repeat + polygon + end;
    expected += layer4 + polygon + end;
    expected += repeat + polygon + end;
    QFile f(job);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QCOMPARE(bytes.left(expected.size()).toHex(' '), expected.toHex(' '));
    // Summary: 5 layers, |volume| = 5 × 100 mm² × 0.05 mm = 25 mm³.
    const QByteArray summary = bytes.mid(expected.size());
    // Three records of 8 bytes, each a marker of 4 bytes and a big-endian integer: print time,
    // volume and number of layers. The exact size also shows that nothing stands between the last
    // layer and the summary.
    QCOMPARE(summary.size(), 24);
    QCOMPARE(summary.mid(8, 8).toHex(' '), hex("2B FF FF FF 00 00 00 19").toHex(' '));
    QCOMPARE(summary.mid(16).toHex(' '), hex("2C FF FF FF 00 00 00 05").toHex(' '));
    // Print time: 3 × (8 + 2) + 2 × (3.5 + 1) s plus the table's movement times, never less.
    QVERIFY(qFromBigEndian<qint32>(summary.constData() + 4) >= 39);
}

void TestSlcConversion::firstSeriesPointsAvoidMarkers()
{
    // VK5: a point whose scaled screen y is exactly 6911 must be written as 6912 (not 1A FF). The
    // screen is 2560 pixels high, 10240 units at the slice scale of 4: the point lies on it.
    const TevkPrinterProperty p = TevkPrinterPropertyManager::getInstance()->getPrinterProperty("VK5");
    const double pitchMm = p.pixelSize() / 1000.0;
    const double halfHeight = double(float(p.resolutionY() * p.pixelSize() * 0.001) * 0.5f);
    // Works the wanted coordinate back into the file's millimetres: 6911 units are 1727.75 pixels,
    // multiplied by the pixel pitch, and half the screen height is taken off because the contours
    // are centred on the screen.
    const double y = 6911.0 / 4.0 * pitchMm - halfHeight;
    TevkSlcFile slc;
    slc.layer(0.05f, {QPolygonF({{0.0, y}, {1.0, y}, {1.0, y + 1.0}, {0.0, y + 1.0}, {0.0, y}})});
    slc.end(0.1f);
    QString job;
    QVERIFY(convert("VK5", slc.bytes(), "job", -1, &job).ok);
    QFile f(job);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // Full record of the first series: 0A FF, 16-bit LED, 1B FF and 10 parameter bytes; then one
    // polygon of four corners and the first again, two of them at that y, from whichever corner
    // the layer's union starts.
    const int at = 4 + 12;
    QCOMPARE(bytes.mid(at, 2).toHex(' '), hex("FF FF").toHex(' '));
    // Five points of two 16-bit words each take 20 bytes after the polygon's marker; the closing
    // marker must follow at once.
    QCOMPARE(bytes.mid(at + 2 + 5 * 4, 2).toHex(' '), hex("FE FF").toHex(' '));
    int moved = 0;
    for (int corner = 0; corner < 4; ++corner) {
        // The second word of a point is its y. The first four points are the four different
        // corners wherever the ring starts, so exactly two of them lie at the moved y. 6911 is 1A
        // FF in hex and 6912 is 1B 00.
        const QByteArray word = bytes.mid(at + 2 + 4 * corner + 2, 2);
        QVERIFY(word != hex("1A FF"));
        moved += word == hex("1B 00");
    }
    QCOMPARE(moved, 2);
}

void TestSlcConversion::imageJob()
{
    TevkSlcFile slc;
    slc.layer(0.05f, {square(10)});
    slc.layer(0.10f, {square(10), square(4)});
    slc.end(0.15f);
    QString job;
    const Outcome o = convert("TORVU C", slc.bytes(), "job", -1, &job);
    QVERIFY(o.ok);
    QCOMPARE(job, m_work + "/job.kcode");
    QVERIFY(o.progress.contains(92));
    QCOMPARE(o.progress.last(), 100);
    // Only the source and the job: the temporary folder is gone.
    QCOMPARE(folderEntries(m_work), QStringList({"job.kcode", "part.slc"}));
    // No preview, no flicker image.
    QCOMPARE(zipNames(job), QStringList({"task.xml", "lcd.gcode", "1.png", "2.png"}));

    const QString task = QString::fromUtf8(readZipEntry(job, "task.xml"));
    for (const char* expected :
         {"<Device type=\"TORVU C\"", "led_power=\"300\"", "exposure=\"8000\"", "exposure_bottom=\"8000\"",
          "cooldown=\"2000\"", "height=\"5.000\"", "speed_bottom=\"3.000\"", "thickness=\"0.050\"",
          "bottom_layers=\"3\"", "<layers>2</layers>", "<height>0.100</height>", "<previewImage>preview.png"})
        QVERIFY2(task.contains(QLatin1String(expected)), expected);
    QVERIFY(!task.contains("<Segment"));

    // Every layer exposes at 300 and shows its own image, in order.
    const TevkRSATools cipher(TevkRSATools::KeyUse::Read);
    // The lines of the G-code are encrypted one by one, so each is decrypted by itself, and the
    // empty piece behind a line break is skipped.
    QStringList commands;
    for (const QByteArray& line : readZipEntry(job, "lcd.gcode").split('\n'))
        if (!line.isEmpty())
            commands << cipher.decrypt(QString::fromLatin1(line));
    // Four commands open the job, each of the two layers takes seven and three close it, 21 in
    // all. The second layer therefore starts at index 4 + 7 = 11.
    QCOMPARE(commands.size(), 4 + 2 * 7 + 3);
    // In order: show the image, lift to the layer's height plus 5 mm, come down to 0.05 mm, wait 2
    // s for the cooldown, switch the light on, expose for 8 s and switch it off.
    QCOMPARE(commands.mid(4, 7), QStringList({"M6054 \"1.png\";", "G0 Z5.050 F3;", "G0 Z0.050 F3;", "G4 P2000;",
                                              "M106 S300;", "G4 P8000;", "M106 S0;"}));
    QCOMPARE(commands[11], QString("M6054 \"2.png\";"));
    QCOMPARE(commands.filter("M106 S300;").size(), 2);

    // The reader gets the layers back as written.
    TevkParseKcode reader(job);
    TevkParseKcode::Layers layers;
    QVERIFY2(reader.executeParse(layers), qPrintable(reader.errorString()));
    QCOMPARE(layers->size(), 2);
    QCOMPARE(layers->at(1).thickness, 0.05f);
    QCOMPARE(layers->at(1).exposure, 8.0f);

    // Layer 2: a 10 mm square with a 4 mm square of the same orientation (winding: still filled),
    // 200 × 200 white pixels centred on the screen.
    QImage image;
    QVERIFY(image.loadFromData(readZipEntry(job, "1.png"), "PNG"));
    const TevkPrinterProperty p = TevkPrinterPropertyManager::getInstance()->getPrinterProperty("TORVU C");
    QCOMPARE(image.size(), QSize(p.resolutionX(), p.resolutionY()));
    // The pixel size is in micrometres, so with pixels of 50 µm the 10 mm side is 10000 / 50 = 200
    // pixels.
    const int side = int(std::lround(10.0 * 1000.0 / p.pixelSize()));
    int white = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            white += qGray(image.pixel(x, y)) > 127;
    QCOMPARE(white, side * side);
    QCOMPARE(qGray(image.pixel(p.resolutionX() / 2, p.resolutionY() / 2)), 255);
}

void TestSlcConversion::automaticValuesFollowEachLayersArea()
{
    // Layers 4 and 5 take the automatic values, each looked up with its own area.
    const QList<double> sides = {10, 10, 10, 2, 60};
    TevkSlcFile slc;
    for (int i = 0; i < sides.size(); ++i)
        slc.layer(0.05f * float(i + 1), {square(sides[i])});
    slc.end(1.0f);
    QString job;
    QVERIFY(convert("TORVU C", slc.bytes(), "job", m_resinAuto, &job).ok);
    TevkParseKcode reader(job);
    TevkParseKcode::Layers layers;
    QVERIFY2(reader.executeParse(layers), qPrintable(reader.errorString()));
    QCOMPARE(layers->size(), sides.size());
    // The expected values come from the same lookup model, so the test checks which area is passed
    // in and does not depend on the entries of the tables.
    const TevkSliceSettingModel* lookups = TevkSliceSettingManager::getInstance()->getSliceSettingModel();
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(layers->at(i).liftSpeed, 3);
        QCOMPARE(layers->at(i).liftHeight, 5);
        QCOMPARE(layers->at(i).cooldown, 2.0f);
    }
    for (int i = 3; i < sides.size(); ++i) {
        const float area = float(sides[i] * sides[i]);
        QCOMPARE(layers->at(i).liftSpeed, lookups->searchMoterSpeed(area, "TORVU C"));
        QCOMPARE(layers->at(i).liftHeight, lookups->searchLiftHeight(area, "TORVU C"));
        QCOMPARE(layers->at(i).cooldown, float(lookups->searchCooldown(area, "TORVU C")));
    }
    // The two areas lie on either side of the lookups' bounds, so the layers differ.
    QVERIFY(layers->at(3).liftSpeed != layers->at(4).liftSpeed ||
            layers->at(3).liftHeight != layers->at(4).liftHeight || layers->at(3).cooldown != layers->at(4).cooldown);
}

void TestSlcConversion::layersAreTheUnionOfTheirContours_data()
{
    QTest::addColumn<QVector<QPolygonF>>("contours"); // of every layer
    QTest::addColumn<double>("unionMm2");             // what they cover under the non-zero rule
    // Sums of signed areas and the union fall on either side of the automatic values' bounds of
    // 100 and 2500 mm² where they differ.
    QTest::newRow("two squares overlapping by half") << QVector<QPolygonF>{square(40, -10), square(40, 10)} << 2400.0;
    // Summing the areas would give 3600 + 400 = 4000 mm², but the inner square adds nothing to
    // what is covered.
    QTest::newRow("a square inside another") << QVector<QPolygonF>{square(60), square(20)} << 3600.0;
    // Going inwards the winding is 1, 0, 1 and 0, so the covered area is 3600 - 3136 + 1600 - 100
    // = 1964 mm².
    QTest::newRow("nested islands, holes turned as holes")
        << QVector<QPolygonF>{square(60), clockwise(square(56)), square(40), clockwise(square(10))} << 1964.0;
    // The same four squares without turned holes: the winding grows from 1 to 4 and is nowhere
    // zero inside the outer square, so it is filled whole. Summed, the areas would be 8436 mm².
    QTest::newRow("nested islands, every contour the same way")
        << QVector<QPolygonF>{square(60), square(56), square(40), square(10)} << 3600.0;
    // The winding is -1 here, which the non-zero rule fills like 1. The signed area is -400, so a
    // volume or lookup fed with it would go wrong.
    QTest::newRow("a square inside out") << QVector<QPolygonF>{clockwise(square(20))} << 400.0;
    QTest::newRow("a ring inside out") << QVector<QPolygonF>{clockwise(square(20)), square(10)} << 300.0;
    // The signed areas cancel to 0 while 800 mm² are covered, so even the absolute value of the
    // sum would be wrong.
    QTest::newRow("a square beside one inside out")
        << QVector<QPolygonF>{square(20, -20), clockwise(square(20, 20))} << 800.0;
}

// Another program's contours may overlap, nest without turning their holes or run inside out: the
// conversion makes each layer once as what they cover, as the slicer does, and its volume, its
// automatic values, its image and its vector record all read that.
void TestSlcConversion::layersAreTheUnionOfTheirContours()
{
    QFETCH(QVector<QPolygonF>, contours);
    QFETCH(double, unionMm2);
    // Three layers with the fixed values and two with automatic ones.
    const int layerCount = 5;
    TevkSlcFile slc;
    for (int i = 0; i < layerCount; ++i)
        slc.layer(0.05f * float(i + 1), contours);
    slc.end(0.3f);
    // For the overlapping squares this is 2400 × 0.05 × 5 = 600 mm³.
    const double volumeMm3 = unionMm2 * 0.05 * layerCount;

    // The vector job: every layer lights the union by either fill rule, and the summary holds its
    // volume.
    QString job;
    QVERIFY(convert("TORVU 2", slc.bytes(), "vector", m_resinAuto, &job).ok);
    QFile vector(job);
    QVERIFY(vector.open(QIODevice::ReadOnly));
    const QByteArray bytes = vector.readAll();
    const QString litApart = VectorJobs::litAlike(bytes, false);
    QVERIFY2(litApart.isEmpty(), qPrintable(litApart));
    const QVector<QVector<QPolygonF>> layers = VectorJobs::layersOf(bytes, false);
    QCOMPARE(layers.size(), layerCount);
    for (const QVector<QPolygonF>& layer : layers) {
        // Compared with an empty polygon set, the differing area is the layer's own area under the
        // even-odd rule. It comes in square micrometres, a million to the square millimetre.
        const double litUm2 = VectorJobs::differingArea(layer, ClipperLib::pftEvenOdd, {}, ClipperLib::pftNonZero);
        QVERIFY2(std::fabs(litUm2 / 1e6 - unionMm2) < 1e-6 * unionMm2,
                 qPrintable(QStringLiteral("%1 mm² lit").arg(litUm2 / 1e6)));
    }
    // The summary is the last 24 bytes. The volume is its second record, which starts at 8, and
    // its integer follows the marker at 12. It is stored in whole mm³, hence the tolerance of 1.
    const qint32 storedMm3 = qFromBigEndian<qint32>(bytes.constData() + bytes.size() - 24 + 12);
    QVERIFY2(std::fabs(storedMm3 - volumeMm3) <= 1.0, qPrintable(QStringLiteral("%1 mm³ stored").arg(storedMm3)));

    // The image job: the description's volume, the automatic values of layers 4 and 5 and the lit
    // pixels of each image.
    QVERIFY(convert("TORVU C", slc.bytes(), "image", m_resinAuto, &job).ok);
    const QString task = QString::fromUtf8(readZipEntry(job, "task.xml"));
    // The description gives the volume in cm³ with three decimals, so 600 mm³ reads 0.600. The
    // tag's spelling is part of the format.
    const QString volume = QStringLiteral("<volumn>%1</volumn>").arg(volumeMm3 / 1000.0, 0, 'f', 3);
    QVERIFY2(task.contains(volume), qPrintable(volume + " in " + task));
    TevkParseKcode reader(job);
    TevkParseKcode::Layers parsed;
    QVERIFY2(reader.executeParse(parsed), qPrintable(reader.errorString()));
    QCOMPARE(parsed->size(), layerCount);
    const TevkSliceSettingModel* lookups = TevkSliceSettingManager::getInstance()->getSliceSettingModel();
    for (int i = 3; i < layerCount; ++i) {
        QCOMPARE(parsed->at(i).liftSpeed, lookups->searchMoterSpeed(float(unionMm2), "TORVU C"));
        QCOMPARE(parsed->at(i).liftHeight, lookups->searchLiftHeight(float(unionMm2), "TORVU C"));
        QCOMPARE(parsed->at(i).cooldown, float(lookups->searchCooldown(float(unionMm2), "TORVU C")));
    }
    // Every border lies on a pixel's edge: the union's area in pixels, exactly.
    const TevkPrinterProperty p = TevkPrinterPropertyManager::getInstance()->getPrinterProperty("TORVU C");
    const double pixelMm = p.pixelSize() / 1000.0;
    // With pixels of 50 µm a pixel covers 0.0025 mm², so 2400 mm² are 960000 pixels.
    const int pixels = int(std::lround(unionMm2 / (pixelMm * pixelMm)));
    for (int i = 1; i <= layerCount; ++i) {
        QImage image;
        QVERIFY(image.loadFromData(readZipEntry(job, QStringLiteral("%1.png").arg(i)), "PNG"));
        // One byte per pixel whatever format the PNG was loaded in, which is what reading the scan
        // line by x below depends on.
        const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
        int lit = 0;
        for (int y = 0; y < grey.height(); ++y) {
            const uchar* row = grey.constScanLine(y);
            for (int x = 0; x < grey.width(); ++x)
                lit += row[x] > 127;
        }
        QCOMPARE(lit, pixels);
    }
}

void TestSlcConversion::thicknessFollowsSamplingTableAndResinList_data()
{
    QTest::addColumn<QList<float>>("samplingHeights");
    QTest::addColumn<QList<float>>("samplingThicknesses");
    QTest::addColumn<bool>("coarseResin");
    QTest::addColumn<QList<float>>("layerHeights");
    QTest::addColumn<QList<float>>("thicknesses");
    // An entry holds from its own height up to the next one: 9.99 still belongs to the entry at 0,
    // while 10.0 already takes the entry at 10.
    QTest::newRow("two ranges") << QList<float>{0.0f, 10.0f} << QList<float>{0.05f, 0.1f} << false
                                << QList<float>{5.0f, 9.99f, 10.0f, 12.0f} << QList<float>{0.05f, 0.05f, 0.1f, 0.1f};
    // A layer below the lowest entry takes that entry's thickness. The first entry is the thicker
    // one here, so falling back to the resin's first thickness, 0.05, would be noticed.
    QTest::newRow("below every entry") << QList<float>{1.0f, 10.0f} << QList<float>{0.1f, 0.05f} << false
                                       << QList<float>{0.5f, 11.0f} << QList<float>{0.1f, 0.05f};
    // 0.07 is not listed: 0.05 is nearer than 0.1; the later entries do not win ties or misses.
    QTest::newRow("nearest listed") << QList<float>{0.0f} << QList<float>{0.07f} << true << QList<float>{1.0f, 2.0f}
                                    << QList<float>{0.05f, 0.05f};
    QTest::newRow("repeated height keeps the later")
        << QList<float>{0.0f, 0.0f} << QList<float>{0.05f, 0.1f} << false << QList<float>{1.0f} << QList<float>{0.1f};
    // No sampling table: the resin's first thickness.
    QTest::newRow("no sampling table") << QList<float>{} << QList<float>{} << true << QList<float>{1.0f}
                                       << QList<float>{0.1f};
}

void TestSlcConversion::thicknessFollowsSamplingTableAndResinList()
{
    QFETCH(QList<float>, samplingHeights);
    QFETCH(QList<float>, samplingThicknesses);
    QFETCH(bool, coarseResin);
    QFETCH(QList<float>, layerHeights);
    QFETCH(QList<float>, thicknesses);
    // The two columns are parallel lists and are joined here into pairs of start height and
    // thickness. If both are empty, the file is written without a sampling table.
    QList<QPair<float, float>> sampling;
    for (int i = 0; i < samplingHeights.size(); ++i)
        sampling << qMakePair(samplingHeights[i], samplingThicknesses[i]);
    TevkSlcFile slc(sampling);
    for (float z : layerHeights)
        slc.layer(z, {square(2)});
    slc.end(20.0f);
    QString job;
    const Outcome o = convert("TORVU C", slc.bytes(), "job", coarseResin ? m_resinCoarse : m_resin, &job);
    QVERIFY(o.ok);
    TevkParseKcode reader(job);
    TevkParseKcode::Layers layers;
    QVERIFY2(reader.executeParse(layers), qPrintable(reader.errorString()));
    QCOMPARE(layers->size(), thicknesses.size());
    // The thickness has been written into the job and read back from it, so it is compared with a
    // small tolerance.
    for (int i = 0; i < thicknesses.size(); ++i)
        QVERIFY2(qAbs(layers->at(i).thickness - thicknesses[i]) < 1e-4f, qPrintable(QString::number(i)));
}

void TestSlcConversion::badInputLeavesNothing_data()
{
    QTest::addColumn<QString>("printer");
    QTest::addColumn<QByteArray>("bytes");
    TevkSlcFile good;
    for (int i = 0; i < 4; ++i)
        good.layer(0.05f * float(i + 1), {square(10)});
    // The end record takes 8 bytes and a square's record 56: height, contour count, vertex count
    // and gap count of 4 bytes each, then five vertices of 8. Cutting 70 bytes removes the end,
    // the fourth layer and 6 bytes of the third.
    good.end(0.25f);
    TevkSlcFile counts;
    counts.layer(0.05f, {square(10)});
    // The first record is whole, so the impossible vertex count is met after a layer has already
    // been converted and there is something to clear away.
    counts.f32(0.1f);
    counts.u32(1);
    counts.u32(0x7FFFFFFFu);
    counts.u32(0);
    counts.end(0.15f);
    for (const QString printer : {"TORVU C", "TORVU 2", "VK5"}) {
        // Cut inside the third layer: two layers were already written when the file ends.
        QTest::newRow(qPrintable(printer + ", truncated")) << printer << good.bytes().left(good.bytes().size() - 70);
        QTest::newRow(qPrintable(printer + ", counts beyond size")) << printer << counts.bytes();
        QTest::newRow(qPrintable(printer + ", header only")) << printer << QByteArray("-SLCVER\r\n\x1a");
    }
}

void TestSlcConversion::badInputLeavesNothing()
{
    QFETCH(QString, printer);
    QFETCH(QByteArray, bytes);
    const Outcome o = convert(printer, bytes);
    QVERIFY(!o.ok);
    QCOMPARE(o.openFails, 1);
    QCOMPARE(o.writeFails, 0);
    QVERIFY(!o.progress.contains(100));
    QVERIFY(!o.error.isEmpty());
    QCOMPARE(folderEntries(m_work), QStringList({"part.slc"}));
}

void TestSlcConversion::unwritableJobFolder_data()
{
    QTest::addColumn<QString>("printer");
    QTest::newRow("image job") << "TORVU C";
    QTest::newRow("vector job") << "TORVU 2";
}

void TestSlcConversion::unwritableJobFolder()
{
    QFETCH(QString, printer);
    TevkSlcFile slc;
    slc.layer(0.05f, {square(10)});
    slc.end(0.1f);
    // Neither folder of this path exists, and the converter is expected not to create them: the
    // listing below would show the first one.
    const Outcome o = convert(printer, slc.bytes(), "missing/folder/job");
    QVERIFY(!o.ok);
    QCOMPARE(o.writeFails, 1);
    QCOMPARE(o.openFails, 0);
    QVERIFY(!o.progress.contains(100));
    QCOMPARE(folderEntries(m_work), QStringList({"part.slc"}));
}

void TestSlcConversion::runsOnItsOwnThreadAndDeletesItself()
{
    TevkPrinterTypeMgr::getInstance()->updatePrinterType("TORVU 2");
    TevkSlcFile slc;
    slc.layer(0.05f, {square(10)});
    slc.end(0.1f);
    const QString source = m_work + "/part.slc";
    QFile f(source);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(slc.bytes());
    f.close();
    // On the heap and without an owner, because the converter deletes itself when it is done; the
    // object on the stack in convert() could not be used for this. The guarded pointer turns null
    // at that moment, which is the sign the test waits for.
    QPointer<TevkSlc2Slice> converter = new TevkSlc2Slice(source, m_work + "/job", "slc test", m_resin);
    QSignalSpy progress(converter.data(), &TevkSlc2Slice::fileConvertProgress);
    converter->start();
    // Keeps processing events while it waits, so queued signals and a deferred deletion can be
    // delivered. The converter must not be touched from here on; the spy keeps its recorded values
    // after the sender is gone.
    QTRY_VERIFY(converter.isNull());
    QVERIFY(!progress.isEmpty());
    QCOMPARE(progress.last().first().toInt(), 100);
    QVERIFY(QFileInfo(m_work + "/job.kstl").isFile());
}

void TestSlcConversion::descriptionThatCannotBeWritten()
{
    const QString path = m_work + "/no/such/folder/task.xml";
    TevkJobSummary summary;
    // The folder does not exist, so the file cannot be opened. The writer has to report this
    // through its return value and must not create the path.
    QVERIFY(!TevkSliceInfoWriter::saveSliceInfo(path, "TORVU C", TevkPrinterProperty(), summary, TevkSliceLayerInfo(),
                                                1.1f, 0.0f));
    QVERIFY(!QFileInfo::exists(path));
}

// The test class is declared in a source file and has Q_OBJECT, so the meta-object code that moc
// generates is included below; without it the program would not link.
TEVK_TEST_MAIN(TestSlcConversion)
#include "tst_slc_conversion.moc"
