// The general utilities: pixel tests, hexadecimal text, local addresses, style sheets, the
// settings helpers, the index readers of vector jobs, the float zero test, the CRC-32, the clamp to
// int, and constants that other files build on while the program starts.
#include "TevkClamp.h"
#include "TevkCrc32.h"
#include "TevkGcodePlaceholders.h"
#include "TevkPrinterType.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkSharedConstants.h"
#include "TevkTestEnv.h"
#include "TevkUtils.h"
#include "Util.h"

#include <QNetworkInterface>

#include <cmath>
#include <limits>

namespace {

// Built during static initialisation, as other files of the program do with the shared names.
const QStringList kBuiltAtStart = {TevkPrinterType::TORVU_PLUS, TevkSharedConstants::URL_FORGOT_PASSWORD,
                                   TevkGcodePlaceholders::SLICE_Z};

using Layers = QSharedPointer<QVector<TevkSliceLayerInfo>>;

// Parameters of one layer as the vector-job writer stores them.
struct KstlParams
{
    quint8 exposureTenths = 80;
    quint8 cooldownTenths = 20;
    qint16 thickness = 320; // first series: thickness units; second series: µm
    quint8 liftSpeed = 3;
    // Read back as a whole number with the rest cut off: 50 gives 5, 35 gives 3 and 59 gives 5.
    quint8 liftHeightTenths = 50;
    quint8 sliceScale = 4;
    quint8 flickerValue = 2;
    quint8 flickerRatio = 3;
};

// Writes vector jobs record by record, keeping the records on the series' word boundaries, and
// notes where each parameter or repeat header starts.
class KstlBuilder
{
public:
    // A second-series file opens with an 0x0B header and a 32-bit 20, eight bytes in all, so its
    // first layer record starts at offset 8. A first-series file has nothing in front of its first
    // layer.
    explicit KstlBuilder(bool firstSeries) : m_first(firstSeries)
    {
        if (!m_first) {
            header(0x0B);
            int32(20);
        }
    }

    // Writes an 0x0A record with 250, the parameter record and the polygon. The parameters take
    // ten bytes after their header: two bytes, a 16-bit thickness and six bytes.
    void fullLayer(const KstlParams& p, const QVector<QPoint>& points)
    {
        header(0x0A);
        m_first ? int16(250) : int32(250);
        // Taken at the 0x1B header and not at the 0x0A record before it, since this is the offset
        // the readers report. In a first-series file the 0x0A record is 0A FF 00 FA, so the first
        // layer is at 4; in a second-series file it is at 8 + 8 = 16.
        positions << m_data.size();
        header(0x1B);
        for (quint8 b : {p.exposureTenths, p.cooldownTenths})
            m_data.append(char(b));
        int16(p.thickness);
        // The cast gives the zero the type of the other entries, without which the list's element
        // type could not be deduced. The byte holds the place between lift height and slice scale.
        for (quint8 b : {p.liftSpeed, p.liftHeightTenths, quint8(0), p.sliceScale, p.flickerValue, p.flickerRatio})
            m_data.append(char(b));
        // Ten bytes would end in the middle of a four-byte word; two more make twelve and put the
        // polygon's header back on a word start.
        if (!m_first)
            int16(0);
        polygonAndEnd(points);
    }

    // A repeat carries no parameters, just its header and a polygon; the readers give it those of
    // the last parameter record before it.
    void repeatLayer(const QVector<QPoint>& points)
    {
        positions << m_data.size();
        header(0x1A);
        polygonAndEnd(points);
    }

    // Closes a job with three records that hold the layer count. The count is 32 bits wide in both
    // series, and the readers must not take these records for layers.
    void summary(int layers)
    {
        for (int tag : {0x2A, 0x2B, 0x2C}) {
            header(quint8(tag));
            int32(layers);
        }
    }

    // Appends the bytes as they are and notes no position, so keeping to word boundaries is up to
    // the caller.
    void raw(const QByteArray& bytes) { m_data += bytes; }

