// The layer index of an image-job package: the command file is read out of the zip archive and
// walked layer by layer (TevkUtilsKcodeIndex::genSliceFileIndexC through TevkParseKcode).
#include "TevkParseKcode.h"
#include "TevkRSATools.h"
#include "TevkTestEnv.h"
#include "TevkUtils.h"
#include "TevkUtilsKcodeIndex.h"
#include "helper_job_packages.h"

namespace {

using Layers = QSharedPointer<QVector<TevkSliceLayerInfo>>;
using Entries = TestZipEntries;

// The command file as a job writer stores it: each line enciphered with the configured key,
// line endings kept. "noise" lines are enciphered too, so they decipher to text the walk skips.
QByteArray encipher(const QByteArray& plain)
{
    const TevkRSATools cipher;
    QByteArray out;
    const QList<QByteArray> lines = plain.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        const bool cr = line.endsWith('\r');
        if (cr)
            line.chop(1);
        if (!line.isEmpty())
            out += cipher.encrypt(QString::fromUtf8(line)).toLatin1();
        if (cr)
            out += '\r';
        if (i + 1 < lines.size())
            out += '\n';
    }
    return out;
}

bool writeZip(const QString& path, const Entries& entries)
{
    Entries stored = entries;
    for (auto& e : stored) {
        if (e.first.endsWith(QLatin1String("gcode"), Qt::CaseInsensitive))
            e.second = encipher(e.second);
    }
    return writeTestZip(path, stored);
}

// The command blocks an image job holds, as plain commands, one per line.
QByteArray startBlock()
{
    return "G21;\nG90;\nM106 S0;\nG28 Z0;\n";
}

QByteArray endBlock()
{
    return "M106 S0;\nG1 Z500 F10;\nM18;\n";
}

QByteArray liftBlock(const QString& image, double sliceZ, int liftHeight, int liftSpeed, int cooldownMs, int exposureMs)
{
    QString s;
    s += QString("M6054 \"%1.png\";\n").arg(image);
    s += QString("G0 Z%1 F%2;\n").arg(sliceZ + liftHeight, 0, 'f', 3).arg(liftSpeed);
    s += QString("G0 Z%1 F%2;\n").arg(sliceZ, 0, 'f', 3).arg(liftSpeed);
    s += QString("G4 P%1;\n").arg(cooldownMs);
    s += "M106 S250;\n";
    s += QString("G4 P%1;\n").arg(exposureMs);
    s += "M106 S0;\n";
    return s.toLatin1();
}

QByteArray noLiftBlock(const QString& image, int exposureMs)
{
    return QString("M6054 \"%1.png\";\nM106 S250;\nG4 P%2;\nM106 S0;\n").arg(image).arg(exposureMs).toLatin1();
}

} // namespace

class TestKcodeIndex : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void oneRecordPerLayer();
    void flickerLayerCarriesBothExposures();
    void commandFileWithoutLayers();
    void lineEndsOfEveryKind_data();
    void lineEndsOfEveryKind();
    void unusualCommandFiles_data();
    void unusualCommandFiles();
    void packagesThatGiveNoIndex_data();
    void packagesThatGiveNoIndex();
    void onlyTheExactEntryIsReadAndNothingIsUnpacked();

private:
    QString package(const QString& name, const Entries& entries);
    QTemporaryDir m_dir;
};

void TestKcodeIndex::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

