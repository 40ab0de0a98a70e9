// The two outline decoders of vector jobs, over hand-made blocks: which records they step over,
// when a polygon counts, and where they stop on short or damaged input.
#include "TevkSliceOutlineDecoder.h"

#include "TevkTestEnv.h"

#include <QPolygonF>
#include <QtTest>

namespace {
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

QByteArray word16(quint16 v)
{
    QByteArray b;
    b.append(char(v >> 8)).append(char(v & 0xFF));
    return b;
}

QByteArray word32(qint32 v)
{
    const quint32 u = quint32(v);
    QByteArray b;
    b.append(char(u >> 24)).append(char((u >> 16) & 0xFF)).append(char((u >> 8) & 0xFF)).append(char(u & 0xFF));
    return b;
}

QByteArray points16(const QVector<QPoint>& points)
{
    QByteArray b;
    for (const QPoint& p : points)
        b += word16(quint16(p.x())) + word16(quint16(p.y()));
    return b;
}

QByteArray points32(const QVector<QPoint>& pointsUm)
{
    QByteArray b;
    for (const QPoint& p : pointsUm)
        b += word32(p.x()) + word32(p.y());
    return b;
}

// LED power, parameters (8 bytes after tag and fill), and one triangle, first-series layout.
QByteArray firstSeriesTriangle()
{
    return hex("0A FF 00 FA") + hex("1B FF 01 02 03 04 05 06 07 08") + hex("FF FF") +
           points16({{10, 10}, {20, 10}, {20, 20}}) + hex("FE FF");
}

using Polygons = QVector<QPolygonF>;

Polygons polygonsOf(const QPainterPath& path)
{
    Polygons out;
    for (const QPolygonF& p : path.toSubpathPolygons())
        out.append(p);
    return out;
}

// addPolygon closes nothing: the subpath lists exactly the points given.
QPolygonF poly(const QVector<QPointF>& points)
{
    return QPolygonF(points);
}
} // namespace

Q_DECLARE_METATYPE(Polygons)

class TestSliceOutlineDecoder : public QObject
{
    Q_OBJECT
private slots:
    void firstSeries_data();
    void firstSeries();
    void secondSeries_data();
    void secondSeries();
    void fileVersion_data();
    void fileVersion();
    void plateMappingRoundTrip();
};

void TestSliceOutlineDecoder::firstSeries_data()
{
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<int>("divisor");
    QTest::addColumn<Polygons>("expected");

    const QByteArray triangle = firstSeriesTriangle();
    QTest::newRow("led, parameters, one triangle") << triangle << 1 << Polygons{poly({{10, 10}, {20, 10}, {20, 20}})};
    QTest::newRow("divisor 4 gives quarter coordinates")
        << triangle << 4 << Polygons{poly({{2.5, 2.5}, {5, 2.5}, {5, 5}})};
    QTest::newRow("divisor below 1 counts as 1") << triangle << 0 << Polygons{poly({{10, 10}, {20, 10}, {20, 20}})};
    QTest::newRow("two points are no polygon")
        << hex("1A FF FF FF") + points16({{10, 10}, {20, 10}}) + hex("FE FF") << 1 << Polygons{};
    QTest::newRow("polygon left open at the block's end")
        << hex("1A FF FF FF") + points16({{10, 10}, {20, 10}, {20, 20}}) << 1 << Polygons{};
    QTest::newRow("point cut short at the end")
        << hex("1A FF FF FF") + points16({{10, 10}, {20, 10}, {20, 20}}) + hex("00") << 1 << Polygons{};
    QTest::newRow("a start tag closes the polygon before it")
        << hex("1A FF FF FF") + points16({{1, 1}, {9, 1}, {9, 9}}) + hex("FF FF") + points16({{2, 2}, {3, 2}, {3, 3}}) +
               hex("FE FF")
        << 1 << Polygons{poly({{1, 1}, {9, 1}, {9, 9}}), poly({{2, 2}, {3, 2}, {3, 3}})};
    QTest::newRow("nothing after the end tag is read")
        << triangle + hex("FF FF") + points16({{1, 1}, {9, 1}, {9, 9}}) + hex("FE FF") << 1
        << Polygons{poly({{10, 10}, {20, 10}, {20, 20}})};
    // Points before the first start tag are parameter bytes, never outline.
    QTest::newRow("words before any polygon are skipped")
        << hex("0A FF 00 FA 00 10 00 10") + hex("FF FF") + points16({{10, 10}, {20, 10}, {20, 20}}) + hex("FE FF") << 1
        << Polygons{poly({{10, 10}, {20, 10}, {20, 20}})};
    QTest::newRow("largest coordinates") << hex("FF FF") + points16({{0xFFFE, 0}, {0xFFFE, 0xFFFE}, {0, 0xFFFE}}) +
                                                hex("FE FF")
                                         << 2 << Polygons{poly({{32767, 0}, {32767, 32767}, {0, 32767}})};
    QTest::newRow("empty block") << QByteArray() << 1 << Polygons{};
    QTest::newRow("odd single byte") << hex("FF") << 1 << Polygons{};
}

void TestSliceOutlineDecoder::firstSeries()
{
    QFETCH(QByteArray, block);
    QFETCH(int, divisor);
    QFETCH(Polygons, expected);
    QCOMPARE(polygonsOf(TevkSliceOutlineDecoder::parsePainterPath(block, divisor)), expected);
}