    // The file is closed when f goes out of scope, so the data is written out before a test passes
    // the path to a reader.
    QString save(const QTemporaryDir& dir, const QString& name) const
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(m_data) != m_data.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // Entry i belongs to layer i, with full and repeated layers counted alike in the order
    // written.
    QVector<int> positions;

private:
    // A header fills one word: the tag and one 0xFF in the first series, the tag and three in the
    // second.
    void header(quint8 tag)
    {
        m_data.append(char(tag));
        m_data.append(m_first ? 1 : 3, char(0xFF));
    }
    // High byte first, and the upper half of the int is dropped: 250 becomes 00 FA and -50 becomes
    // FF CE. Taking an int lets callers pass 0xFFFF and 0xFEFF without a cast.
    void int16(int v)
    {
        m_data.append(char((v >> 8) & 0xFF));
        m_data.append(char(v & 0xFF));
    }
    void int32(qint32 v)
    {
        for (int shift : {24, 16, 8, 0})
            m_data.append(char((v >> shift) & 0xFF));
    }
    // Puts the points between a begin and an end marker. Both are written for an empty list too,
    // so a layer without points is still complete.
    void polygonAndEnd(const QVector<QPoint>& points)
    {
        m_first ? int16(0xFFFF) : (header(0xEF), void());
        for (const QPoint& p : points) {
            m_first ? int16(p.x()) : int32(p.x());
            m_first ? int16(p.y()) : int32(p.y());
        }
        m_first ? int16(0xFEFF) : (header(0xEE), void());
    }

    bool m_first;
    QByteArray m_data;
};

// Changes the process-wide type, which decides the thickness unit in the first-series reader. The
// tests that go through several types set TORVU again at the end.
void setType(const QString& type)
{
    TevkPrinterTypeMgr::getInstance()->updatePrinterType(type);
}

} // namespace

class TestUtils : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void constantsUsableDuringStartup();
    void pixelTests_data();
    void pixelTests();
    void hexText_data();
    void hexText();
    void localAddresses();
    void styleSheet();
    void printerTypeSetting_data();
    void printerTypeSetting();
    void printerTypeIsWrittenToItsKey();
    void showHelloPerVersion();
    void firstSeriesIndex();
    void firstSeriesThicknessUnitFollowsPrinter();
    void secondSeriesIndex();
    void markersOffTheWordGridAreIgnored();
    void truncatedAndEmptyFiles();
    void unreadableFileLeavesLayersUnchanged();
    void floatZero_data();
    void floatZero();
    void crc32_data();
    void crc32();
    void crc32Continued();
    void clampToInt_data();
    void clampToInt();

private:
    // Shared by the tests and removed with the object. File names have to differ from test to
    // test, and missing.kstl and missing.qss must stay unused.
    QTemporaryDir m_dir;
};

void TestUtils::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void TestUtils::constantsUsableDuringStartup()
{
    // C++ does not fix the order in which separate source files build their globals; a constant
    // built too late could have been copied into the list as an empty string.
    QCOMPARE(kBuiltAtStart.at(0), QString("TORVU PLUS"));
    QVERIFY(kBuiltAtStart.at(1).endsWith("/customer/account/forgotpassword/"));
    QVERIFY(kBuiltAtStart.at(1).startsWith("https://"));
    QCOMPARE(kBuiltAtStart.at(2), QString("$SliceZ"));
}

void TestUtils::pixelTests_data()
{
    QTest::addColumn<uint>("pixel");
    QTest::addColumn<bool>("white");
    QTest::addColumn<bool>("black");
    QTest::addColumn<bool>("background");
    // Pixels read as 0xAARRGGBB. White and black go by the colour alone, while background means
    // full transparency with any colour, or white with any alpha.
    QTest::newRow("transparent black") << 0x00000000u << false << true << true;
    QTest::newRow("opaque white") << 0xFFFFFFFFu << true << false << true;
    QTest::newRow("opaque black") << 0xFF000000u << false << true << false;
    QTest::newRow("transparent white") << 0x00FFFFFFu << true << false << true;
    QTest::newRow("translucent white") << 0x80FFFFFFu << true << false << true;
    QTest::newRow("nearly white") << 0xFFFFFFFEu << false << false << false;
    QTest::newRow("barely opaque black") << 0x01000000u << false << true << false;
    QTest::newRow("transparent red") << 0x00FF0000u << false << false << true;
}