QString TestKcodeIndex::package(const QString& name, const Entries& entries)
{
    const QString path = m_dir.filePath(name);
    QFile::remove(path);
    if (!writeZip(path, entries))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void TestKcodeIndex::oneRecordPerLayer()
{
    // Three layers of 0.05 mm: a bottom layer with a long exposure, then two ordinary ones.
    const QByteArray gcode = startBlock() + liftBlock("1", 0.05, 5, 3, 2000, 30000) +
                             liftBlock("2", 0.10, 5, 3, 2000, 8000) + liftBlock("3", 0.15, 6, 2, 1000, 7500) +
                             endBlock();
    const QString path = package("three.kcode", {{"task.xml", "<Print/>"}, {"lcd.gcode", gcode}, {"1.png", "x"}});

    Layers layers = Layers::create();
    QVERIFY(TevkUtilsKcodeIndex::genSliceFileIndexC(path, layers));
    QCOMPARE(layers->size(), 3);
    const float exposure[] = {30.0f, 8.0f, 7.5f};
    for (int i = 0; i < 3; ++i) {
        const TevkSliceLayerInfo& l = layers->at(i);
        QCOMPARE(l.thickness, 0.05f); // the first layer's is its height above the plate
        QCOMPARE(l.exposure, exposure[i]);
        QCOMPARE(l.cooldown, i < 2 ? 2.0f : 1.0f);
        QCOMPARE(l.liftSpeed, i < 2 ? 3 : 2);
        QCOMPARE(l.liftHeight, i < 2 ? 5 : 6);
        QVERIFY(!l.flicker);
    }
}

void TestKcodeIndex::flickerLayerCarriesBothExposures()
{
    // Layer 2 has edge flicker at ratio 3 with 8 s in all: 6 s on its "_f" image (with lift),
    // then 2 s on its plain image (no lift). Its neighbours must keep their own exposure.
    const QByteArray gcode = startBlock() + liftBlock("1", 0.05, 5, 3, 2000, 10000) +
                             liftBlock("2_f", 0.10, 5, 3, 2000, 6000) + noLiftBlock("2", 2000) +
                             liftBlock("3", 0.15, 5, 3, 2000, 9000) + endBlock();
    const QString path = package("flicker.kcode", {{"task.xml", "<Print/>"}, {"lcd.gcode", gcode}});

    Layers layers = Layers::create();
    QVERIFY(TevkUtilsKcodeIndex::genSliceFileIndexC(path, layers));
    QCOMPARE(layers->size(), 3);
    QCOMPARE(layers->at(0).exposure, 10.0f);
    QCOMPARE(layers->at(1).exposure, 8.0f);
    QVERIFY(layers->at(1).flicker);
    QCOMPARE(layers->at(1).thickness, 0.05f);
    QCOMPARE(layers->at(2).exposure, 9.0f);
    QVERIFY(!layers->at(0).flicker);
    QVERIFY(!layers->at(2).flicker);
}

void TestKcodeIndex::commandFileWithoutLayers()
{
    // A job that exposes nothing is no job to preview: the index fails and says why.
    const QString path = package("empty.kcode", {{"task.xml", "<Print/>"}, {"lcd.gcode", startBlock() + endBlock()}});
    const QString blank = package("blank.kcode", {{"lcd.gcode", QByteArray()}});
    for (const QString& job : {path, blank}) {
        Layers layers = Layers::create();
        QVERIFY(!TevkUtilsKcodeIndex::genSliceFileIndexC(job, layers));
        QVERIFY(layers->isEmpty());
        TevkParseKcode reader(job);
        QVERIFY(!reader.executeParse(layers));
        QCOMPARE(reader.errorString(), QString("lcd.gcode holds no layer"));
    }
}

void TestKcodeIndex::lineEndsOfEveryKind_data()
{
    QTest::addColumn<QByteArrayList>("lineEnds"); // used in turn, line after line
    QTest::newRow("LF") << QByteArrayList{"\n"};
    QTest::newRow("CR LF") << QByteArrayList{"\r\n"};
    QTest::newRow("CR") << QByteArrayList{"\r"};
    QTest::newRow("mixed") << QByteArrayList{"\r", "\n", "\r\n", "\r"};
    // An empty line between the ends of two lines, not one line end.
    QTest::newRow("LF CR") << QByteArrayList{"\n\r"};
}

void TestKcodeIndex::lineEndsOfEveryKind()
{
    QFETCH(QByteArrayList, lineEnds);
    const QByteArray plain = startBlock() + liftBlock("1", 0.05, 5, 3, 2000, 30000) +
                             liftBlock("2", 0.10, 5, 3, 2000, 8000) + liftBlock("3", 0.15, 6, 2, 1000, 7500) +
                             endBlock();
    QByteArray gcode;
    int n = 0;
    for (const QByteArray& line : encipher(plain).split('\n'))
        if (!line.isEmpty())
            gcode += line + lineEnds[n++ % lineEnds.size()];
    const QString path = QString("ends-%1.kcode").arg(QTest::currentDataTag()).replace(' ', '_');
    QVERIFY(writeTestZip(m_dir.filePath(path), {{"task.xml", "<Print/>"}, {"lcd.gcode", gcode}}));

    Layers layers = Layers::create();
    QVERIFY(TevkUtilsKcodeIndex::genSliceFileIndexC(m_dir.filePath(path), layers));
    QCOMPARE(layers->size(), 3);
    QCOMPARE(layers->at(0).exposure, 30.0f);
    QCOMPARE(layers->at(2).exposure, 7.5f);
    QCOMPARE(layers->at(2).liftHeight, 6);

    // A CR that ends one block of the read and an LF that starts the next are one line end.
    QByteArray plainCrLf = plain;
    plainCrLf.replace("\n", "\r\n");
    for (int split = 1; split < 40; ++split) {
        QByteArray padded = QByteArray(64 * 1024 - split, '\n') + plainCrLf;
        QBuffer buffer(&padded);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        QVector<TevkSliceLayerInfo> plainLayers;
        int lines = 0;
        bool lineEndInLine = false;
        QVERIFY(TevkParseKcode::parseCommandLines(buffer, plainLayers, [&](const QByteArray& line, QString* c) {
            lineEndInLine = lineEndInLine || line.contains('\r') || line.contains('\n');
            *c = QString::fromLatin1(line);
            ++lines;
            return true;
        }));
        QVERIFY(!lineEndInLine);
        QCOMPARE(lines, plain.count('\n'));
        QCOMPARE(plainLayers.size(), 3);
    }
}

void TestKcodeIndex::unusualCommandFiles_data()
{
    QTest::addColumn<QByteArray>("gcode");
    QTest::addColumn<int>("count");
    QTest::addColumn<float>("lastThickness");
    // The last layer is closed by the end of the file when no image command follows it.
    QTest::newRow("no end block") << startBlock() + liftBlock("1", 0.05, 5, 3, 1000, 8000) << 1 << 0.05f;
    QByteArray noQuotes = liftBlock("1", 0.05, 5, 3, 1000, 8000) + liftBlock("2", 0.125, 5, 3, 1000, 8000);
    noQuotes.replace("\"2.png\"", "2.png");
    QTest::newRow("image without quotes") << noQuotes << 2 << 0.075f;
    QByteArray adjacent = liftBlock("1", 0.05, 5, 3, 1000, 8000) + liftBlock("2", 0.1, 5, 3, 1000, 8000);
    adjacent.replace("\"2.png\"", "\"\"");
    QTest::newRow("adjacent quotes") << adjacent << 2 << 0.05f;
    QByteArray crlf = startBlock() + liftBlock("1", 0.05, 5, 3, 1000, 8000) + endBlock();
    crlf.replace("\n", "\r\n");
    QTest::newRow("CRLF lines") << crlf << 1 << 0.05f;
    // Lines that are no command of the four kinds are passed over.
    QTest::newRow("noise") << startBlock() + "garbage\n\n;;;\nG0 Z1\n" + liftBlock("1", 0.05, 5, 3, 1000, 8000) << 1
                           << 0.05f;
}

void TestKcodeIndex::unusualCommandFiles()
{
    QFETCH(QByteArray, gcode);
    QFETCH(int, count);
    QFETCH(float, lastThickness);
    gcode = encipher(gcode);
    QBuffer buffer(&gcode);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QVector<TevkSliceLayerInfo> layers;
    QVERIFY(TevkParseKcode::parseCommands(buffer, layers, TevkRSATools()));
    QCOMPARE(layers.size(), count);
    QCOMPARE(layers.last().thickness, lastThickness);
    QCOMPARE(layers.last().exposure, 8.0f);
}

void TestKcodeIndex::packagesThatGiveNoIndex_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("missing file") << m_dir.filePath("missing.kcode");
    QTest::newRow("folder") << m_dir.path();
    QTest::newRow("no command file") << package("nogcode.kcode", {{"task.xml", "<Print/>"}, {"1.png", "x"}});
    QTest::newRow("other case") << package("case.kcode", {{"LCD.GCODE", startBlock()}});
    const QString notZip = m_dir.filePath("notzip.kcode");
    QFile f(notZip);
    if (f.open(QIODevice::WriteOnly))
        f.write("this is not an archive");
    f.close();
    QTest::newRow("not an archive") << notZip;
}

