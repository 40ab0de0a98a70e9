// Triangle numbers become picking colours: red carries the low byte, green the next, blue the third.
#include "TevkTestEnv.h"

#include "TevkGeneratePickColorFunctor.h"

class TestPickColorFunctor : public QObject
{
    Q_OBJECT
private slots:
    void colourOfTriangle_data();
    void colourOfTriangle();
    void threeCornersPerTriangleInOrder();
    void countsWithoutArray();
};

// The rows sit on either side of each carry between bytes: 255 fills red, 256 empties it and puts
// 1 in green, 65536 does the same for blue. 16777215 is the largest number three bytes hold; alpha
// stays 255.
void TestPickColorFunctor::colourOfTriangle_data()
{
    QTest::addColumn<int>("triangle");
    QTest::addColumn<QVector4D>("bytes");
    QTest::newRow("0") << 0 << QVector4D(0, 0, 0, 255);
    QTest::newRow("255") << 255 << QVector4D(255, 0, 0, 255);
    QTest::newRow("256") << 256 << QVector4D(0, 1, 0, 255);
    QTest::newRow("65535") << 65535 << QVector4D(255, 255, 0, 255);
    QTest::newRow("65536") << 65536 << QVector4D(0, 0, 1, 255);
    QTest::newRow("16777215") << 16777215 << QVector4D(255, 255, 255, 255);
}

void TestPickColorFunctor::colourOfTriangle()
{
    QFETCH(int, triangle);
    QFETCH(QVector4D, bytes);
    const QVector4D colour = TevkGeneratePickColorFunctor::colorOf(triangle);
    // colorOf answers fractions of 1, so they are scaled to bytes first, and the division by 255
    // need not come back exact.
    QVERIFY((colour * 255.0f - bytes).length() < 1e-3f);
}

void TestPickColorFunctor::threeCornersPerTriangleInOrder()
{
    QVector<QVector4D> colours;
    TevkGeneratePickColorFunctor functor;
    functor.setColorArray(&colours);
    for (int t = 0; t < 300; ++t)
        functor(0, 1, 2);
    QCOMPARE(functor.getCounter(), 300);
    QCOMPARE(colours.size(), 900);
    QCOMPARE(colours[3 * 257], colours[3 * 257 + 2]);
    // 257 is 1 + 1 * 256, so red and green are both 1. The corner arguments are the same in each
    // call; the colour follows the count of calls.
    QVERIFY((colours[3 * 257] * 255.0f - QVector4D(1, 1, 0, 255)).length() < 1e-3f);
}

void TestPickColorFunctor::countsWithoutArray()
{
    TevkGeneratePickColorFunctor functor;
    functor(0, 0, 0);
    QCOMPARE(functor.getCounter(), 1);
    QCOMPARE(functor.getColorArray(), nullptr);
}

TEVK_TEST_MAIN(TestPickColorFunctor)
#include "tst_pick_color_functor.moc"