void TestUtils::pixelTests()
{
    QFETCH(uint, pixel);
    QFETCH(bool, white);
    QFETCH(bool, black);
    QFETCH(bool, background);
    const unsigned int word = pixel;
    QCOMPARE(TevkUtils::IsWhite(word), white);
    QCOMPARE(TevkUtils::IsBlack(word), black);
    QCOMPARE(TevkUtils::IsBackGround(word), background);
}

void TestUtils::hexText_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("expected");
    QTest::newRow("padded") << 255 << 4 << "00ff";
    // The width is a minimum: 4096 is 0x1000 and keeps its four digits though two were asked for.
    QTest::newRow("longer not cut") << 4096 << 2 << "1000";
    QTest::newRow("exact width") << 171 << 2 << "ab";
    QTest::newRow("zero") << 0 << 3 << "000";
    QTest::newRow("no width") << 10 << 0 << "a";
}

void TestUtils::hexText()
{
    QFETCH(int, value);
    QFETCH(int, width);
    QFETCH(QString, expected);
    QCOMPARE(TevkUtils::Convert2Hex(value, width), expected);
}

void TestUtils::localAddresses()
{
    const QList<QHostAddress> addresses = TevkUtils::getLocalAddresses();
    QList<QHostAddress> expected;
    for (const QHostAddress& a : QNetworkInterface::allAddresses()) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol && a != QHostAddress(QHostAddress::LocalHost))
            expected << a;
    }
    QCOMPARE(addresses, expected);
    QCOMPARE(TevkUtils::getLocalAddress(), addresses.isEmpty() ? QHostAddress() : addresses.first());
}

void TestUtils::styleSheet()
{
    const QString path = m_dir.filePath("style.qss");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The length 9 is given because the array would otherwise end at its leading null byte. The
    // loader has to stop at that byte, and ü, two bytes in UTF-8, has to come back as one
    // character.
    f.write(QString("QLabel { color: #123; } /* grün */").toUtf8() + QByteArray("\0trailing", 9));
    f.close();
    QCOMPARE(TevkUtils::loadStyleSheet(path), QString("QLabel { color: #123; } /* grün */"));
    QCOMPARE(TevkUtils::loadStyleSheet(m_dir.filePath("missing.qss")), QString());
    QVERIFY(TevkUtils::loadStyleSheet(":/theme.qss").contains("#555555"));
}

void TestUtils::printerTypeSetting_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    // An invalid variant tells the test to leave the key out, which is a different case from a
    // stored empty string.
    QTest::newRow("nothing stored") << QVariant() << "TORVU"
                                    << "TORVU";
    QTest::newRow("empty") << QVariant("") << "TORVU"
                           << "TORVU";
    QTest::newRow("one character") << QVariant("V") << "TORVU"
                                   << "TORVU";
    QTest::newRow("two characters") << QVariant("QX") << "QX"
                                    << "QX";
    QTest::newRow("known type") << QVariant("kDUNL 23") << "kDUNL 23"
                                << "kDUNL 23";
    // The name comes back as stored and the value is what it maps to, so the two getters differ
    // for this name.
    QTest::newRow("partner 50") << QVariant("HX50-pelit") << "HX50-pelit"
                                << "TORVU PLUS JVX";
    QTest::newRow("partner 90") << QVariant("HX90-pelit") << "HX90-pelit"
                                << "TORVU PRO";
    QTest::newRow("partner, other case") << QVariant("hx90-pelit") << "hx90-pelit"
                                         << "hx90-pelit";
}

void TestUtils::printerTypeSetting()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, name);
    QFETCH(QString, value);
    QSettings().remove("Device");
    if (stored.isValid())
        QSettings().setValue("Device/Model", stored);
    QCOMPARE(TevkUtils::getPrinterTypeName(), name);
    QCOMPARE(TevkUtils::getPrinterTypeValue(), value);
}

void TestUtils::printerTypeIsWrittenToItsKey()
{
    QSettings().remove("Device");
    TevkUtils::setPrinterTypeName("TORVU 2 PRO");
    QCOMPARE(QSettings().value("Device/Model").toString(), QString("TORVU 2 PRO"));
    QCOMPARE(TevkUtils::getPrinterTypeName(), QString("TORVU 2 PRO"));
}