void TestKcodeIndex::packagesThatGiveNoIndex()
{
    QFETCH(QString, path);
    Layers layers = Layers::create();
    layers->append(TevkSliceLayerInfo());
    layers->first().thickness = 0.3f;
    if (QTest::currentDataTag() == QByteArray("not an archive"))
        QTest::ignoreMessage(QtCriticalMsg, "Could not open kcode.");
    QVERIFY(!TevkUtilsKcodeIndex::genSliceFileIndexC(path, layers));
    QCOMPARE(layers->size(), 1);
    QCOMPARE(layers->first().thickness, 0.3f);

    // A null list has nowhere to put the records.
    const QString good = package("good.kcode", {{"lcd.gcode", liftBlock("1", 0.05, 5, 3, 1000, 8000)}});
    QVERIFY(!TevkUtilsKcodeIndex::genSliceFileIndexC(good, Layers()));
}

void TestKcodeIndex::onlyTheExactEntryIsReadAndNothingIsUnpacked()
{
    // Entry names are never paths to us: a hostile name is not written anywhere, and only the
    // exact name "lcd.gcode" is read.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("job.kcode");
    QVERIFY(writeZip(path, {{"task.xml", "<Print/>"},
                            {"../lcd.gcode", liftBlock("9", 0.5, 5, 3, 1000, 1000)},
                            {"sub/lcd.gcode", liftBlock("9", 0.5, 5, 3, 1000, 1000)},
                            {"lcd.gcode", startBlock() + liftBlock("1", 0.05, 5, 3, 1000, 8000) + endBlock()}}));
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    Layers layers = Layers::create();
    QVERIFY(TevkUtilsKcodeIndex::genSliceFileIndexC(path, layers));
    QCOMPARE(layers->size(), 1);
    QCOMPARE(layers->first().exposure, 8.0f);
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    QVERIFY(!QFileInfo::exists(dir.path() + "/../lcd.gcode"));
}

TEVK_TEST_MAIN(TestKcodeIndex)
#include "tst_kcode_index.moc"
