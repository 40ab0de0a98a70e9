// The vector job of the first and second series, byte for byte, and one golden job per series.
#include "TevkJobOutput.h"
#include "TevkLayerFilter.h"
#include "TevkLayerUnion.h"
#include "TevkOutlineContacts.h"
#include "TevkSliceWoker.h"
#include "TevkTestEnv.h"
#include "TevkVectorJobWriter.h"
#include "helper_slice_meshes.h"
#include "helper_vector_jobs.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QPainterPath>
#include <QTemporaryDir>
#include <QThread>
#include <QTransform>
#include <QtMath>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <random>

namespace {
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

TevkSliceLayerInfo s2Layer()
{
    TevkSliceLayerInfo info;
    info.ledPower = 250;
    info.exposure = 8.0f;
    info.cooldown = 2.0f;
    info.thickness = 0.05f;
    info.liftSpeed = 3;
    info.liftHeight = 5;
    info.sliceScale = 4;
    info.flickerValue = 1.0f;
    info.flickerRatio = 0.0f;
    return info;
}

QPolygonF square(double x0, double y0, double side)
{
    return QPolygonF({{x0, y0}, {x0 + side, y0}, {x0 + side, y0 + side}, {x0, y0 + side}, {x0, y0}});
}

// A small job: three layers, the second equal to the first, the third a pause layer that
// otherwise equals the second; an empty fourth layer equal to the third. Marked as the slicer
// marks them.
QByteArray smallJob(TevkVectorJobWriter::Series series)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    TevkVectorJobWriter writer(buffer, series, 2560, 1600, 50.0f, [](double t) { return int(t * 6400.0); });
    if (series == TevkVectorJobWriter::Series::Two)
        writer.writeVersion(2.0f);
    TevkSliceLayerInfo info = s2Layer();
    info.sliceScale = series == TevkVectorJobWriter::Series::One ? 4 : 1;
    const QVector<QPolygonF> outlines{square(-5, -5, 10), QPolygonF({{-2, -2}, {-2, 2}, {2, 2}, {2, -2}, {-2, -2}})};
    writer.writeLayer(outlines, info);
    info.sameAsPrevious = true;
    writer.writeLayer(outlines, info);
    info.pause = true;
    info.sameAsPrevious = false;
    writer.writeLayer(outlines, info);
    info.sameAsPrevious = true;
    writer.writeLayer({}, info);
    writer.writeSummary(3600.7, 1234.9, 4);
    return bytes;
}

QString goldenPath(const QString& name)
{
    return QStringLiteral(TEVK_FIXTURES_DIR "/jobs/") + name;
}
} // namespace

class TestVectorJob : public QObject
{
    Q_OBJECT
private slots:
    void versionAndSummary();
    void secondSeriesFullThenRepeatRecord();
    void firstSeriesWords_data();
    void firstSeriesWords();
    void firstSeriesThickness();
    void outOfRangeValuesAreClampedWithWarning_data();
    void outOfRangeValuesAreClampedWithWarning();
    void pauseOrFlickerChangeKeepsFullRecord();
    void recordFollowsTheLayersMark_data();
    void recordFollowsTheLayersMark();
    void layerComparisonTakesEveryParameter_data();
    void layerComparisonTakesEveryParameter();
    void emptyLayerAndOffsets();
    void writeFailureIsReported();
    void goldenJobs_data();
    void goldenJobs();
    void wholeJobFromPlateOutlines();
    void outlinesThatMeet_data();
    void outlinesThatMeet();
    void supportsInAModelsBoxMeetWhereTheyTouch_data();
    void supportsInAModelsBoxMeetWhereTheyTouch();
    void aShellThroughItselfIsUnited_data();
    void aShellThroughItselfIsUnited();
    void aLayerIsStoredSimpleOnItsGrid_data();
    void aLayerIsStoredSimpleOnItsGrid();
    void simpleIsExact_data();
    void simpleIsExact();
    void simpleAgreesWithSlabs();
    void everyLayerIsStoredSimpleAndWhole_data();
    void everyLayerIsStoredSimpleAndWhole();
    void pinsAreKeptThroughCutAndFilter();
    void aLonePinKeepsItsLightAnywhereOnTheGrid_data();
    void aLonePinKeepsItsLightAnywhereOnTheGrid();
    void aSpeckOnAWordTheFormatReservesIsLitBeside();
    void everyPartAUnitWideIsKeptInRandomLayouts();
    void aLayerSimpleAsCutKeepsItsPaths_data();
    void aLayerSimpleAsCutKeepsItsPaths();
    void theGridTraceIsSimpleAndWhole_data();
    void theGridTraceIsSimpleAndWhole();
    void layersMadeOnThreadsAreWrittenInOrder();
    void aStopEndsTheVectorJob();
};

void TestVectorJob::versionAndSummary()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    TevkVectorJobWriter writer(buffer, TevkVectorJobWriter::Series::Two, 2560, 1600, 50.0f);
    QVERIFY(writer.writeVersion(2.0f));
    QCOMPARE(bytes, hex("0B FF FF FF 00 00 00 14"));
    QVERIFY(writer.writeSummary(3600.7, 1234.9, 250));
    QCOMPARE(bytes.mid(8), hex("2A FF FF FF 00 00 0E 10 2B FF FF FF 00 00 04 D2 2C FF FF FF 00 00 00 FA"));
}

void TestVectorJob::secondSeriesFullThenRepeatRecord()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    TevkVectorJobWriter writer(buffer, TevkVectorJobWriter::Series::Two, 2560, 1600, 50.0f);
    qint64 offset = -1;
    bool repeated = true;
    QVERIFY(writer.writeLayer({QPolygonF({{-5, 5}})}, s2Layer(), &offset, &repeated));
    QCOMPARE(offset, 0);
    QVERIFY(!repeated);
    QCOMPARE(bytes, hex("0A FF FF FF 00 00 00 FA 1B FF FF FF 50 14 00 32 03 32 00 04 01 00 00 00"
                        "EF FF FF FF FF FF EC 78 00 00 13 88 EE FF FF FF"));
    const int size = bytes.size();
    TevkSliceLayerInfo same = s2Layer();
    same.sameAsPrevious = true;
    QVERIFY(writer.writeLayer({}, same, &offset, &repeated));
    QCOMPARE(offset, size);
    QVERIFY(repeated);
    QCOMPARE(bytes.mid(size), hex("1A FF FF FF EE FF FF FF"));
}

void TestVectorJob::firstSeriesWords_data()
{
    QTest::addColumn<double>("units");
    QTest::addColumn<int>("word");
    QTest::newRow("repeat header") << 6911.0 << 0x1B00;
    QTest::newRow("parameter header") << 7167.0 << 0x1C00;
    QTest::newRow("next to a marker") << 6910.0 << 0x1AFE;
    QTest::newRow("polygon start") << 65535.0 << 0x0000;
    QTest::newRow("minus one") << -1.0 << 0x0000;
    QTest::newRow("layer end") << -257.0 << 0xFF00;
    QTest::newRow("half rounds up") << 100.5 << 101;
    QTest::newRow("below half") << 100.49 << 100;
    QTest::newRow("plain") << 1234.0 << 1234;
}

void TestVectorJob::firstSeriesWords()
{
    QFETCH(double, units);
    QFETCH(int, word);
    QCOMPARE(int(TevkVectorJobWriter::firstSeriesWord(units)), word);
}

void TestVectorJob::firstSeriesThickness()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    TevkVectorJobWriter writer(buffer, TevkVectorJobWriter::Series::One, 2560, 1600, 50.0f,
                               [](double t) { return int(t * 6400.0); });
    QVERIFY(writer.writeLayer({}, s2Layer()));
    QCOMPARE(bytes, hex("0A FF 00 FA 1B FF 50 14 01 40 03 32 00 04 01 00 FE FF"));
    // The plate centre is the screen centre; with scale 4 the unit is a quarter pixel.
    const QPointF centre = writer.transformToScreen({0, 0}, 4);
    QCOMPARE(centre, QPointF(2560 * 2, 1600 * 2));
}

void TestVectorJob::outOfRangeValuesAreClampedWithWarning_data()
{
    QTest::addColumn<float>("exposure");
    QTest::addColumn<float>("cooldown");
    QTest::addColumn<int>("lift");
    QTest::addColumn<QByteArray>("bytes"); // exposure, cooldown, thickness, speed, lift
    QTest::addColumn<int>("warnings");
    QTest::newRow("fits") << 25.5f << 25.5f << 25 << hex("FF FF 00 32 03 FA") << 0;
    QTest::newRow("long exposure") << 25.6f << 2.0f << 5 << hex("FF 14 00 32 03 32") << 1;
    QTest::newRow("very long exposure") << 60.0f << 2.0f << 5 << hex("FF 14 00 32 03 32") << 1;
    QTest::newRow("long cooldown") << 8.0f << 30.0f << 5 << hex("50 FF 00 32 03 32") << 1;
    QTest::newRow("high lift") << 8.0f << 2.0f << 26 << hex("50 14 00 32 03 FF") << 1;
}

void TestVectorJob::outOfRangeValuesAreClampedWithWarning()
{
    QFETCH(float, exposure);
    QFETCH(float, cooldown);
    QFETCH(int, lift);
    QFETCH(QByteArray, bytes);
    QFETCH(int, warnings);
    QByteArray out;
    QBuffer buffer(&out);
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    TevkVectorJobWriter writer(buffer, TevkVectorJobWriter::Series::Two, 2560, 1600, 50.0f);
    TevkSliceLayerInfo info = s2Layer();
    info.exposure = exposure;
    info.cooldown = cooldown;
    info.liftHeight = lift;
    QVERIFY(writer.writeLayer({}, info));
    QCOMPARE(out.mid(12, 6), bytes);
    QCOMPARE(writer.warnings().size(), warnings);
}

void TestVectorJob::pauseOrFlickerChangeKeepsFullRecord()
{
    QByteArray out;
    QBuffer buffer(&out);
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    TevkVectorJobWriter writer(buffer, TevkVectorJobWriter::Series::One, 2560, 1600, 50.0f);
    TevkSliceLayerInfo info = s2Layer();
    bool repeated = false;
    QVERIFY(writer.writeLayer({}, info, nullptr, &repeated));
    QVERIFY(!repeated);
    info.pause = true;
    info.sameAsPrevious = true; // a mark that misstates the stored pause: the record must not follow it
    QVERIFY(writer.writeLayer({}, info, nullptr, &repeated));
    QVERIFY(!repeated);
    info.flickerValue = 3.0f;
    QVERIFY(writer.writeLayer({}, info, nullptr, &repeated));
    QVERIFY(!repeated);
    QVERIFY(writer.writeLayer({}, info, nullptr, &repeated));
    QVERIFY(repeated);
    QCOMPARE(out.count(hex("0A FF")), 3);
}

void TestVectorJob::recordFollowsTheLayersMark_data()
{
    QTest::addColumn<QString>("field"); // the one field in which the second layer differs from the first
    QTest::addColumn<bool>("marked");   // the second layer's sameAsPrevious
    QTest::addColumn<bool>("repeat");   // a repeat record is expected

    QTest::newRow("nothing, marked") << "" << true << true;
    // Equal bytes are no reason to repeat: the mark covers what the record does not store.
    QTest::newRow("nothing, not marked") << "" << false << false;
    QTest::newRow("height, marked") << "z" << true << true;
    for (const char* field : {"offsetX", "offsetY", "pixelShrink", "flicker"})
        QTest::newRow(qPrintable(QString(field) + ", not marked")) << field << false << false;
    // A repeat record would make a reader take the first layer's values: such a mark is not followed.
    for (const char* field : {"exposure", "cooldown", "thickness", "liftSpeed", "liftHeight", "ledPower", "pause",
                              "flickerValue", "flickerRatio"})
        QTest::newRow(qPrintable(QString(field) + ", marked")) << field << true << false;
}