void TestUtils::showHelloPerVersion()
{
    const QString key = QStringLiteral("DESKTOP/" TEVK_VERSION_NUMBER "_showHello");
    QSettings().remove("DESKTOP");
    QVERIFY(TevkUtils::getShowHello());
    // Asking must not create the key, or the first setShowHello(true) would find a flag already
    // there.
    QVERIFY(!QSettings().contains(key));

    TevkUtils::setShowHello(true); // first start of this version creates the flag
    QCOMPARE(QSettings().value(key), QVariant(true));
    TevkUtils::setShowHello(false);
    QVERIFY(!TevkUtils::getShowHello());
    TevkUtils::setShowHello(true); // a cleared flag stays cleared
    QVERIFY(!TevkUtils::getShowHello());
    QCOMPARE(QSettings().value(key).toBool(), false);

    // A new version has a flag of its own.
    QCoreApplication::setApplicationVersion("VERSION:2.7.0.1");
    // The key is built from the text after the VERSION: prefix, so the new version has no flag yet
    // and the answer is true again.
    QVERIFY(TevkUtils::getShowHello());
    TevkUtils::setShowHello(true);
    QVERIFY(QSettings().contains("DESKTOP/2.7.0.1_showHello"));
    // The version belongs to the whole application, so it is put back; the flag cleared under the
    // old key is still false.
    QCoreApplication::setApplicationVersion(QStringLiteral("VERSION:" TEVK_VERSION_NUMBER));
    QVERIFY(!TevkUtils::getShowHello());
}

void TestUtils::firstSeriesIndex()
{
    setType("TORVU");
    KstlBuilder b(true);
    KstlParams p;
    p.liftHeightTenths = 35; // read back as 3 mm
    // An escaped coordinate (0x1BFF written as 0x1C00 and 0x1AFF as 0x1B00) must not read as a
    // marker.
    b.fullLayer(p, {{100, 200}, {0x1C00, 0x1B00}, {100, 200}});
    // The first layer's parameter header is at 4. With 2 + 10 bytes of parameters and 2 + 12 + 2
    // of polygon, this repeat header lands at 32.
    b.repeatLayer({{10, 20}});
    b.repeatLayer({});
    // These fields all differ from those of p, so a layer given the wrong parameter set shows up
    // in whichever field is compared.
    KstlParams q;
    q.exposureTenths = 255;
    q.cooldownTenths = 0;
    q.thickness = 640;
    q.liftSpeed = 10;
    q.liftHeightTenths = 59;
    q.sliceScale = 1;
    q.flickerValue = 0;
    q.flickerRatio = 7;
    b.fullLayer(q, {{1, 2}});
    b.summary(4);
    const QString path = b.save(m_dir, "first.kstl");

    Layers layers = Layers::create();
    QVERIFY(TevkUtils::genSliceFileIndex(path, layers));
    QCOMPARE(layers->size(), 4);
    for (int i = 0; i < 4; ++i) {
        const TevkSliceLayerInfo& l = layers->at(i);
        QCOMPARE(l.fileOffset, b.positions.at(i));
        QCOMPARE(l.pixelShrink, -9999.0f);
        const bool firstParams = i < 3; // layers 2 and 3 repeat layer 1
        QCOMPARE(l.exposure, firstParams ? 8.0f : 25.5f);
        QCOMPARE(l.cooldown, firstParams ? 2.0f : 0.0f);
        QCOMPARE(l.thickness, firstParams ? 0.05f : 0.1f);
        QCOMPARE(l.liftSpeed, firstParams ? 3 : 10);
        QCOMPARE(l.liftHeight, firstParams ? 3 : 5);
        QCOMPARE(l.sliceScale, firstParams ? 4 : 1);
        QCOMPARE(l.flickerValue, firstParams ? 2.0f : 0.0f);
        QCOMPARE(l.flickerRatio, firstParams ? 3.0f : 7.0f);
    }
}