void TestSliceOutlineDecoder::secondSeries_data()
{
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<int>("scale");
    QTest::addColumn<Polygons>("expected");

    // 50 um pixels on a 128 x 80 mm plate: pixel = 20 (mm + (64, 40)).
    const QByteArray head = hex("0A FF FF FF 00 00 00 FA") + hex("1B FF FF FF 01 02 03 04 05 06 07 08");
    const QByteArray triangle = hex("EF FF FF FF") + points32({{0, 0}, {1000, 0}, {1000, -2000}}) + hex("EE FF FF FF");
    QTest::newRow("centre and millimetres to pixels")
        << head + triangle << 1 << Polygons{poly({{1280, 800}, {1300, 800}, {1300, 760}})};
    QTest::newRow("scale 4 gives four times the pixels")
        << head + triangle << 4 << Polygons{poly({{5120, 3200}, {5200, 3200}, {5200, 3040}})};
    QTest::newRow("scale below 1 counts as 1")
        << head + triangle << -3 << Polygons{poly({{1280, 800}, {1300, 800}, {1300, 760}})};
    QTest::newRow("plate corner is pixel 0")
        << hex("EF FF FF FF") + points32({{-64000, -40000}, {64000, -40000}, {64000, 40000}}) + hex("EE FF FF FF") << 1
        << Polygons{poly({{0, 0}, {2560, 0}, {2560, 1600}})};
    QTest::newRow("two points are no polygon")
        << hex("EF FF FF FF") + points32({{0, 0}, {1000, 0}}) + hex("EE FF FF FF") << 1 << Polygons{};
    QTest::newRow("open polygon at the end")
        << hex("EF FF FF FF") + points32({{0, 0}, {1000, 0}, {1000, 1000}}) << 1 << Polygons{};
    QTest::newRow("half a point at the end")
        << hex("EF FF FF FF") + points32({{0, 0}, {1000, 0}, {1000, 1000}}) + word32(5) << 1 << Polygons{};
    QTest::newRow("summary after the end tag is not read")
        << head + triangle + hex("2A FF FF FF 00 00") << 1 << Polygons{poly({{1280, 800}, {1300, 800}, {1300, 760}})};
    QTest::newRow("first-series tags mean nothing here")
        << hex("FF FF FF FF") + points32({{0, 0}, {1, 0}, {1, 1}}) << 1 << Polygons{};
}

void TestSliceOutlineDecoder::secondSeries()
{
    QFETCH(QByteArray, block);
    QFETCH(int, scale);
    QFETCH(Polygons, expected);
    const QTransform toPlate = TevkSliceOutlineDecoder::pixelToPlate(50.0f, 128.0f, 80.0f);
    const Polygons got = polygonsOf(TevkSliceOutlineDecoder::parsePainterPath2(block, scale, toPlate));
    QCOMPARE(got.size(), expected.size());
    for (int i = 0; i < got.size(); ++i) {
        QCOMPARE(got[i].size(), expected[i].size());
        for (int j = 0; j < got[i].size(); ++j) {
            const QPointF d = got[i][j] - expected[i][j];
            QVERIFY2(qAbs(d.x()) < 1e-2 && qAbs(d.y()) < 1e-2,
                     qPrintable(QStringLiteral("point %1: %2,%3").arg(j).arg(got[i][j].x()).arg(got[i][j].y())));
        }
    }
}

void TestSliceOutlineDecoder::fileVersion_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<float>("version");
    QTest::newRow("version record 20") << hex("0B FF FF FF 00 00 00 14") << 2.0f;
    QTest::newRow("version record 25") << hex("0B FF FF FF 00 00 00 19") << 2.5f;
    QTest::newRow("first series starts with its LED record") << hex("0A FF 00 FA 1B FF") << 1.0f;
    QTest::newRow("record without its value") << hex("0B FF FF FF") << 1.0f;
    QTest::newRow("empty file") << QByteArray() << 1.0f;
}

void TestSliceOutlineDecoder::fileVersion()
{
    QFETCH(QByteArray, head);
    QFETCH(float, version);
    QCOMPARE(TevkSliceOutlineDecoder::fileVersion(head), version);
}

void TestSliceOutlineDecoder::plateMappingRoundTrip()
{
    // 75 um pixels, 192 x 120 mm: pixel (0, 0) is the plate corner (-96, -60) mm, and no axis is
    // flipped.
    const QTransform toPlate = TevkSliceOutlineDecoder::pixelToPlate(75.0f, 192.0f, 120.0f);
    const QPointF corner = toPlate.map(QPointF(0, 0));
    QVERIFY(qAbs(corner.x() + 96) < 1e-6 && qAbs(corner.y() + 60) < 1e-6);
    const QPointF far = toPlate.map(QPointF(2560, 1600));
    QVERIFY(qAbs(far.x() - 96) < 1e-6 && qAbs(far.y() - 60) < 1e-6);
    QVERIFY(TevkSliceOutlineDecoder::pixelToPlate(0.0f, 10, 10).isIdentity());
}

TEVK_TEST_MAIN(TestSliceOutlineDecoder)
#include "tst_slice_outline_decoder.moc"