void TestVectorJob::recordFollowsTheLayersMark()
{
    QFETCH(QString, field);
    QFETCH(bool, marked);
    QFETCH(bool, repeat);
    TevkSliceLayerInfo first = s2Layer();
    first.offsetX = 1.0f;
    first.offsetY = 1.0f;
    first.flickerRatio = 2.0f;
    TevkSliceLayerInfo second = first;
    second.sameAsPrevious = marked;
    const QMap<QString, std::function<void(TevkSliceLayerInfo&)>> change = {
        {"", [](TevkSliceLayerInfo&) {}},
        {"z", [](TevkSliceLayerInfo& l) { l.z += 0.05f; }},
        {"offsetX", [](TevkSliceLayerInfo& l) { l.offsetX = 1.02f; }},
        {"offsetY", [](TevkSliceLayerInfo& l) { l.offsetY = 0.98f; }},
        {"pixelShrink", [](TevkSliceLayerInfo& l) { l.pixelShrink = 1.5f; }},
        {"flicker", [](TevkSliceLayerInfo& l) { l.flicker = true; }},
        {"exposure", [](TevkSliceLayerInfo& l) { l.exposure = 2.5f; }},
        {"cooldown", [](TevkSliceLayerInfo& l) { l.cooldown = 1.0f; }},
        {"thickness", [](TevkSliceLayerInfo& l) { l.thickness = 0.1f; }},
        {"liftSpeed", [](TevkSliceLayerInfo& l) { l.liftSpeed = 4; }},
        {"liftHeight", [](TevkSliceLayerInfo& l) { l.liftHeight = 6; }},
        {"ledPower", [](TevkSliceLayerInfo& l) { l.ledPower = 200; }},
        {"pause", [](TevkSliceLayerInfo& l) { l.pause = true; }},
        {"flickerValue", [](TevkSliceLayerInfo& l) { l.flickerValue = 3.0f; }},
        {"flickerRatio", [](TevkSliceLayerInfo& l) { l.flickerRatio = 3.0f; }},
    };
    QVERIFY(change.contains(field));
    change[field](second);

    for (const auto series : {TevkVectorJobWriter::Series::One, TevkVectorJobWriter::Series::Two}) {
        QByteArray out;
        QBuffer buffer(&out);
        QVERIFY(buffer.open(QIODevice::WriteOnly));
        TevkVectorJobWriter writer(buffer, series, 2560, 1600, 50.0f, [](double t) { return int(t * 6400.0); });
        bool repeated = true;
        QVERIFY(writer.writeLayer({}, first, nullptr, &repeated));
        QVERIFY(!repeated);
        qint64 at = -1;
        QVERIFY(writer.writeLayer({}, second, &at, &repeated));
        QCOMPARE(repeated, repeat);
        // The bytes say the same: a repeat header, or the full record of the second layer's values.
        const QByteArray record = out.mid(int(at));
        if (repeat)
            QCOMPARE(
                record.toHex(' '),
                (writer.header(0x1A) + (series == TevkVectorJobWriter::Series::One ? hex("FE FF") : hex("EE FF FF FF")))
                    .toHex(' '));
        else
            QVERIFY(record.startsWith(writer.parameterBytes(second, 1)));
    }
}

void TestVectorJob::layerComparisonTakesEveryParameter_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("equal");
    QTest::newRow("none") << "" << true;
    for (const char* field :
         {"thickness", "exposure", "cooldown", "liftHeight", "liftSpeed", "pause", "flicker", "flickerValue",
          "flickerRatio", "pixelShrink", "ledPower", "infillLevel", "offsetX", "offsetY"})
        QTest::newRow(field) << field << false;
}

void TestVectorJob::layerComparisonTakesEveryParameter()
{
    QFETCH(QString, field);
    QFETCH(bool, equal);
    using P = TevkSliceWoker::LayerParameter;
    P a;
    a.thickness = 0.05;
    a.exposure = 8.0f;
    a.cooldown = 2;
    a.liftHeight = 5;
    a.liftSpeed = 3;
    a.flickerValue = 1.0f;
    a.flickerRatio = 2.0f;
    a.ledPower = 250;
    a.infillLevel = 1;
    const QMap<QString, std::function<void(P&)>> change = {
        {"", [](P&) {}},
        {"thickness", [](P& p) { p.thickness = 0.1; }},
        {"exposure", [](P& p) { p.exposure = 7.5f; }},
        {"cooldown", [](P& p) { p.cooldown = 1; }},
        {"liftHeight", [](P& p) { p.liftHeight = 6; }},
        {"liftSpeed", [](P& p) { p.liftSpeed = 4; }},
        {"pause", [](P& p) { p.pause = true; }},
        {"flicker", [](P& p) { p.flicker = true; }},
        {"flickerValue", [](P& p) { p.flickerValue = 3.0f; }},
        {"flickerRatio", [](P& p) { p.flickerRatio = 3.0f; }},
        {"pixelShrink", [](P& p) { p.pixelShrink = 0.5f; }},
        {"ledPower", [](P& p) { p.ledPower = 200; }},
        {"infillLevel", [](P& p) { p.infillLevel = 2; }},
        {"offsetX", [](P& p) { p.offsetX = 1.02f; }},
        {"offsetY", [](P& p) { p.offsetY = 0.98f; }},
    };
    QVERIFY(change.contains(field));
    P b = a;
    change[field](b);
    QCOMPARE(TevkSliceWoker::isEqualsLayerParameter(a, b), equal);
    QCOMPARE(TevkSliceWoker::isEqualsLayerParameter(b, a), equal);
}

void TestVectorJob::emptyLayerAndOffsets()
{
    const QByteArray s2 = smallJob(TevkVectorJobWriter::Series::Two);
    // Version, full, repeat, full (pause), repeat without outlines, summary.
    QVERIFY(s2.startsWith(hex("0B FF FF FF 00 00 00 14 0A FF FF FF")));
    QVERIFY(s2.contains(hex("1A FF FF FF EE FF FF FF 2A FF FF FF")));
}

void TestVectorJob::writeFailureIsReported()
{
    QByteArray out;
    QBuffer buffer(&out);
    QVERIFY(buffer.open(QIODevice::ReadOnly)); // cannot write
    TevkVectorJobWriter writer(buffer, TevkVectorJobWriter::Series::Two, 2560, 1600, 50.0f);
    QVERIFY(!writer.writeVersion());
    QVERIFY(writer.failed());
    QVERIFY(!writer.writeSummary(1, 1, 1));
}

void TestVectorJob::goldenJobs_data()
{
    QTest::addColumn<int>("series");
    QTest::addColumn<QString>("file");
    QTest::newRow("first series") << 1 << "series1.kstl";
    QTest::newRow("second series") << 2 << "series2.kstl";
}