void TestUtils::firstSeriesThicknessUnitFollowsPrinter()
{
    KstlBuilder b(true);
    b.fullLayer(KstlParams(), {});
    const QString path = b.save(m_dir, "unit.kstl");
    QMap<QString, float> thickness;
    // One file is indexed under several types, so the stored 320 stays the same and just the
    // divisor changes. It does not go by series: VELK and TORVU 2 are both outside the first one,
    // yet use 5120 and 6400.
    for (const QString& type : QStringList{"TORVU", "VELK", "kDUNL 15", "kDUNL 13 WENO", "kDUNL 23", "TORVU 2"}) {
        setType(type);
        Layers layers = Layers::create();
        QVERIFY(TevkUtils::genSliceFileIndex(path, layers));
        QCOMPARE(layers->size(), 1);
        thickness[type] = layers->first().thickness;
    }
    QCOMPARE(thickness["TORVU"], 0.05f);  // 320 / 6400
    QCOMPARE(thickness["VELK"], 0.0625f); // 320 / 5120
    QCOMPARE(thickness["VELK"] / thickness["TORVU"], 1.25f);
    QCOMPARE(thickness["kDUNL 15"], 0.0625f);
    QCOMPARE(thickness["kDUNL 13 WENO"], 0.0625f);
    QCOMPARE(thickness["kDUNL 23"], 0.0625f);
    QCOMPARE(thickness["TORVU 2"], 0.05f);
    setType("TORVU");
}

void TestUtils::secondSeriesIndex()
{
    KstlBuilder b(false);
    KstlParams p;
    p.thickness = 50; // µm
    p.liftHeightTenths = 35;
    b.fullLayer(p, {{-1000, 2000}, {5000, -3000}});
    b.repeatLayer({{1, 1}});
    KstlParams q = p;
    // Written as FF CE; read without a sign it would be 65486 and give 65.486 instead of -0.05.
    q.thickness = -50; // signed
    q.exposureTenths = 15;
    b.fullLayer(q, {});
    b.summary(3);
    const QString path = b.save(m_dir, "second.kstl");

    // The second series stores micrometres whatever the printer.
    for (const QString& type : QStringList{"VELK", "TORVU 2"}) {
        // These two types have different units in the first-series reader, so equal results here
        // show that the type plays no part.
        setType(type);
        Layers layers = Layers::create();
        QVERIFY(TevkUtils::genSliceFileIndex2(path, layers));
        QCOMPARE(layers->size(), 3);
        QCOMPARE(layers->at(0).fileOffset, b.positions.at(0));
        QCOMPARE(layers->at(1).fileOffset, b.positions.at(1));
        QCOMPARE(layers->at(2).fileOffset, b.positions.at(2));
        QCOMPARE(layers->at(0).thickness, 0.05f);
        QCOMPARE(layers->at(1).thickness, 0.05f);
        QCOMPARE(layers->at(2).thickness, -0.05f);
        QCOMPARE(layers->at(1).exposure, 8.0f);
        QCOMPARE(layers->at(2).exposure, 1.5f);
        QCOMPARE(layers->at(0).liftHeight, 3);
        QCOMPARE(layers->at(1).sliceScale, 4);
        QCOMPARE(layers->at(2).flickerRatio, 3.0f);
        QCOMPARE(layers->at(2).pixelShrink, -9999.0f);
    }
    setType("TORVU");
}

void TestUtils::markersOffTheWordGridAreIgnored()
{
    // First series: x = 0x001B, y = 0xFF10 puts "1B FF" at an odd offset.
    {
        KstlBuilder b(true);
        // The coordinates are written as 00 1B FF 10 and 00 1A FF 00. A search at every byte would
        // find a parameter and a repeat header in them and report three layers; two-byte words
        // give 001B, FF10, 001A and FF00.
        b.fullLayer(KstlParams(), {{0x001B, 0xFF10}, {0x001A, 0xFF00}});
        const QString path = b.save(m_dir, "odd.kstl");
        Layers layers = Layers::create();
        QVERIFY(TevkUtils::genSliceFileIndex(path, layers));
        QCOMPARE(layers->size(), 1);
    }
    // Second series: x = 0x001AFFFF, y = -1 puts "1A FF FF FF" one byte after a word start, and
    // x = 0x00001BFF, y = 0xFFFF0000 puts "1B FF FF FF" two bytes after one.
    {
        KstlBuilder b(false);
        b.fullLayer(KstlParams(), {{0x001AFFFF, -1}, {0x00001BFF, qint32(0xFFFF0000u)}});
        const QString path = b.save(m_dir, "odd2.kstl");
        Layers layers = Layers::create();
        QVERIFY(TevkUtils::genSliceFileIndex2(path, layers));
        QCOMPARE(layers->size(), 1);
    }
}