void TestVectorJob::goldenJobs()
{
    QFETCH(int, series);
    QFETCH(QString, file);
    const QByteArray bytes =
        smallJob(series == 1 ? TevkVectorJobWriter::Series::One : TevkVectorJobWriter::Series::Two);
    if (qEnvironmentVariableIsSet("TEVK_REGENERATE_GOLDEN")) {
        QFile out(goldenPath(file));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    QFile golden(goldenPath(file));
    QVERIFY2(golden.open(QIODevice::ReadOnly), qPrintable(golden.fileName()));
    QCOMPARE(bytes.toHex(' '), golden.readAll().toHex(' '));
}

void TestVectorJob::wholeJobFromPlateOutlines()
{
    QTemporaryDir dir;
    TevkJobOutput::Job job;
    job.jobPath = dir.filePath("job.kstl");
    job.property = TevkPrinterProperty(2560, 1600, 200, 50.0f);
    TevkSliceLayerInfo plain = s2Layer();
    plain.offsetX = 1.0f;
    plain.offsetY = 1.0f;
    job.layers = QVector<TevkSliceLayerInfo>(3, plain);
    job.layers[1].sameAsPrevious = true;
    job.layers[2].offsetX = 2.0f; // the record does not store the offset, but the layer is not the same
    for (int i = 0; i < 3; ++i) {
        job.outlinesMm << QVector<QPolygonF>{QPolygonF({{-5, 5}})};
    }
    job.printTimeS = 3600.7;
    job.volumeMm3 = 1234.9;
    QVector<TevkSliceLayerInfo> written;
    QString error;
    QVERIFY(TevkJobOutput::writeVectorJob(job, false, {}, &written, nullptr, &error));
    QFile f(job.jobPath);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QCOMPARE(written.size(), 3);
    QCOMPARE(written[0].fileOffset, 8);
    QVERIFY(!written[0].sameAsPrevious && written[1].sameAsPrevious && !written[2].sameAsPrevious);
    QCOMPARE(bytes.mid(written[1].fileOffset, 4), hex("1A FF FF FF"));
    QCOMPARE(bytes.mid(written[2].fileOffset, 4), hex("0A FF FF FF"));
    // Offset X 2 scales about the plate centre: -5 mm becomes -10 mm.
    QVERIFY(bytes.mid(written[2].fileOffset).contains(hex("EF FF FF FF FF FF D8 F0 00 00 13 88")));
    QVERIFY(bytes.endsWith(hex("2C FF FF FF 00 00 00 03")));

    job.jobPath = dir.filePath("missing/job.kstl");
    QVERIFY(!TevkJobOutput::writeVectorJob(job, false, {}, nullptr, nullptr, &error));
    QVERIFY(!QFile::exists(job.jobPath));
}

TEVK_TEST_MAIN(TestVectorJob)
namespace {
QPolygonF disc(const QPointF& centre, double radius, bool clockwise = false)
{
    QPolygonF p;
    for (int k = 0; k < 16; ++k) {
        const double a = 2.0 * M_PI * k / 16 * (clockwise ? -1 : 1);
        p << centre + radius * QPointF(std::cos(a), std::sin(a));
    }
    p << p.first();
    return p;
}

// The area the outlines cover under a fill rule, mm², to a micrometre.
double coveredArea(const QVector<QPolygonF>& outlines, ClipperLib::PolyFillType rule)
{
    ClipperLib::Paths paths;
    for (const QPolygonF& outline : outlines) {
        ClipperLib::Path path;
        for (const QPointF& p : outline)
            path.emplace_back(ClipperLib::cInt(std::llround(p.x() * 1000.0)),
                              ClipperLib::cInt(std::llround(p.y() * 1000.0)));
        paths.push_back(path);
    }
    ClipperLib::Clipper clipper;
    clipper.AddPaths(paths, ClipperLib::ptSubject, true);
    ClipperLib::Paths united;
    clipper.Execute(ClipperLib::ctUnion, united, rule, rule);
    double area = 0.0;
    for (const ClipperLib::Path& path : united)
        area += ClipperLib::Area(path);
    return area / 1e6;
}

// One layer of a fixture of tests/fixtures/slicing as the cutter hands it over, with its sources.
void cutFixtureAt(const QString& name, double height, QVector<QPolygonF>& outlines,
                  QVector<TevkSliceCutter::Source>& sources)
{
    const TestMesh mesh = SliceMeshes::fromStl(QStringLiteral(TEVK_FIXTURES_DIR "/slicing/") + name);
    TevkSliceCutter cutter;
    cutter.setThreadCount(1);
    cutter.setLayers({height}, TevkSliceCutter::slabStarts(0.0, height + 1.0));
    TevkSliceCutter::Outlines out;
    TevkSliceCutter::Sources from;
    cutter.cutMeshes({mesh.view()}, out, {}, {}, &from);
    outlines = out.value(0);
    sources = from.value(0);
}
} // namespace

using Sources = QVector<TevkSliceCutter::Source>;
Q_DECLARE_METATYPE(Sources)

void TestVectorJob::outlinesThatMeet_data()
{
    QTest::addColumn<QVector<QPolygonF>>("outlines");
    QTest::addColumn<Sources>("sources");
    QTest::addColumn<bool>("meet");

    // A ring (one body: outer and hole) and supports (a body each) around it and in its hole.
    const QVector<QPolygonF> ring{disc({0, 0}, 20), disc({0, 0}, 10, true)};
    QVector<QPolygonF> layer = ring;
    Sources sources{{1, 0, false}, {1, 0, false}};
    for (int k = 0; k < 12; ++k) {
        const double a = 2.0 * M_PI * k / 12;
        layer << disc(QPointF(25 * std::cos(a), 25 * std::sin(a)), 0.5)
              << disc(QPointF(5 * std::cos(a), 5 * std::sin(a)), 0.5);
        sources << TevkSliceCutter::Source{quint32(10 + 2 * k), quint32(1 + 2 * k), false}
                << TevkSliceCutter::Source{quint32(11 + 2 * k), quint32(2 + 2 * k), false};
    }
    QTest::newRow("one shell") << ring << Sources{{1, 0, false}, {1, 0, false}} << false;
    QTest::newRow("supports apart, around and in the hole") << layer << sources << false;
    QTest::newRow("a support sunk into the wall")
        << (layer + QVector<QPolygonF>{disc({20, 0}, 0.5)}) << (sources + Sources{{99, 99, false}}) << true;
    QTest::newRow("a support wholly inside the solid")
        << (layer + QVector<QPolygonF>{disc({15, 0}, 0.5)}) << (sources + Sources{{99, 99, false}}) << true;
    QTest::newRow("two supports crossing")
        << QVector<QPolygonF>{disc({0, 0}, 1), disc({1.5, 0}, 1)} << Sources{{1, 0, false}, {2, 1, false}} << true;
    QTest::newRow("one shell, but a joined walk along its own wall") << QVector<QPolygonF>{polygonOf({{0, 0},
                                                                                                      {10, 0},
                                                                                                      {10, 10},
                                                                                                      {8, 10},
                                                                                                      {2, 10},
                                                                                                      {2, 8},
                                                                                                      {8, 8},
                                                                                                      {8, 10},
                                                                                                      {8, 2},
                                                                                                      {2, 2},
                                                                                                      {2, 10},
                                                                                                      {0, 10},
                                                                                                      {0, 0}})}
                                                                     << Sources{{1, 0, true}} << true;
    QTest::newRow("the same outlines, nothing known of them")
        << QVector<QPolygonF>{disc({0, 0}, 1), disc({2.5, 0}, 1)} << Sources{} << false;
    // Boxes as cut from the fixtures of tests/fixtures/slicing: a corner cut touches nothing far
    // from it. (Heights where the walks drop a point next to the edge that runs to the gap.)
    const struct
    {
        const char* name;
        const char* file;
        double z;
        bool meet;
    } cut[] = {{"boxes 0.05 mm apart, a corner cut 10 mm from the gap on each", "chamfered_pair_apart.stl", 1.0, false},
               {"boxes 0.03 mm apart, a corner cut 10 mm from the gap on one", "one_chamfer_apart.stl", 0.125, false},
               {"a box 0.03 mm beside two that touch, corners cut", "beside_a_contact.stl", 0.025, true}};
    for (const auto& row : cut) {
        QVector<QPolygonF> outlines;
        Sources from;
        cutFixtureAt(row.file, row.z, outlines, from);
        QTest::newRow(row.name) << outlines << from << row.meet;
    }
}

// Whether the outlines of a layer touch or overlap, as the slicer asks before a vector job
// unites a layer.
void TestVectorJob::outlinesThatMeet()
{
    QFETCH(QVector<QPolygonF>, outlines);
    QFETCH(Sources, sources);
    QFETCH(bool, meet);
    QCOMPARE(TevkOutlineContacts::find(outlines, sources, 0.005, 0.005, false).meet, meet);
}

// A model's wall of many segments round supports of a few: supports that stand in the model's box
// touch it, each other or nothing, as they lie, and one inside the model's solid overlaps it.
void TestVectorJob::supportsInAModelsBoxMeetWhereTheyTouch_data()
{
    QTest::addColumn<QVector<QPointF>>("supports");
    QTest::addColumn<bool>("meet");
    QTest::addColumn<QVector<bool>>("touching"); // the model first

    const QPointF corners[] = {{9, 9}, {-9, 9}, {9, -9}, {-9, -9}};
    QTest::newRow("in the corners of its box, away from its wall")
        << QVector<QPointF>(std::begin(corners), std::end(corners)) << false
        << QVector<bool>{false, false, false, false, false};
    QTest::newRow("one across its wall") << QVector<QPointF>{corners[0], corners[1], {10, 0}, corners[2]} << true
                                         << QVector<bool>{true, false, false, true, false};
    QTest::newRow("one 0.01 mm off its wall")
        << QVector<QPointF>{corners[0], {10.51, 0}, corners[3]} << false << QVector<bool>{false, false, false, false};
    QTest::newRow("two 0.003 mm apart in a corner, away from its wall")
        << QVector<QPointF>{corners[1], corners[0], {10.003, 9}, corners[2]} << true
        << QVector<bool>{false, false, true, true, false};
    // Which outline holds another is not known: all that stand in another's box count as touching.
    QTest::newRow("one inside its solid, away from its wall")
        << QVector<QPointF>{{0, 0}} << true << QVector<bool>{true, true};
    QTest::newRow("one inside its solid, others in the corners")
        << QVector<QPointF>{corners[0], {2, 3}, corners[3]} << true << QVector<bool>{true, true, true, true};
}

void TestVectorJob::supportsInAModelsBoxMeetWhereTheyTouch()
{
    QFETCH(QVector<QPointF>, supports);
    QFETCH(bool, meet);
    QFETCH(QVector<bool>, touching);
    QPolygonF model;
    for (int k = 0; k < 200; ++k)
        model << 10.0 * QPointF(std::cos(2.0 * M_PI * k / 200), std::sin(2.0 * M_PI * k / 200));
    model << model.first();
    QVector<QPolygonF> outlines{model};
    Sources sources{{0, 0, false}};
    for (const QPointF& centre : supports) {
        outlines << disc(centre, 0.5);
        sources << TevkSliceCutter::Source{quint32(outlines.size()), 0, false};
    }
    QCOMPARE(TevkOutlineContacts::find(outlines, sources, 0.005, 0.04, false).meet, meet);
    const TevkOutlineContacts::Result result = TevkOutlineContacts::find(outlines, sources, 0.005, 0.04, true);
    QCOMPARE(result.meet, meet);
    QCOMPARE(QVector<bool>(result.touching.begin(), result.touching.end()), touching);
}

void TestVectorJob::aShellThroughItselfIsUnited_data()
{
    QTest::addColumn<QVector<QPolygonF>>("outlines");
    QTest::addColumn<int>("stored"); // polygons of the layer as made
    const QPolygonF box = polygonOf({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
    QTest::newRow("two walks overlapping") << QVector<QPolygonF>{disc({0, 0}, 5), disc({6, 0}, 5)} << 1;
    QTest::newRow("one walk lying across another")
        << QVector<QPolygonF>{disc({0, 0}, 5), QPolygonF(QRectF(-8, -1, 16, 2))} << 1;
    // Half of it in the solid and half beside it: where the walk starts must not count.
    QTest::newRow("a walk partly inside another, starting inside")
        << QVector<QPolygonF>{box, polygonOf({{8, 4}, {12, 4}, {12, 6}, {8, 6}, {8, 4}})} << 1;
    QTest::newRow("a walk partly inside another, starting outside")
        << QVector<QPolygonF>{box, polygonOf({{12, 4}, {12, 6}, {8, 6}, {8, 4}, {12, 4}})} << 1;
    QTest::newRow("a walk inside another, turning the same way")
        << QVector<QPolygonF>{disc({0, 0}, 8), disc({2, 0}, 2)} << 1;
    QTest::newRow("a walk inside an island in a hole")
        << QVector<QPolygonF>{disc({0, 0}, 8), disc({0, 0}, 5, true), disc({0, 0}, 3), disc({0, 0}, 1)} << 3;
    // On its own a shell turned inside out is solid, as the image job's fill takes it.
    QTest::newRow("a shell turned inside out") << QVector<QPolygonF>{disc({0, 0}, 5, true)} << 1;
    QTest::newRow("an outline and its hole") << QVector<QPolygonF>{disc({0, 0}, 5), disc({0, 0}, 2, true)} << 2;
    QTest::newRow("two islands apart") << QVector<QPolygonF>{disc({0, 0}, 2), disc({10, 0}, 2)} << 2;
    QTest::newRow("an island in a hole") << QVector<QPolygonF>{disc({0, 0}, 8), disc({0, 0}, 5, true), disc({0, 0}, 2)}
                                         << 3;
    QTest::newRow("nesting three deep") << QVector<QPolygonF>{disc({0, 0}, 8), disc({0, 0}, 6, true), disc({0, 0}, 4),
                                                              disc({0, 0}, 2, true)}
                                        << 4;
    QTest::newRow("an island in the mouth of a C")
        << QVector<QPolygonF>{polygonOf({{0, 0}, {10, 0}, {10, 2}, {2, 2}, {2, 8}, {10, 8}, {10, 10}, {0, 10}, {0, 0}}),
                              disc({6, 5}, 1)}
        << 2;
    QTest::newRow("two boxes sharing a wall")
        << QVector<QPolygonF>{box, polygonOf({{10, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 0}})} << 1;
    // One walk whose arm leaves the body and comes back into it: the arm's end is covered twice.
    QPolygonF armBackIn = SliceMeshes::walkThroughItself();
    armBackIn << armBackIn.first();
    QTest::newRow("one walk through itself") << QVector<QPolygonF>{armBackIn} << -1;
    // A doubly covered place beside a closed shell turned inside out: summed, the two can cancel
    // out, but each is solid.
    for (const double ratio : {0.25, 0.5, 1.0, 2.0, 4.0}) {
        const double side = 4.0 * std::sqrt(ratio); // the inside-out box against the 4 x 4 overlap
        const QPolygonF insideOut = polygonOf({{30, 0}, {30, side}, {30 + side, side}, {30 + side, 0}, {30, 0}});
        QTest::addRow("two shells overlapping beside an inside-out one of %.2f times the overlap", ratio)
            << QVector<QPolygonF>{box, polygonOf({{6, 6}, {16, 6}, {16, 16}, {6, 16}, {6, 6}}), insideOut} << 2;
        QTest::addRow("one walk through itself beside an inside-out one of %.2f times the overlap", ratio)
            << QVector<QPolygonF>{armBackIn, insideOut} << -1;
        QTest::addRow("a ring with islands beside an inside-out one of %.2f times the overlap", ratio)
            << QVector<QPolygonF>{disc({0, 0}, 8), disc({0, 0}, 5, true), disc({0, 0}, 2), disc({0, 3.5}, 1.5),
                                  insideOut}
            << -1;
    }
    for (const QString name : {"arm_through_top.stl", "arm_through_notched_top.stl"}) {
        // The leg of an arm that rises from the top of a box and comes back down through it.
        QVector<QPolygonF> outlines;
        QVector<TevkSliceCutter::Source> from;
        cutFixtureAt(name, 5.0, outlines, from);
        QTest::addRow("the leg of %s", qPrintable(name)) << outlines << 1;
    }
}

// A shell that runs through itself (common in meshes from other programs) cuts into walks that
// overlap. The printer fills a vector job's layer by the even-odd rule, so a layer is made once as
// the union of its outlines, which both rules light alike; where the cutter started a walk, or
// which walk came first (both follow the order of the faces in the file), must not count.
void TestVectorJob::aShellThroughItselfIsUnited()
{
    QFETCH(QVector<QPolygonF>, outlines);
    QFETCH(int, stored);
    const auto startingAt = [](const QPolygonF& closedOutline, int k) {
        QPolygonF turned;
        const int n = closedOutline.size() - 1;
        for (int i = 0; i <= n; ++i)
            turned << closedOutline[(k + i) % n];
        return turned;
    };
    const auto inMicrometres = [](const QVector<QPolygonF>& polygons) {
        QVector<QPolygonF> scaled;
        for (const QPolygonF& polygon : polygons)
            scaled << QTransform::fromScale(1000.0, 1000.0).map(polygon);
        return scaled;
    };
    const double meant = coveredArea(outlines, ClipperLib::pftNonZero);
    for (int start = 0; start < 4; ++start) {
        for (const bool reversed : {false, true}) {
            QVector<QPolygonF> cut;
            for (const QPolygonF& outline : outlines)
                cut << startingAt(outline, start * (outline.size() - 1) / 4);
            if (reversed)
                std::reverse(cut.begin(), cut.end());
            TevkLayerFilter filter;
            filter.pixelSize = 50;
            filter.resolutionX = 2560;
            filter.resolutionY = 1600;
            filter.infill = 10;
            const QVector<QPolygonF> layer = filter.filterLayer(cut, 0, 0);
            if (stored >= 0)
                QCOMPARE(layer.size(), stored);
            QVERIFY2(std::fabs(filter.layerArea - meant) < 1e-3 * meant,
                     qPrintable(QStringLiteral("%1 of %2 mm²").arg(filter.layerArea).arg(meant)));
            // Each rule lights the layer as made what the non-zero rule lights of the outlines as cut,
            // to the micrometre the layer is made in.
            for (const ClipperLib::PolyFillType rule : {ClipperLib::pftEvenOdd, ClipperLib::pftNonZero}) {
                const double differs =
                    VectorJobs::differingArea(inMicrometres(layer), rule, inMicrometres(cut), ClipperLib::pftNonZero) /
                    1e6;
                QVERIFY2(differs < 1e-3 * meant, qPrintable(QStringLiteral("start %1%2: %3 mm² lit apart")
                                                                .arg(start)
                                                                .arg(reversed ? ", reversed" : "")
                                                                .arg(differs)));
            }
            // And the writer stores it as it is.
            QByteArray bytes;
            QBuffer sink(&bytes);
            sink.open(QIODevice::WriteOnly);
            TevkVectorJobWriter writer(sink, TevkVectorJobWriter::Series::Two, 2560, 1600, 50.0f);
            QCOMPARE(writer.polygonList(layer, 1).count(QByteArray::fromHex("EFFFFFFF")), layer.size());
        }
    }
}

void TestVectorJob::aLayerIsStoredSimpleOnItsGrid_data()
{
    QTest::addColumn<QVector<QPolygonF>>("layer"); // simple in mm, outer borders counter-clockwise
    QTest::addColumn<bool>("seriesOne");
    QTest::addColumn<float>("offset"); // the range's offset factor, both ways
    // No part of it meets another after rounding: every corner given stays within a diagonal step of
    // the stored border.
    QTest::addColumn<bool>("bordersKept");
    // Teeth 0.3 mm wide and 0.05 mm apart at the root, every other one shorter, each leaning towards
    // the next by 0.034 mm at its tip, turned on the plate: rounded corner by corner to 75 µm, teeth
    // are pushed across each other.
    const auto comb = [](double degrees) {
        QVector<QPolygonF> teeth;
        const QTransform turn = QTransform().rotate(degrees);
        for (int k = 0; k < 20; ++k) {
            const double x0 = k * 0.35, length = k % 2 == 0 ? 8.0 : 6.0;
            teeth << turn.map(polygonOf({{x0, 0}, {x0 + 0.3, 0}, {x0 + 0.334, length}, {x0, length}, {x0, 0}}));
        }
        return teeth;
    };
    for (const double degrees : {12.0, 18.0, 28.0})
        QTest::addRow("comb turned by %.0f degrees, first series", degrees) << comb(degrees) << true << 1.0f << false;
    // Holes 0.02 mm apart in a plate: rounded, they run into each other and must stay one hole.
    QVector<QPolygonF> holes{polygonOf({{-5, -5}, {5, -5}, {5, 5}, {-5, 5}, {-5, -5}})};
    for (int k = 0; k < 8; ++k) {
        const double x0 = -4.0 + k * 1.02;
        holes << QTransform().rotate(7.0).map(
            polygonOf({{x0, -3}, {x0, 3.5 + 0.1 * k}, {x0 + 1.0, 3.5}, {x0 + 1.0, -3}, {x0, -3}}));
    }
    QTest::newRow("holes 0.02 mm apart, first series") << holes << true << 1.0f << false;
    // Corners off the micrometre grid once the range's offset factor scales them.
    QTest::newRow("comb scaled by 1.0137, second series") << comb(18.0) << false << 1.0137f << false;
    // A ring faceted finer than the grid: its hole puts it through the union, which must not take
    // the corners of its curves off as if they were spikes.
    const auto circle = [](double radius, int corners, bool clockwise) {
        QPolygonF c;
        for (int k = 0; k <= corners; ++k) {
            const double a = (clockwise ? -1.0 : 1.0) * 2.0 * M_PI * k / corners;
            c << QPointF(radius * std::cos(a), radius * std::sin(a));
        }
        return c;
    };
    for (const int corners : {60, 400})
        QTest::addRow("ring of %d corners a side, first series", corners)
            << QVector<QPolygonF>{circle(4.5, corners, false), circle(3.0, corners, true)} << true << 1.0f << true;
}

// A vector job stores a layer in its series' whole units. Rounded there corner by corner, a layer
// simple in micrometres can cross itself and a printer filling by counting crossings leaves the
// doubled part dark: the writer makes it again on its grid, lighting what the layer lights to
// within the rounding of its borders.
void TestVectorJob::aLayerIsStoredSimpleOnItsGrid()
{
    QFETCH(QVector<QPolygonF>, layer);
    QFETCH(bool, seriesOne);
    QFETCH(float, offset);
    QFETCH(bool, bordersKept);
    QByteArray bytes;
    QBuffer sink(&bytes);
    QVERIFY(sink.open(QIODevice::WriteOnly));
    const float pixelUm = 75.0f;
    TevkVectorJobWriter writer(sink, seriesOne ? TevkVectorJobWriter::Series::One : TevkVectorJobWriter::Series::Two,
                               2560, 1600, pixelUm, [](double t) { return int(t * 6400.0); });
    if (!seriesOne)
        writer.writeVersion(2.0f);
    TevkSliceLayerInfo info = s2Layer();
    info.sliceScale = 1;
    QVector<QPolygonF> outlines;
    for (const QPolygonF& polygon : layer)
        outlines << QTransform::fromScale(offset, offset).map(polygon);
    QVERIFY(writer.writeLayer(outlines, info));
    QVERIFY(writer.writeSummary(0, 0, 1));
    for (const QVector<QPolygonF>& storedLayer : VectorJobs::layersOf(bytes, seriesOne)) {
        const QString notSimple = VectorJobs::exactlySimple(storedLayer);
        QVERIFY2(notSimple.isEmpty(), qPrintable(notSimple));
    }
    // The stored layer lights the layer as given, in the job's units, nothing lost or added but along
    // the borders.
    const double unitMm = seriesOne ? pixelUm / 1000.0 : 0.001;
    QVector<QPolygonF> inUnits;
    double borderUnits = 0.0;
    for (const QPolygonF& polygon : outlines) {
        inUnits << (seriesOne ? QTransform::fromScale(1.0 / unitMm, 1.0 / unitMm)
                                    .map(polygon.translated(2560 * unitMm / 2.0, 1600 * unitMm / 2.0))
                              : QTransform::fromScale(1000.0, 1000.0).map(polygon));
        for (int k = 0; k + 1 < polygon.size(); ++k)
            borderUnits += QLineF(polygon[k], polygon[k + 1]).length() / unitMm;
    }
    const QVector<QVector<QPolygonF>> stored = VectorJobs::layersOf(bytes, seriesOne);
    QCOMPARE(stored.size(), 1);
    const double differs =
        VectorJobs::differingArea(stored[0], ClipperLib::pftEvenOdd, inUnits, ClipperLib::pftNonZero);
    // Each corner moves by less than a unit, a border at most that far.
    QVERIFY2(
        differs <= borderUnits,
        qPrintable(QStringLiteral("%1 square units lit apart along %2 units of border").arg(differs).arg(borderUnits)));
    if (!bordersKept)
        return;
    double farthest = 0.0;
    for (const QPolygonF& polygon : inUnits) {
        for (const QPointF& corner : polygon) {
            double nearest = 1e30;
            for (const QPolygonF& border : stored[0]) {
                for (int k = 0; k < border.size(); ++k) {
                    const QPointF a = border[k], b = border[(k + 1) % border.size()];
                    const QPointF ab = b - a;
                    const double length2 = QPointF::dotProduct(ab, ab);
                    const double t =
                        length2 > 0.0 ? std::clamp(QPointF::dotProduct(corner - a, ab) / length2, 0.0, 1.0) : 0.0;
                    const QPointF off = corner - (a + t * ab);
                    nearest = std::min(nearest, std::hypot(off.x(), off.y()));
                }
            }
            farthest = std::max(farthest, nearest);
        }
    }
    QVERIFY2(farthest <= 1.5,
             qPrintable(QStringLiteral("a corner given lies %1 units off the stored border").arg(farthest)));
}

void TestVectorJob::simpleIsExact_data()
{
    QTest::addColumn<QVector<QPolygonF>>("polygons"); // whole units
    QTest::addColumn<bool>("simple");
    const QPolygonF box = polygonOf({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    const auto reversed = [](QPolygonF polygon) {
        std::reverse(polygon.begin(), polygon.end());
        return polygon;
    };
    const QPolygonF hole = polygonOf({{2, 2}, {8, 2}, {8, 8}, {2, 8}});
    QTest::newRow("a box") << QVector<QPolygonF>{box} << true;
    QTest::newRow("a box and its hole") << QVector<QPolygonF>{box, reversed(hole)} << true;
    QTest::newRow("a hole on its own") << QVector<QPolygonF>{reversed(hole)} << false;
    QTest::newRow("a box inside a box turning its way") << QVector<QPolygonF>{box, hole} << false;
    // Corners of the second on the first's right wall, the wall passing between its two edges there:
    // a crossing at a corner, lit twice over 20 square units.
    QTest::newRow("a crossing through a corner on an edge")
        << QVector<QPolygonF>{box, polygonOf({{5, 3}, {10, 1}, {15, 3}, {15, 5}, {10, 7}, {5, 5}})} << false;
    QTest::newRow("a corner on an edge, from outside")
        << QVector<QPolygonF>{box, polygonOf({{10, 2}, {12, 1}, {12, 7}})} << true;
    QTest::newRow("boxes meeting at a corner")
        << QVector<QPolygonF>{box, polygonOf({{10, 10}, {20, 10}, {20, 20}, {10, 20}})} << true;
    QTest::newRow("a border touching itself at a corner")
        << QVector<QPolygonF>{polygonOf({{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}, {1, 2}, {1, 1}, {0, 1}})} << true;
    QTest::newRow("a border through itself")
        << QVector<QPolygonF>{polygonOf({{0, 0}, {2, 0}, {2, 2}, {1, 2}, {1, -1}, {0, -1}})} << false;
    QTest::newRow("a border through itself at a corner")
        << QVector<QPolygonF>{polygonOf({{0, 0}, {4, 0}, {4, 4}, {2, 4}, {2, 0}, {2, -3}, {0, -3}})} << false;
    // Walls run both ways cancel out; run twice the same way they light twice beside them.
    QTest::newRow("boxes sharing a wall")
        << QVector<QPolygonF>{box, polygonOf({{10, 0}, {20, 0}, {20, 10}, {10, 10}})} << true;
    QTest::newRow("boxes side by side along part of a wall")
        << QVector<QPolygonF>{polygonOf({{0, 0}, {1, 0}, {1, 50}, {0, 50}}),
                              polygonOf({{1, 10}, {2, 10}, {2, 60}, {1, 60}})}
        << true;
    QTest::newRow("boxes overlapping up to a wall in common")
        << QVector<QPolygonF>{polygonOf({{0, 0}, {1, 0}, {1, 50}, {0, 50}}),
                              polygonOf({{-1, 10}, {1, 10}, {1, 60}, {-1, 60}})}
        << false;
    // The border runs through two corners of a hole: half the hole lies outside it, where its turn
    // leaves winding -1. Touching the border from inside at two corners, it is simple.
    QTest::newRow("a hole across its border through two of its corners")
        << QVector<QPolygonF>{polygonOf({{0, 4}, {4, 4}, {4, 8}}), polygonOf({{1, 7}, {3, 7}, {3, 5}, {1, 5}})}
        << false;
    QTest::newRow("a hole inside its border touching it at two corners")
        << QVector<QPolygonF>{polygonOf({{0, 0}, {8, 0}, {8, 8}}), polygonOf({{4, 3}, {6, 6}, {5, 2}, {2, 2}})} << true;
    QTest::newRow("a hole across its border through a corner it ends at")
        << QVector<QPolygonF>{polygonOf({{0, 0}, {8, 0}, {8, 8}}), polygonOf({{6, 6}, {6, 2}, {2, 2}, {2, 4}})}
        << false;
    QTest::newRow("a slit of no width into a box")
        << QVector<QPolygonF>{polygonOf({{0, 0}, {4, 0}, {4, 2}, {8, 2}, {4, 2}, {4, 0}, {10, 0}, {10, 10}, {0, 10}})}
        << true;
    // Bars one above the other, so that the sweep holds 800 edges at once: it goes on beyond what
    // its array takes, and still finds a crossing or a place lit twice at the far end.
    QVector<QPolygonF> bars;
    for (int k = 0; k < 400; ++k)
        bars << polygonOf({{0, 3.0 * k}, {1000, 3.0 * k}, {1000, 3.0 * k + 1}, {0, 3.0 * k + 1}});
    QTest::newRow("400 bars") << bars << true;
    QVector<QPolygonF> crossed = bars;
    crossed << polygonOf({{990, -5}, {995, -5}, {995, 600}, {990, 600}});
    QTest::newRow("400 bars, a post across them at the far end") << crossed << false;
    QVector<QPolygonF> twice = bars;
    twice[399] = polygonOf({{10, 1194}, {990, 1194}, {990, 1195}, {10, 1195}});
    QTest::newRow("400 bars, the last within the one below") << twice << false;
}

// The exact test behind the writer: a crossing that passes through a corner lying on another edge
// counts, as do places lit twice without any crossing.
void TestVectorJob::simpleIsExact()
{
    QFETCH(QVector<QPolygonF>, polygons);
    QFETCH(bool, simple);
    ClipperLib::Paths paths;
    for (const QPolygonF& polygon : polygons) {
        ClipperLib::Path path;
        for (const QPointF& p : polygon)
            path.emplace_back(ClipperLib::cInt(p.x()), ClipperLib::cInt(p.y()));
        paths.push_back(path);
    }
    QCOMPARE(TevkLayerUnion::isSimple(paths), simple);
    QCOMPARE(VectorJobs::exactlySimple(polygons).isEmpty(), simple);
}

namespace {
ClipperLib::cInt gcdOf(ClipperLib::cInt a, ClipperLib::cInt b)
{
    return b == 0 ? std::abs(a) : gcdOf(b, a % b);
}

// A random polygon of 3 to 5 corners on a small grid, counter-clockwise; empty where it has no area.
ClipperLib::Path randomPolygon(std::mt19937& random)
{
    std::uniform_int_distribution<int> coordinate(0, 6), corners(3, 5);
    ClipperLib::Path path;
    for (int c = corners(random); c > 0; --c) {
        const ClipperLib::IntPoint p(coordinate(random), coordinate(random));
        if (path.empty() || !(path.back() == p))
            path.push_back(p);
    }
    while (path.size() > 1 && path.back() == path.front())
        path.pop_back();
    if (path.size() < 3 || ClipperLib::Area(path) == 0.0)
        return {};
    if (ClipperLib::Area(path) < 0.0)
        ClipperLib::ReversePath(path);
    return path;
}

// A hole of the outer path, clockwise, with one to three of its corners on the outer path's edges
// (grid points along them, often two on one edge, as snap rounding leaves a hole pushed across its
// border) and the rest anywhere near: inside, across the border or along it. `across`: two corners
// on one edge and one on each side of it, so that the edge runs through the hole.
ClipperLib::Path holeOnBorder(const ClipperLib::Path& outer, std::mt19937& random, bool across)
{
    std::uniform_int_distribution<int> coordinate(0, 6), onBorder(1, 3), free(1, 2);
    const std::size_t edge = std::uniform_int_distribution<std::size_t>(0, outer.size() - 1)(random);
    const auto pointOnBorder = [&]() {
        const std::size_t k =
            random() % 2 == 0 ? edge : std::uniform_int_distribution<std::size_t>(0, outer.size() - 1)(random);
        const ClipperLib::IntPoint a = outer[k], b = outer[(k + 1) % outer.size()];
        const ClipperLib::cInt g = gcdOf(b.X - a.X, b.Y - a.Y);
        const ClipperLib::cInt t = std::uniform_int_distribution<ClipperLib::cInt>(0, g)(random);
        return ClipperLib::IntPoint(a.X + t * ((b.X - a.X) / g), a.Y + t * ((b.Y - a.Y) / g));
    };
    // Most free corners inside the border or on it, the rest anywhere.
    const auto freePoint = [&]() {
        ClipperLib::IntPoint p(coordinate(random), coordinate(random));
        for (int tries = random() % 3 == 0 ? 0 : 10; tries > 0 && ClipperLib::PointInPolygon(p, outer) == 0; --tries)
            p = ClipperLib::IntPoint(coordinate(random), coordinate(random));
        return p;
    };
    ClipperLib::Path hole;
    if (across) {
        const ClipperLib::IntPoint a = outer[edge], b = outer[(edge + 1) % outer.size()];
        const auto side = [&](const ClipperLib::IntPoint& p) {
            const ClipperLib::cInt v = (b.X - a.X) * (p.Y - a.Y) - (b.Y - a.Y) * (p.X - a.X);
            return v > 0 ? 1 : v < 0 ? -1 : 0;
        };
        const auto onSide = [&](int wanted) {
            ClipperLib::IntPoint p(coordinate(random), coordinate(random));
            for (int tries = 0; tries < 50 && side(p) != wanted; ++tries)
                p = ClipperLib::IntPoint(coordinate(random), coordinate(random));
            return p;
        };
        const ClipperLib::cInt g = gcdOf(b.X - a.X, b.Y - a.Y);
        std::uniform_int_distribution<ClipperLib::cInt> along(0, g);
        const ClipperLib::cInt t1 = along(random), t2 = along(random);
        const auto at = [&](ClipperLib::cInt t) {
            return ClipperLib::IntPoint(a.X + t * ((b.X - a.X) / g), a.Y + t * ((b.Y - a.Y) / g));
        };
        hole = {at(t1), onSide(1), at(t2), onSide(-1)};
    } else {
        for (int c = onBorder(random); c > 0; --c)
            hole.push_back(pointOnBorder());
        for (int c = free(random); c > 0; --c)
            hole.insert(hole.begin() + std::uniform_int_distribution<int>(0, int(hole.size()))(random), freePoint());
    }
    hole.erase(std::unique(hole.begin(), hole.end()), hole.end());
    while (hole.size() > 1 && hole.back() == hole.front())
        hole.pop_back();
    if (hole.size() < 3 || ClipperLib::Area(hole) == 0.0)
        return {};
    if (ClipperLib::Area(hole) > 0.0)
        ClipperLib::ReversePath(hole);
    return hole;
}
} // namespace

// Small polygons on a small grid meet in every way: at corners, along edges, corners on edges, and
// holes with corners on their border, inside it, across it or along it. The sweep and the strips of
// the tests' own exact check of the windings agree on each.
void TestVectorJob::simpleAgreesWithSlabs()
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> count(1, 3);
    int compared = 0, notSimple = 0, holes = 0, holesSimple = 0;
    for (int trial = 0; compared < 20000 && trial < 40000; ++trial) {
        ClipperLib::Paths paths;
        // Every other layout: a part and its hole with corners on the border, maybe another part.
        const bool withHole = trial % 2 == 1;
        if (withHole) {
            const ClipperLib::Path outer = randomPolygon(random);
            if (outer.empty())
                continue;
            const ClipperLib::Path hole = holeOnBorder(outer, random, trial % 4 == 3);
            if (hole.empty())
                continue;
            paths = {outer, hole};
            if (trial % 6 == 1) {
                const ClipperLib::Path other = randomPolygon(random);
                if (!other.empty())
                    paths.push_back(other);
            }
        } else {
            for (int k = count(random); k > 0; --k) {
                ClipperLib::Path path = randomPolygon(random);
                if (path.empty())
                    continue;
                if (random() % 2 == 0)
                    ClipperLib::ReversePath(path);
                paths.push_back(path);
            }
        }
        if (paths.empty())
            continue;
        QVector<QPolygonF> polygons;
        for (const ClipperLib::Path& path : paths) {
            QPolygonF polygon;
            for (const ClipperLib::IntPoint& p : path)
                polygon << QPointF(p.X, p.Y);
            polygons << polygon;
        }
        const QString slabs = VectorJobs::exactlySimple(polygons);
        const bool simple = TevkLayerUnion::isSimple(paths);
        // The same scaled far past what 64-bit products hold once sheared: the sweep's wide form.
        ClipperLib::Paths scaled = paths;
        for (ClipperLib::Path& path : scaled) {
            for (ClipperLib::IntPoint& p : path)
                p = ClipperLib::IntPoint(p.X * 4194305, p.Y * 4194305);
        }
        QCOMPARE(TevkLayerUnion::isSimple(scaled), simple);
        QVERIFY2(simple == slabs.isEmpty(),
                 qPrintable(QStringLiteral("trial %1: sweep %2, strips '%3'").arg(trial).arg(simple).arg(slabs)));
        ++compared;
        notSimple += simple ? 0 : 1;
        holes += withHole ? 1 : 0;
        holesSimple += withHole && simple ? 1 : 0;
    }
    // Both kinds came up often enough to count, with holes on their borders and without.
    QVERIFY2(compared == 20000 && notSimple > 1000 && compared - notSimple > 1000 && holesSimple > 300 &&
                 holes - holesSimple > 500,
             qPrintable(QStringLiteral("%1 compared, %2 not simple, %3 with holes of which %4 simple")
                            .arg(compared)
                            .arg(notSimple)
                            .arg(holes)
                            .arg(holesSimple)));
}

namespace {
// A layer laid out in the first series' screen units (75 µm, slice scale 1), and the boxes of its
// parts that are a unit wide or more: each must keep light once stored.
struct UnitLayer
{
    QVector<QPolygonF> polygons;
    QVector<QRectF> parts;
};

QPolygonF regular(const QPointF& centre, double radius, int corners, double turn)
{
    QPolygonF polygon;
    for (int k = 0; k < corners; ++k) {
        const double a = turn + 2.0 * M_PI * k / corners;
        polygon << centre + radius * QPointF(std::cos(a), std::sin(a));
    }
    return polygon;
}

QPolygonF reversedPolygon(QPolygonF polygon)
{
    std::reverse(polygon.begin(), polygon.end());
    return polygon;
}

// Pins 0.1 mm across (1.33 units): squares turned 74 degrees and 16-gons, at 24 offsets on the grid.
UnitLayer pins(const QPointF& at)
{
    UnitLayer layer;
    for (int k = 0; k < 24; ++k) {
        const QPointF centre = at + QPointF(4.0 * k + k / 24.0, (k % 6) / 6.0 + 5.0 * (k % 2));
        layer.polygons << (k % 2 == 0 ? regular(centre, 1.33 / std::sqrt(2.0), 4, qDegreesToRadians(74.0 + k))
                                      : regular(centre, 1.33 / 2.0, 16, k / 24.0));
        layer.parts << QRectF(centre - QPointF(1.2, 1.2), QSizeF(2.4, 2.4));
    }
    return layer;
}

// Teeth 4 units wide, 0.6 apart at the root, leaning by 0.45 towards the next at their tips.
UnitLayer comb(const QPointF& at, double degrees)
{
    UnitLayer layer;
    const QTransform turn = QTransform().translate(at.x(), at.y()).rotate(degrees);
    for (int k = 0; k < 20; ++k) {
        const double x0 = k * 4.6, length = k % 2 == 0 ? 100.0 : 80.0;
        layer.polygons << turn.map(QPolygonF({{x0, 0}, {x0 + 4.0, 0}, {x0 + 4.45, length}, {x0, length}}));
        layer.parts << turn.map(QPolygonF(QRectF(x0 + 1.0, 10.0, 2.0, 60.0))).boundingRect();
    }
    return layer;
}

// A layer given in the first series' screen units (75 µm, slice scale 1), as stored.
QVector<QPolygonF> storedInUnits(const QVector<QPolygonF>& polygons)
{
    constexpr double kUnitMm = 0.075;
    QVector<QPolygonF> outlines;
    for (const QPolygonF& polygon : polygons)
        outlines
            << QTransform().translate(-2560 * kUnitMm / 2, -1600 * kUnitMm / 2).scale(kUnitMm, kUnitMm).map(polygon);
    QByteArray bytes;
    QBuffer sink(&bytes);
    sink.open(QIODevice::WriteOnly);
    TevkVectorJobWriter writer(sink, TevkVectorJobWriter::Series::One, 2560, 1600, 75.0f,
                               [](double t) { return int(t * 6400.0); });
    TevkSliceLayerInfo info = s2Layer();
    info.sliceScale = 1;
    writer.writeLayer(outlines, info);
    writer.writeSummary(0, 0, 1);
    return VectorJobs::layersOf(bytes, true).value(0);
}

// Polygons compared as regions' borders: each without its closing corner and started at its least
// corner, the list sorted.
QVector<QPolygonF> asBorders(QVector<QPolygonF> polygons)
{
    const auto before = [](const QPointF& a, const QPointF& b) {
        return a.x() < b.x() || (a.x() == b.x() && a.y() < b.y());
    };
    for (QPolygonF& polygon : polygons) {
        if (polygon.size() > 1 && polygon.first() == polygon.last())
            polygon.removeLast();
        std::rotate(polygon.begin(), std::min_element(polygon.begin(), polygon.end(), before), polygon.end());
    }
    std::sort(polygons.begin(), polygons.end(), [&before](const QPolygonF& a, const QPolygonF& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), before);
    });
    return polygons;
}

UnitLayer joined(const QVector<UnitLayer>& layers)
{
    UnitLayer all;
    for (const UnitLayer& layer : layers) {
        all.polygons += layer.polygons;
        all.parts += layer.parts;
    }
    return all;
}
} // namespace

void TestVectorJob::everyLayerIsStoredSimpleAndWhole_data()
{
    QTest::addColumn<QVector<QPolygonF>>("polygons"); // screen units
    QTest::addColumn<QVector<QRectF>>("parts");
    const auto row = [](const QString& name, const UnitLayer& layer) {
        QTest::newRow(qPrintable(name)) << layer.polygons << layer.parts;
    };
    const QPolygonF plate = QPolygonF(QRectF(90, 90, 120, 40));
    row("pins apart", pins({100, 100}));
    UnitLayer inHole = pins({100, 100});
    inHole.polygons << QPolygonF(QRectF(80, 80, 140, 60)) << reversedPolygon(plate);
    row("pins in a plate's hole", inHole);
    // Teeth crossing when rounded, in the same hole: the group goes through the union.
    UnitLayer withComb = joined({pins({100, 100}), comb({150, 92}, 80.0)});
    withComb.polygons << QPolygonF(QRectF(80, 80, 180, 140)) << reversedPolygon(QPolygonF(QRectF(90, 90, 160, 120)));
    row("pins beside a comb crossing itself, in a hole", withComb);
    for (const double degrees : {12.0, 18.0, 28.0, 74.0})
        row(QStringLiteral("comb turned by %1 degrees").arg(degrees), comb({300, 300}, degrees));
    {
        // Slivers 0.3 units wide along a plate's wall, 0.2 off it.
        UnitLayer slivers;
        slivers.polygons << QPolygonF(QRectF(100, 100, 50, 50));
        slivers.parts << QRectF(110, 110, 30, 30);
        for (int k = 0; k < 12; ++k) {
            const double y = 102 + 4 * k + k / 12.0;
            slivers.polygons << QPolygonF({{150.2 + k / 24.0, y}, {150.5 + k / 24.0, y}, {150.2 + k / 24.0, y + 3.7}});
        }
        row("slivers along a wall", slivers);
    }
    for (const double degrees : {7.0, 33.0, 45.0}) {
        // Bars a unit wide, 0.4 apart.
        UnitLayer grating;
        const QTransform turn = QTransform().translate(400, 400).rotate(degrees);
        for (int k = 0; k < 30; ++k) {
            grating.polygons << turn.map(QPolygonF(QRectF(k * 1.4 + k / 30.0, 0, 1.0, 60)));
            grating.parts << turn.map(QPolygonF(QRectF(k * 1.4 + k / 30.0, 20, 1.0, 20))).boundingRect();
        }
        row(QStringLiteral("grating turned by %1 degrees").arg(degrees), grating);
    }
    {
        // A star of 60 spikes, their tips narrower than a unit, around a hole.
        UnitLayer star;
        QPolygonF outline;
        for (int k = 0; k < 120; ++k) {
            const double a = M_PI * k / 60, r = k % 2 == 0 ? 30.0 : 9.0;
            outline << QPointF(500.3, 500.7) + r * QPointF(std::cos(a), std::sin(a));
        }
        star.polygons << outline << reversedPolygon(regular({500.3, 500.7}, 5.0, 40, 0.0));
        star.parts << QRectF(500.3 - 8.0, 500.7 - 8.0, 3.0, 16.0);
        row("star around a hole", star);
    }
    {
        // Rings whose borders come within 0.3 units of each other, and a disc inside a disc turning
        // its way: each lies about one centre, but only rings that keep apart may be kept as they are.
        UnitLayer rings;
        rings.polygons << regular({500.4, 300.3}, 20.0, 64, 0.0)
                       << reversedPolygon(regular({500.4, 300.3}, 19.7, 64, 0.02))
                       << regular({560.2, 300.6}, 20.0, 48, 0.0) << regular({560.2, 300.6}, 10.0, 48, 0.0);
        rings.parts << QRectF(555, 295, 10, 10);
        row("rings all but touching, a disc in a disc", rings);
    }
    {
        // Wedges from a common centre, 0.3 units apart near it.
        UnitLayer fan;
        const QPointF centre(600.4, 600.6);
        for (int k = 0; k < 24; ++k) {
            const double a0 = 2.0 * M_PI * k / 24, a1 = 2.0 * M_PI * (k + 0.9) / 24;
            fan.polygons << QPolygonF({centre + 0.3 * QPointF(std::cos(a0 + 0.05), std::sin(a0 + 0.05)),
                                       centre + 40.0 * QPointF(std::cos(a0), std::sin(a0)),
                                       centre + 40.0 * QPointF(std::cos(a1), std::sin(a1))});
            const QPointF mid = centre + 35.0 * QPointF(std::cos((a0 + a1) / 2), std::sin((a0 + a1) / 2));
            fan.parts << QRectF(mid - QPointF(1, 1), QSizeF(2, 2));
        }
        row("fan of wedges", fan);
    }
    {
        // Two wedges 10 units wide tapering to tips that pass 1 unit into each other: united there,
        // each keeps its length up to where it is a unit wide (54 units from its base).
        UnitLayer wedges;
        wedges.polygons << QPolygonF({{100, 300}, {161, 305}, {100, 310}})
                        << QPolygonF({{220, 310.2}, {159, 305.2}, {220, 300.2}});
        wedges.parts << QRectF(152, 304, 2, 2) << QRectF(166, 304.2, 2, 2);
        row("wedges tip through tip", wedges);
    }
    {
        // Text 10 units high: strokes of about a unit.
        QPainterPath text;
        text.addText(QPointF(0, 0), QFont(QStringLiteral("DejaVu Sans"), 10), QStringLiteral("Tevk 8&@%"));
        ClipperLib::Clipper clipper;
        for (const QPolygonF& polygon : text.toSubpathPolygons(QTransform().translate(700, 700).scale(1.0, -1.0))) {
            ClipperLib::Path path;
            for (const QPointF& p : polygon)
                path.emplace_back(ClipperLib::cInt(std::llround(p.x() * 1000.0)),
                                  ClipperLib::cInt(std::llround(p.y() * 1000.0)));
            clipper.AddPath(path, ClipperLib::ptSubject, true);
        }
        ClipperLib::Paths glyphs;
        clipper.Execute(ClipperLib::ctUnion, glyphs, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
        UnitLayer layer;
        for (const ClipperLib::Path& path : glyphs) {
            QPolygonF polygon;
            for (const ClipperLib::IntPoint& p : path)
                polygon << QPointF(p.X / 1000.0, p.Y / 1000.0);
            layer.polygons << polygon;
        }
        row("text", layer);
    }
    {
        // The first box's right wall through corners of the second, given as they are.
        UnitLayer corners;
        corners.polygons << QPolygonF(QRectF(800, 800, 10, 10))
                         << QPolygonF({{805, 803}, {810, 801}, {815, 803}, {815, 805}, {810, 807}, {805, 805}});
        corners.parts << QRectF(801, 801, 3, 3) << QRectF(812, 803, 2, 2);
        row("a crossing through a corner on an edge", corners);
    }
    // Random layers: thin quads of 0.3 to 3 units at any angle, united as the slicer unites a layer.
    std::mt19937 random(11);
    std::uniform_real_distribution<double> place(0.0, 40.0), width(0.3, 3.0), length(2.0, 30.0), angle(0.0, M_PI);
    for (int k = 0; k < 60; ++k) {
        ClipperLib::Clipper clipper;
        UnitLayer layer;
        for (int q = 0; q < 25; ++q) {
            const QPointF at(200 + place(random), 600 + place(random));
            const double w = width(random), l = length(random), a = angle(random);
            const QPointF along(std::cos(a), std::sin(a)), across(-std::sin(a), std::cos(a));
            const QPolygonF quad({at, at + l * along, at + l * along + w * across, at + w * across});
            ClipperLib::Path path;
            for (const QPointF& p : quad)
                path.emplace_back(ClipperLib::cInt(std::llround(p.x() * 1000.0)),
                                  ClipperLib::cInt(std::llround(p.y() * 1000.0)));
            clipper.AddPath(path, ClipperLib::ptSubject, true);
            if (w >= 1.0)
                layer.parts << QRectF(at + 0.5 * l * along + 0.5 * w * across - QPointF(0.5, 0.5), QSizeF(1.0, 1.0));
        }
        ClipperLib::Paths united;
        clipper.Execute(ClipperLib::ctUnion, united, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
        for (const ClipperLib::Path& path : united) {
            QPolygonF polygon;
            for (const ClipperLib::IntPoint& p : path)
                polygon << QPointF(p.X / 1000.0, p.Y / 1000.0);
            layer.polygons << polygon;
        }
        row(QStringLiteral("random thin quads %1").arg(k), layer);
    }
}

// Whatever a layer holds, its stored form lights each place once or not at all on the first
// series' grid, by an exact test (so a printer lights alike by either fill rule), keeps light in
// every part a unit wide or more, and lights what the layer lights but along its borders.
void TestVectorJob::everyLayerIsStoredSimpleAndWhole()
{
    QFETCH(QVector<QPolygonF>, polygons);
    QFETCH(QVector<QRectF>, parts);
    double borderUnits = 0.0;
    for (const QPolygonF& polygon : polygons) {
        for (int k = 0; k < polygon.size(); ++k)
            borderUnits += QLineF(polygon[k], polygon[(k + 1) % polygon.size()]).length();
    }
    const QVector<QPolygonF> stored = storedInUnits(polygons);
    QVERIFY(!stored.isEmpty());
    const QString notSimple = VectorJobs::exactlySimple(stored);
    QVERIFY2(notSimple.isEmpty(), qPrintable(notSimple));
    for (const QRectF& part : parts) {
        QVERIFY2(VectorJobs::litWithin(stored, part) > 0.0, qPrintable(QStringLiteral("nothing lit in %1, %2 to %3, %4")
                                                                           .arg(part.left())
                                                                           .arg(part.top())
                                                                           .arg(part.right())
                                                                           .arg(part.bottom())));
    }
    const double differs = VectorJobs::differingArea(stored, ClipperLib::pftNonZero, polygons, ClipperLib::pftNonZero);
    QVERIFY2(
        differs <= borderUnits,
        qPrintable(QStringLiteral("%1 square units lit apart along %2 units of border").arg(differs).arg(borderUnits)));
}

// Pins 0.1 mm across (1.33 pixels of 75 µm), squares turned 74 degrees and 16-gons, at 24 offsets on
// the grid: cut, made into layers by the filter and stored as the slicer does, each lights its
// place in every layer, and every layer is simple on the grid.
void TestVectorJob::pinsAreKeptThroughCutAndFilter()
{
    constexpr double kPixelMm = 0.075;
    QVector<TestMesh> pins;
    QVector<QPointF> centres;
    for (int k = 0; k < 24; ++k) {
        const QPointF centre(-10.0 + 0.6 * k + kPixelMm * k / 24.0, kPixelMm * (k % 6) / 6.0);
        QPolygonF outline;
        const int corners = k % 2 == 0 ? 4 : 16;
        const double radius = k % 2 == 0 ? 0.05 * std::sqrt(2.0) : 0.05;
        for (int c = 0; c <= corners; ++c) {
            const double a = (k % 2 == 0 ? qDegreesToRadians(74.0) : 0.0) + 2.0 * M_PI * c / corners;
            outline << centre + radius * QPointF(std::cos(a), std::sin(a));
        }
        pins << SliceMeshes::prism(outline, 0.0f, 1.0f);
        centres << centre;
    }
    const TestMesh mesh = SliceMeshes::merged(pins);
    std::vector<double> heights;
    for (int layer = 0; layer < 20; ++layer)
        heights.push_back(0.025 + 0.05 * layer);
    TevkSliceCutter cutter;
    cutter.setThreadCount(1);
    cutter.setLayers(heights, TevkSliceCutter::slabStarts(0.0, 2.0));
    TevkSliceCutter::Outlines cut;
    cutter.cutMeshes({mesh.view()}, cut, {}, {}, nullptr);
    QByteArray bytes;
    QBuffer sink(&bytes);
    QVERIFY(sink.open(QIODevice::WriteOnly));
    TevkVectorJobWriter writer(sink, TevkVectorJobWriter::Series::One, 2560, 1600, 75.0f,
                               [](double t) { return int(t * 6400.0); });
    TevkSliceLayerInfo info = s2Layer();
    info.sliceScale = 1;
    for (int layer = 0; layer < int(heights.size()); ++layer) {
        TevkLayerFilter filter;
        filter.pixelSize = 75;
        filter.resolutionX = 2560;
        filter.resolutionY = 1600;
        filter.infill = 10;
        QVERIFY(writer.writeLayer(filter.filterLayer(cut.value(layer), 0, 0), info));
    }
    QVERIFY(writer.writeSummary(0, 0, int(heights.size())));
    const QVector<QVector<QPolygonF>> stored = VectorJobs::layersOf(bytes, true);
    QCOMPARE(stored.size(), int(heights.size()));
    for (int layer = 0; layer < stored.size(); ++layer) {
        const QString notSimple = VectorJobs::exactlySimple(stored[layer]);
        QVERIFY2(notSimple.isEmpty(), qPrintable(QStringLiteral("layer %1: %2").arg(layer).arg(notSimple)));
        for (int k = 0; k < centres.size(); ++k) {
            const QPointF at = writer.transformToScreen(centres[k], 1);
            QVERIFY2(VectorJobs::litWithin(stored[layer], QRectF(at - QPointF(1.2, 1.2), QSizeF(2.4, 2.4))) > 0.0,
                     qPrintable(QStringLiteral("layer %1: pin %2 lost").arg(layer).arg(k)));
        }
    }
}

void TestVectorJob::aLonePinKeepsItsLightAnywhereOnTheGrid_data()
{
    QTest::addColumn<int>("facets");
    for (const int facets : {8, 16, 64})
        QTest::addRow("%d facets", facets) << facets;
}

// A pin 0.1 mm across (1.33 units of 75 µm) whose centre lies on a grid point has every corner
// rounded to that point or one beside it: spikes of no area. Alone in its layer (a lone model stands
// on the plate's centre, a grid point) it is still lit in every layer, cut and filtered as the
// slicer does, and so it is at any other place on the grid.
void TestVectorJob::aLonePinKeepsItsLightAnywhereOnTheGrid()
{
    QFETCH(int, facets);
    const auto pinAt = [facets](const QPointF& centre) {
        QPolygonF outline;
        for (int c = 0; c <= facets; ++c) {
            const double a = 2.0 * M_PI * c / facets;
            outline << centre + 0.05 * QPointF(std::cos(a), std::sin(a));
        }
        return outline;
    };
    const auto writer = [](QBuffer& sink) {
        return TevkVectorJobWriter(sink, TevkVectorJobWriter::Series::One, 2560, 1600, 75.0f,
                                   [](double t) { return int(t * 6400.0); });
    };
    TevkSliceLayerInfo info = s2Layer();
    info.sliceScale = 1;
    // On the plate's centre, cut and filtered.
    {
        std::vector<double> heights;
        for (int layer = 0; layer < 20; ++layer)
            heights.push_back(0.025 + 0.05 * layer);
        TevkSliceCutter cutter;
        cutter.setThreadCount(1);
        cutter.setLayers(heights, TevkSliceCutter::slabStarts(0.0, 2.0));
        TevkSliceCutter::Outlines cut;
        const TestMesh mesh = SliceMeshes::prism(pinAt({0.0, 0.0}), 0.0f, 1.0f);
        cutter.cutMeshes({mesh.view()}, cut, {}, {}, nullptr);
        QByteArray bytes;
        QBuffer sink(&bytes);
        QVERIFY(sink.open(QIODevice::WriteOnly));
        TevkVectorJobWriter job = writer(sink);
        for (int layer = 0; layer < int(heights.size()); ++layer) {
            TevkLayerFilter filter;
            filter.pixelSize = 75;
            filter.resolutionX = 2560;
            filter.resolutionY = 1600;
            filter.infill = 10;
            const QVector<QPolygonF> outlines = filter.filterLayer(cut.value(layer), 0, 0);
            QVERIFY(!outlines.isEmpty());
            QVERIFY(job.writeLayer(outlines, info));
        }
        QVERIFY(job.writeSummary(0, 0, int(heights.size())));
        const QVector<QVector<QPolygonF>> stored = VectorJobs::layersOf(bytes, true);
        QCOMPARE(stored.size(), int(heights.size()));
        for (int layer = 0; layer < stored.size(); ++layer) {
            QVERIFY2(VectorJobs::exactlySimple(stored[layer]).isEmpty(), qPrintable(QString::number(layer)));
            QVERIFY2(VectorJobs::litWithin(stored[layer], QRectF(1279.0, 799.0, 2.0, 2.0)) > 0.0,
                     qPrintable(QStringLiteral("layer %1: the pin on the plate's centre is lost").arg(layer)));
        }
    }
    // At random places, one layer each, as the filter hands them over (whole micrometres).
    std::mt19937 random{unsigned(facets)};
    std::uniform_real_distribution<double> x(-90.0, 90.0), y(-55.0, 55.0);
    QVector<QPointF> centres;
    QByteArray bytes;
    QBuffer sink(&bytes);
    QVERIFY(sink.open(QIODevice::WriteOnly));
    TevkVectorJobWriter job = writer(sink);
    for (int k = 0; k < 10000; ++k) {
        // Every fourth on a grid point or within 0.03 units of one.
        QPointF centre(std::round(x(random) * 1000.0) / 1000.0, std::round(y(random) * 1000.0) / 1000.0);
        if (k % 4 == 0)
            centre = QPointF(0.075 * std::round(centre.x() / 0.075) + 0.002 * (k % 3 - 1),
                             0.075 * std::round(centre.y() / 0.075) + 0.002 * (k % 5 - 2) / 2.0);
        QPolygonF outline;
        for (const QPointF& p : pinAt(centre))
            outline << QPointF(std::round(p.x() * 1000.0) / 1000.0, std::round(p.y() * 1000.0) / 1000.0);
        QVERIFY(job.writeLayer({outline}, info));
        centres << job.transformToScreen(centre, 1);
    }
    QVERIFY(job.writeSummary(0, 0, centres.size()));
    const QVector<QVector<QPolygonF>> stored = VectorJobs::layersOf(bytes, true);
    QCOMPARE(stored.size(), centres.size());
    for (int k = 0; k < stored.size(); ++k) {
        const QRectF near(centres[k] - QPointF(1.0, 1.0), QSizeF(2.0, 2.0));
        QVERIFY2(VectorJobs::litWithin(stored[k], near) > 0.0,
                 qPrintable(QStringLiteral("pin %1 at %2, %3 lost").arg(k).arg(centres[k].x()).arg(centres[k].y())));
        QVERIFY2(VectorJobs::exactlySimple(stored[k]).isEmpty(), qPrintable(QString::number(k)));
    }
}

// A speck that rounds to no area where its grid square's side falls on a word the format reserves
// (6911 is 1A FF, 7167 is 1B FF, reachable at slice scale 4) is lit in the square beside, and no word
// of it is a marker (a reader would take the layer apart there).
void TestVectorJob::aSpeckOnAWordTheFormatReservesIsLitBeside()
{
    QByteArray bytes;
    QBuffer sink(&bytes);
    QVERIFY(sink.open(QIODevice::WriteOnly));
    TevkVectorJobWriter writer(sink, TevkVectorJobWriter::Series::One, 2560, 1600, 75.0f,
                               [](double t) { return int(t * 6400.0); });
    TevkSliceLayerInfo info = s2Layer();
    info.sliceScale = 4;
    QVector<QPointF> centres; // screen units
    for (const double unit : {6911.0, 7167.0}) {
        for (const double off : {-0.5, -0.3, 0.0, 0.3, 0.7}) {
            centres << QPointF(unit + off, 3000.0);
            // Screen units of 18.75 µm back to plate millimetres; a speck 0.6 units across.
            const QPointF centre((unit + off) * 0.01875 - 96.0, 3000.0 * 0.01875 - 60.0);
            QPolygonF speck;
            for (int c = 0; c < 8; ++c)
                speck << centre + 0.3 * 0.01875 * QPointF(std::cos(M_PI * c / 4.0), std::sin(M_PI * c / 4.0));
            QVERIFY(writer.writeLayer({speck}, info));
        }
    }
    QVERIFY(writer.writeSummary(0, 0, centres.size()));
    const QVector<QVector<QPolygonF>> stored = VectorJobs::layersOf(bytes, true);
    QCOMPARE(stored.size(), centres.size());
    for (int k = 0; k < stored.size(); ++k) {
        QVERIFY2(VectorJobs::litWithin(stored[k], QRectF(centres[k] - QPointF(2.0, 2.0), QSizeF(4.0, 4.0))) > 0.0,
                 qPrintable(QStringLiteral("speck at %1 lost").arg(centres[k].x())));
        for (const QPolygonF& polygon : stored[k]) {
            for (const QPointF& p : polygon)
                QVERIFY(p.x() != 6911.0 && p.x() != 7167.0);
        }
    }
}

namespace {
// A random layout of parts at least a unit wide (regular polygons, bars at any angle), none within
// a few hundredths of a unit of another, some in a frame's hole; screen units. `parts` gets each
// part's own outline.
QVector<QPolygonF> randomLayout(std::mt19937& random, QVector<QPolygonF>& parts)
{
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const QPointF origin(100.0 + 2000.0 * unit(random), 100.0 + 1300.0 * unit(random));
    QVector<QPolygonF> layout;
    struct Placed
    {
        QPointF centre;
        double radius;
    };
    std::vector<Placed> placed;
    const bool framed = random() % 2 == 0;
    if (framed) {
        layout << QPolygonF(QRectF(origin - QPointF(3.0, 3.0), QSizeF(26.0, 26.0)))
               << reversedPolygon(QPolygonF(QRectF(origin, QSizeF(20.0, 20.0))));
        parts << layout[0];
    }
    const int count = 3 + int(random() % 10);
    for (int tries = 0; parts.size() < count + (framed ? 1 : 0) && tries < 200; ++tries) {
        QPolygonF part;
        double radius = 0.0;
        const QPointF centre = origin + QPointF(1.0 + 18.0 * unit(random), 1.0 + 18.0 * unit(random));
        const double turn = 2.0 * M_PI * unit(random);
        if (random() % 3 == 0) {
            const double width = 1.0 + unit(random), length = 2.0 + 6.0 * unit(random);
            part = QTransform()
                       .translate(centre.x(), centre.y())
                       .rotateRadians(turn)
                       .map(QPolygonF(QRectF(-length / 2, -width / 2, length, width)));
            radius = std::hypot(width, length) / 2.0;
        } else {
            // Inscribed radius from half a unit up.
            const int corners = 4 + int(random() % 13);
            radius = (0.5 + unit(random)) / std::cos(M_PI / corners);
            part = regular(centre, radius, corners, turn);
        }
        const double gap = 0.03 + 0.5 * unit(random);
        const QRectF inside(origin, QSizeF(20.0, 20.0));
        if (framed && !inside.adjusted(radius + gap, radius + gap, -radius - gap, -radius - gap).contains(centre))
            continue;
        if (std::any_of(placed.begin(), placed.end(), [&](const Placed& other) {
                return QLineF(other.centre, centre).length() < other.radius + radius + gap;
            }))
            continue;
        placed.push_back({centre, radius});
        layout << part;
        parts << part;
    }
    return layout;
}
} // namespace

// Layouts of parts at least a unit wide anywhere on the grid, simple as given: every part keeps
// light of its own once stored, and the stored layer is simple.
void TestVectorJob::everyPartAUnitWideIsKeptInRandomLayouts()
{
    std::mt19937 random(19);
    int checked = 0;
    for (int trial = 0; trial < 5000; ++trial) {
        QVector<QPolygonF> parts;
        const QVector<QPolygonF> layout = randomLayout(random, parts);
        const QVector<QPolygonF> stored = storedInUnits(layout);
        const QString notSimple = VectorJobs::exactlySimple(stored);
        QVERIFY2(notSimple.isEmpty(), qPrintable(QStringLiteral("layout %1: %2").arg(trial).arg(notSimple)));
        for (const QPolygonF& part : parts) {
            QVERIFY2(VectorJobs::litWithin(stored, part) > 0.0,
                     qPrintable(QStringLiteral("layout %1: the part about %2, %3 is lost")
                                    .arg(trial)
                                    .arg(part.boundingRect().center().x())
                                    .arg(part.boundingRect().center().y())));
            ++checked;
        }
    }
    QVERIFY(checked > 20000);
}

void TestVectorJob::aLayerSimpleAsCutKeepsItsPaths_data()
{
    QTest::addColumn<QVector<QPolygonF>>("polygons"); // screen units, simple as given
    // Whether every part stays its own: a random layout may hold holes and slivers narrower than a
    // unit, which may close; there only the order of parts and corners is looked at.
    QTest::addColumn<bool>("everyPart");
    // A corner 0.05 units under another part's edge: rounded each on its own, the corner goes to the
    // unit above the rounded edge, inside the other part.
    QTest::newRow("a corner just under an edge")
        << QVector<QPolygonF>{QPolygonF({{200, 200.4}, {210, 201.4}, {210, 210}, {200, 210}}),
                              QPolygonF({{203, 195}, {207, 195}, {205, 200.85}})}
        << true;
    for (const double degrees : {12.0, 18.0, 28.0, 74.0})
        QTest::addRow("comb turned by %.0f degrees", degrees) << comb({300, 300}, degrees).polygons << true;
    QTest::newRow("pins") << pins({100, 100}).polygons << true;
    {
        // Holes 0.3 units apart in a plate.
        QVector<QPolygonF> plate{QPolygonF(QRectF(400, 400, 80, 40))};
        for (int k = 0; k < 12; ++k) {
            const double x0 = 402.0 + k * 6.3 + k / 12.0;
            plate << reversedPolygon(QTransform().translate(x0, 405).rotate(3.0).map(
                QPolygonF({{0, 0}, {6.0, 0.0}, {6.0, 30.0 + 0.2 * k}, {0, 30.0}})));
        }
        QTest::newRow("holes 0.3 units apart") << plate << true;
    }
    // Random parts at least a unit wide, united as the slicer unites a layer.
    std::mt19937 random(5);
    std::uniform_real_distribution<double> place(0.0, 40.0), width(1.0, 3.0), length(2.0, 30.0), angle(0.0, M_PI);
    for (int k = 0; k < 20; ++k) {
        ClipperLib::Clipper clipper;
        for (int q = 0; q < 25; ++q) {
            const QPointF at(200 + place(random), 600 + place(random));
            const double w = width(random), l = length(random), a = angle(random);
            const QPointF along(std::cos(a), std::sin(a)), across(-std::sin(a), std::cos(a));
            ClipperLib::Path path;
            for (const QPointF& p : {at, at + l * along, at + l * along + w * across, at + w * across})
                path.emplace_back(ClipperLib::cInt(std::llround(p.x() * 1000.0)),
                                  ClipperLib::cInt(std::llround(p.y() * 1000.0)));
            clipper.AddPath(path, ClipperLib::ptSubject, true);
        }
        ClipperLib::Paths united;
        clipper.Execute(ClipperLib::ctUnion, united, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
        QVector<QPolygonF> layer;
        for (const ClipperLib::Path& path : united) {
            QPolygonF polygon;
            for (const ClipperLib::IntPoint& p : path)
                polygon << QPointF(p.X / 1000.0, p.Y / 1000.0);
            layer << polygon;
        }
        QTest::addRow("random parts %d", k) << layer << false;
    }
}

// A layer simple as cut is rounded as a whole: an edge that passes the cell of a corner is led
// through that corner, so no rounded corner lands across an edge and no part has to be united with
// its neighbour on the grid. Every part keeps its own border, whatever the order of the parts and
// of their corners.
void TestVectorJob::aLayerSimpleAsCutKeepsItsPaths()
{
    QFETCH(QVector<QPolygonF>, polygons);
    QFETCH(bool, everyPart);
    const QVector<QPolygonF> stored = storedInUnits(polygons);
    const QString notSimple = VectorJobs::exactlySimple(stored);
    QVERIFY2(notSimple.isEmpty(), qPrintable(notSimple));
    // Parts united on the grid would be fewer.
    if (everyPart)
        QCOMPARE(stored.size(), polygons.size());
    // The parts in reverse order, each started at another corner.
    QVector<QPolygonF> reordered;
    for (int k = polygons.size() - 1; k >= 0; --k) {
        QPolygonF polygon = polygons[k];
        std::rotate(polygon.begin(), polygon.begin() + (k % polygon.size()), polygon.end());
        reordered << polygon;
    }
    QCOMPARE(asBorders(storedInUnits(reordered)), asBorders(stored));
}

void TestVectorJob::theGridTraceIsSimpleAndWhole_data()
{
    QTest::addColumn<QVector<QPolygonF>>("polygons"); // whole units, counter-clockwise
    QTest::addColumn<bool>("seriesOne");
    QTest::addColumn<QVector<QRectF>>("parts"); // each a cell wide or more, lit by the paths
    const QPolygonF box = QPolygonF(QRectF(100, 100, 20, 20));
    QTest::newRow("two boxes through each other")
        << QVector<QPolygonF>{box, box.translated(7, 5)} << true << QVector<QRectF>{QRectF(101, 101, 2, 2)};
    // Its right loop turns clockwise: the positive rule leaves it dark.
    QTest::newRow("a figure eight") << QVector<QPolygonF>{QPolygonF({{0, 0}, {20, 10}, {20, 0}, {0, 10}})} << false
                                    << QVector<QRectF>{QRectF(1, 3, 2, 2)};
    // A hole pushed half out of its border: only its part within the border stays dark.
    QTest::newRow("a hole across its border")
        << QVector<QPolygonF>{box, reversedPolygon(QPolygonF(QRectF(110, 105, 20, 5)))} << true
        << QVector<QRectF>{QRectF(101, 101, 3, 3)};
    // Borders on 0x1AFF (6911) and 0xFEFF (65279) would read as markers in the first series.
    QTest::newRow("on the first series' marker words")
        << QVector<QPolygonF>{QPolygonF(QRectF(6900, 65270, 22, 20)), QPolygonF(QRectF(6905, 65275, 3, 3))} << true
        << QVector<QRectF>{QRectF(6902, 65272, 2, 2), QRectF(6915, 65285, 2, 2)};
    QTest::newRow("a fine comb through a bar")
        << QVector<QPolygonF>{QPolygonF(QRectF(0, 10, 60, 3)), QPolygonF({{0, 0}, {1, 0}, {59, 30}, {58, 30}}),
                              QPolygonF({{10, 0}, {11, 0}, {11, 30}, {10, 30}})}
        << false << QVector<QRectF>{QRectF(1, 10.5, 2, 2), QRectF(10, 20, 1, 5)};
}

// The writer's last resort for paths its unions cannot make simple traces the region they cover
// along the grid's cells: simple by an exact check, never on a word the first series reserves,
// every part a cell wide kept, nothing moved by more than a cell.
void TestVectorJob::theGridTraceIsSimpleAndWhole()
{
    QFETCH(QVector<QPolygonF>, polygons);
    QFETCH(bool, seriesOne);
    QFETCH(QVector<QRectF>, parts);
    ClipperLib::Paths paths;
    double borderUnits = 0.0;
    for (const QPolygonF& polygon : polygons) {
        ClipperLib::Path path;
        for (int k = 0; k < polygon.size(); ++k) {
            path.emplace_back(ClipperLib::cInt(polygon[k].x()), ClipperLib::cInt(polygon[k].y()));
            borderUnits += QLineF(polygon[k], polygon[(k + 1) % polygon.size()]).length();
        }
        paths.push_back(path);
    }
    QVERIFY(!TevkLayerUnion::isSimple(paths));
    QVector<QPolygonF> traced;
    for (const ClipperLib::Path& path : TevkVectorJobWriter::tracedOnGrid(paths, seriesOne)) {
        QPolygonF polygon;
        for (const ClipperLib::IntPoint& p : path) {
            if (seriesOne) {
                QCOMPARE(TevkVectorJobWriter::firstSeriesUnits(double(p.X)), qint64(p.X));
                QCOMPARE(TevkVectorJobWriter::firstSeriesUnits(double(p.Y)), qint64(p.Y));
            }
            polygon << QPointF(double(p.X), double(p.Y));
        }
        traced << polygon;
    }
    QVERIFY(!traced.isEmpty());
    const QString notSimple = VectorJobs::exactlySimple(traced);
    QVERIFY2(notSimple.isEmpty(), qPrintable(notSimple));
    for (const QRectF& part : parts)
        QVERIFY2(VectorJobs::litWithin(traced, part) > 0.0,
                 qPrintable(QStringLiteral("nothing lit at %1, %2").arg(part.left()).arg(part.top())));
    const double differs = VectorJobs::differingArea(traced, ClipperLib::pftNonZero, polygons, ClipperLib::pftPositive);
    QVERIFY2(differs <= 2.0 * borderUnits,
             qPrintable(QStringLiteral("%1 square units lit apart along %2 of border").arg(differs).arg(borderUnits)));
}

namespace {
// A job of many layers whose outlines and ranges change from layer to layer.
TevkJobOutput::Job manyLayers(const QString& path, int count)
{
    TevkJobOutput::Job job;
    job.jobPath = path;
    job.property = TevkPrinterProperty(2560, 1600, 200, 75.0f);
    std::mt19937 random(3);
    std::uniform_real_distribution<double> place(-40.0, 40.0), radius(0.05, 3.0);
    for (int i = 0; i < count; ++i) {
        TevkSliceLayerInfo info = s2Layer();
        info.sliceScale = 1 + i % 3;
        info.offsetX = info.offsetY = i % 7 == 0 ? 1.01f : 1.0f;
        info.sameAsPrevious = i % 5 != 0;
        info.exposure = i < 100 ? 8.0f : 2.5f;
        job.layers << info;
        QVector<QPolygonF> outlines;
        for (int k = 0; k < 1 + i % 9; ++k)
            outlines << disc(QPointF(place(random), place(random)), radius(random));
        job.outlinesMm << outlines;
    }
    job.printTimeS = 100.0;
    job.volumeMm3 = 10.0;
    return job;
}
} // namespace

// The layers' polygons are made on several threads: the job holds them in the layers' order, each
// record where the slicer's offsets say, byte for byte as one writer writing layer after layer.
void TestVectorJob::layersMadeOnThreadsAreWrittenInOrder()
{
    QTemporaryDir dir;
    for (const bool seriesOne : {true, false}) {
        const TevkJobOutput::Job job = manyLayers(dir.filePath("job.kstl"), 600);
        QVector<TevkSliceLayerInfo> written;
        QString error;
        QVERIFY2(TevkJobOutput::writeVectorJob(
                     job, seriesOne, [](double t) { return int(t * 6400.0); }, &written, nullptr, &error),
                 qPrintable(error));
        QFile file(job.jobPath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();

        QByteArray expected;
        QBuffer sink(&expected);
        QVERIFY(sink.open(QIODevice::WriteOnly));
        TevkVectorJobWriter writer(sink,
                                   seriesOne ? TevkVectorJobWriter::Series::One : TevkVectorJobWriter::Series::Two,
                                   2560, 1600, 75.0f, [](double t) { return int(t * 6400.0); });
        if (!seriesOne)
            writer.writeVersion(2.0f);
        QCOMPARE(written.size(), job.layers.size());
        for (int i = 0; i < job.layers.size(); ++i) {
            const QTransform offset = QTransform::fromScale(job.layers[i].offsetX, job.layers[i].offsetY);
            QVector<QPolygonF> outlines;
            for (const QPolygonF& polygon : job.outlinesMm[i])
                outlines << offset.map(polygon);
            qint64 at = 0;
            bool repeated = false;
            QVERIFY(writer.writeLayer(outlines, job.layers[i], &at, &repeated));
            QCOMPARE(written[i].fileOffset, int(at));
            QCOMPARE(written[i].sameAsPrevious, repeated);
        }
        QVERIFY(writer.writeSummary(job.printTimeS, job.volumeMm3, job.layers.size()));
        QCOMPARE(bytes.size(), expected.size());
        QVERIFY(bytes == expected);
    }
}

// A stop while the layers are made ends the job within a few layers: no job at its path, and the
// caller learns it was stopped.
void TestVectorJob::aStopEndsTheVectorJob()
{
    QTemporaryDir dir;
    const TevkJobOutput::Job job = manyLayers(dir.filePath("job.kstl"), 2000);
    std::atomic<int> asked{0};
    constexpr int kStopAt = 60;
    QString error;
    QVERIFY(!TevkJobOutput::writeVectorJob(job, true, {}, nullptr, nullptr, &error, nullptr,
                                           [&asked] { return ++asked >= kStopAt; }));
    QCOMPARE(error, QStringLiteral("canceled"));
    QVERIFY(!QFile::exists(job.jobPath));
    QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    // Each thread asks once more at most before it sees the stop.
    QVERIFY2(asked <= kStopAt + 2 * QThread::idealThreadCount(), qPrintable(QString::number(asked)));
}

#include "tst_vector_job.moc"