void TestUtils::truncatedAndEmptyFiles()
{
    // A parameter marker whose record is cut off by the end of the file is not read; a lone
    // repeat marker before any parameter record gives a record of zero values.
    KstlBuilder cut(true);
    // The repeat header at offset 0 gives the one layer. The parameter header at 2 is followed by
    // two of its ten bytes and adds nothing.
    cut.raw(QByteArray::fromHex("1aff"
                                "1bff5014"));
    const QString path = cut.save(m_dir, "cut.kstl");
    Layers layers = Layers::create();
    QVERIFY(TevkUtils::genSliceFileIndex(path, layers));
    QCOMPARE(layers->size(), 1);
    QCOMPARE(layers->at(0).fileOffset, 0);
    QCOMPARE(layers->at(0).exposure, 0.0f);
    QCOMPARE(layers->at(0).thickness, 0.0f);
    QCOMPARE(layers->at(0).pixelShrink, -9999.0f);

    KstlBuilder cut2(false);
    // The builder has already written a file header, so the parameter header here lies at 16.
    // Eight bytes follow it, and the two flicker bytes are missing.
    cut2.raw(QByteArray::fromHex("0bffffff00000014"
                                 "1bffffff50140032030a0004"));
    const QString path2 = cut2.save(m_dir, "cut2.kstl");
    Layers layers2 = Layers::create();
    QVERIFY(TevkUtils::genSliceFileIndex2(path2, layers2));
    QVERIFY(layers2->isEmpty());

    QFile empty(m_dir.filePath("empty.kstl"));
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
    Layers none = Layers::create();
    // An empty file is a job with no layers and counts as read, unlike a file that cannot be
    // opened.
    QVERIFY(TevkUtils::genSliceFileIndex(empty.fileName(), none));
    QVERIFY(TevkUtils::genSliceFileIndex2(empty.fileName(), none));
    QVERIFY(none->isEmpty());
}

void TestUtils::unreadableFileLeavesLayersUnchanged()
{
    Layers layers = Layers::create();
    layers->append(TevkSliceLayerInfo());
    layers->first().fileOffset = 77;
    QVERIFY(!TevkUtils::genSliceFileIndex(m_dir.filePath("missing.kstl"), layers));
    QVERIFY(!TevkUtils::genSliceFileIndex2(m_dir.filePath("missing.kstl"), layers));
    QVERIFY(!TevkUtils::genSliceFileIndex(m_dir.path(), layers)); // a folder
    QCOMPARE(layers->size(), 1);
    QCOMPARE(layers->first().fileOffset, 77);

    // A null list has nowhere to put the records.
    KstlBuilder b(true);
    b.fullLayer(KstlParams(), {});
    // The file itself is readable, so the refusal comes from the null pointer alone.
    QVERIFY(!TevkUtils::genSliceFileIndex(b.save(m_dir, "one.kstl"), Layers()));
}

void TestUtils::floatZero_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<bool>("zero");
    QTest::newRow("0") << 0.0f << true;
    QTest::newRow("-0") << -0.0f << true;
    QTest::newRow("1e-7") << 1e-7f << true;
    QTest::newRow("-9.99e-7") << -9.99e-7f << true;
    // The float nearest 1e-6 lies just below the double 1e-6.
    QTest::newRow("1e-6") << 1e-6f << true;
    QTest::newRow("-1e-6") << -1e-6f << true;
    QTest::newRow("1.1e-6") << 1.1e-6f << false;
    QTest::newRow("one cent") << 0.01f << false;
    // Comparisons such as less-than are false for NaN, so it must come out as not zero.
    QTest::newRow("NaN") << std::numeric_limits<float>::quiet_NaN() << false;
    QTest::newRow("infinity") << std::numeric_limits<float>::infinity() << false;
}

void TestUtils::floatZero()
{
    QFETCH(float, value);
    QFETCH(bool, zero);
    QCOMPARE(UTIL::Util::isZero(value), zero);
}

void TestUtils::crc32_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<quint32>("crc");
    QTest::newRow("check value") << QByteArray("123456789") << quint32(0xCBF43926);
    QTest::newRow("empty") << QByteArray() << quint32(0);
    QTest::newRow("one zero byte") << QByteArray(1, '\0') << quint32(0xD202EF8D);
    // A PNG's end chunk: the sum over its type, as every PNG file carries it.
    QTest::newRow("IEND") << QByteArray("IEND") << quint32(0xAE426082);
}

void TestUtils::crc32()
{
    QFETCH(QByteArray, data);
    QFETCH(quint32, crc);
    QCOMPARE(TevkCrc32::of(data), crc);
    QCOMPARE(TevkCrc32::of(data.constData(), size_t(data.size())), crc);
}

// The printer frames are summed in two steps (their checksum field counts as zeros): every cut
// of a message gives the sum of the whole, also past the lengths where the folding changes.
void TestUtils::crc32Continued()
{
    QByteArray data(300, Qt::Uninitialized);
    // The step 37 is odd, so the low bytes run through all 256 values before they repeat within
    // the 300.
    for (int i = 0; i < data.size(); ++i)
        data[i] = char(i * 37 + 11);
    const quint32 whole = TevkCrc32::of(data);
    // The cuts at 0 and 300 leave one of the two parts empty.
    for (int cut : {0, 1, 2, 15, 16, 64, 255, 300}) {
        const quint32 first = TevkCrc32::of(data.constData(), size_t(cut));
        QCOMPARE(TevkCrc32::extend(first, data.constData() + cut, size_t(data.size() - cut)), whole);
    }
    // With length 0 the pointer may be null, and the sum comes back unchanged.
    QCOMPARE(TevkCrc32::extend(0xCBF43926u, nullptr, 0), quint32(0xCBF43926u));
}

void TestUtils::clampToInt_data()
{
    const int maxInt = std::numeric_limits<int>::max(), minInt = std::numeric_limits<int>::min();
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("low");
    QTest::addColumn<int>("high");
    QTest::addColumn<int>("nanValue");
    QTest::addColumn<int>("expected");
    QTest::newRow("inside, toward zero") << 2.9 << minInt << maxInt << 0 << 2;
    QTest::newRow("negative, toward zero") << -2.9 << minInt << maxInt << 0 << -2;
    // 2147483648 is one more than the largest int. Converting such a double to int directly is
    // undefined in C++, so the bounds have to be applied first.
    QTest::newRow("just past the int range") << 2147483648.0 << minInt << maxInt << 0 << maxInt;
    QTest::newRow("just below the int range") << -2147483649.0 << minInt << maxInt << 0 << minInt;
    QTest::newRow("the largest int") << 2147483647.0 << minInt << maxInt << 0 << maxInt;
    QTest::newRow("1e300") << 1e300 << minInt << maxInt << 0 << maxInt;
    QTest::newRow("+infinity") << inf << minInt << maxInt << 0 << maxInt;
    QTest::newRow("-infinity") << -inf << minInt << maxInt << 0 << minInt;
    QTest::newRow("NaN") << nan << minInt << maxInt << 0 << 0;
    QTest::newRow("above a small range") << 9.99 << 0 << 9 << 0 << 9;
    QTest::newRow("below a small range") << -0.5 << 0 << 9 << 0 << 0;
    QTest::newRow("NaN as the top") << nan << 0 << 9 << 9 << 9;
    // What NaN stands for is held inside the range too.
    QTest::newRow("NaN outside the range") << nan << -1 << 100 << 500 << 100;
}

void TestUtils::clampToInt()
{
    QFETCH(double, value);
    QFETCH(int, low);
    QFETCH(int, high);
    QFETCH(int, nanValue);
    QFETCH(int, expected);
    QCOMPARE(TevkClamp::toInt(value, low, high, nanValue), expected);
}

TEVK_TEST_MAIN(TestUtils)
#include "tst_utils.moc"
