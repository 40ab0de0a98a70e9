// The double matrix: products (also into one of the operands), inversion and the affine polar
// decomposition into translation, rotation and scale.
#include "TevkTestEnv.h"

#include "TevkMatrixd.h"

#include <QMatrix4x4>
#include <QQuaternion>

namespace {
// The tolerance is absolute and applies to each entry by itself, so callers whose values went
// through float quaternions must pass a wider one than the default.
bool near(const TevkMatrixd& a, const TevkMatrixd& b, double eps = 1e-9)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (qAbs(a(r, c) - b(r, c)) > eps)
                return false;
    return true;
}

// Row-vector convention: scale first, then rotate, then translate is S x R x T.
TevkMatrixd compose(const TevkVec3d& scale, const QQuaternion& rotation, const TevkVec3d& translation)
{
    TevkMatrixd s;
    s.makeScale(scale.x, scale.y, scale.z);
    // QMatrix4x4 works with column vectors; its transpose is the row-vector rotation.
    const QMatrix3x3 r3 = rotation.toRotationMatrix();
    // The constructor takes its entries row by row, so reading r3 column by column transposes it.
    // For a quarter turn about z, r3(1, 0) = 1 lands in r(0, 1), and the row vector (1, 0, 0) goes
    // to (0, 1, 0).
    TevkMatrixd r(r3(0, 0), r3(1, 0), r3(2, 0), 0, r3(0, 1), r3(1, 1), r3(2, 1), 0, r3(0, 2), r3(1, 2), r3(2, 2), 0, 0,
                  0, 0, 1);
    TevkMatrixd t;
    t.makeTranslate(translation.x, translation.y, translation.z);
    TevkMatrixd m;
    m.mult(s, r);
    // Destination and left operand are the same matrix here; productIntoAnOperand checks that mult
    // allows this.
    m.mult(m, t);
    return m;
}

// The last column is 3, 0, 1, 1 and not 0, 0, 0, 1, so the matrix is not affine and the tests that
// use it cover the fourth column too.
TevkMatrixd sample()
{
    return TevkMatrixd(2, 1, 0, 3, -1, 4, 2, 0, 0.5, 0, 3, 1, 7, -2, 1, 1);
}
} // namespace

class TestMatrixd : public QObject
{
    Q_OBJECT
private slots:
    void constructionAndMakers();
    void productIsRowByColumn();
    void productIntoAnOperand();
    void inverseOfTranslate();
    void inverseOfGeneralMatrix();
    void singularMatrix();
    void decomposeScaleAndTranslation();
    void decomposeMirror();
    void decomposeRoundTrip_data();
    void decomposeRoundTrip();
};

void TestMatrixd::constructionAndMakers()
{
    TevkMatrixd m(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    // Entry (r, c) is argument 4r + c, here 4 x 2 + 3 = 11.
    QCOMPARE(m(2, 3), 11.0);
    double values[16];
    for (int i = 0; i < 16; ++i)
        values[i] = i * 2.0;
    m.set(values);
    // Index 4 x 3 + 1 = 13, doubled by the loop.
    QCOMPARE(m(3, 1), 26.0);
    TevkMatrixd copy(m);
    QCOMPARE(copy(1, 2), 12.0);

    m.makeTranslate(1, 2, 3);
    QCOMPARE(m(3, 0), 1.0);
    QCOMPARE(m(3, 2), 3.0);
    // This entry held 6 from the array, so makeTranslate has to overwrite the whole matrix and not
    // just row 3. The same goes for (3, 0) after makeScale below, which held the offset 1.
    QCOMPARE(m(0, 3), 0.0);
    m.makeScale(2, 3, 4);
    QCOMPARE(m(1, 1), 3.0);
    QCOMPARE(m(3, 3), 1.0);
    QCOMPARE(m(3, 0), 0.0);
    m.makeIdentity();
    QVERIFY(near(m, TevkMatrixd(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)));
}

void TestMatrixd::productIsRowByColumn()
{
    const TevkMatrixd a = sample();
    TevkMatrixd b;
    b.makeTranslate(10, 20, 30);
    TevkMatrixd product;
    product.mult(a, b);
    // Row 3 of a is (7, -2, 1, 1): a point at (7, -2, 1) moves by the translation.
    QCOMPARE(product(3, 0), 17.0);
    // -2 + 20 = 18, and below 1 + 30 = 31.
    QCOMPARE(product(3, 1), 18.0);
    QCOMPARE(product(3, 2), 31.0);
    // Row 0 (2, 1, 0, 3): the w component 3 scales the translation.
    QCOMPARE(product(0, 0), 2.0 + 3 * 10);
    QCOMPARE(product(0, 3), 3.0);
}

void TestMatrixd::productIntoAnOperand()
{
    const TevkMatrixd a = sample();
    TevkMatrixd b(1, 2, 0, 0, 0, 1, 3, 0, 4, 0, 1, 0, 1, 1, 1, 1);
    TevkMatrixd expected;
    expected.mult(a, b);

    // Writing results straight into an operand would destroy entries that later sums still read.
    // The three cases cover the destination as the left operand, as the right one and as both at
    // once.
    TevkMatrixd left = a;
    left.mult(left, b);
    QVERIFY(near(left, expected));

    TevkMatrixd right = b;
    right.mult(a, right);
    QVERIFY(near(right, expected));

    TevkMatrixd square = a;
    TevkMatrixd squared;
    squared.mult(a, a);
    square.mult(square, square);
    QVERIFY(near(square, squared));
}

void TestMatrixd::inverseOfTranslate()
{
    TevkMatrixd t;
    t.makeTranslate(3, -4, 5);
    TevkMatrixd inverse;
    QVERIFY(inverse.invert(t));
    TevkMatrixd expected;
    expected.makeTranslate(-3, 4, -5);
    QVERIFY(near(inverse, expected));
}

void TestMatrixd::inverseOfGeneralMatrix()
{
    const TevkMatrixd a = sample();
    TevkMatrixd inverse;
    QVERIFY(inverse.invert(a));
    TevkMatrixd product;
    product.mult(a, inverse);
    // A default-constructed matrix serves as the identity here.
    QVERIFY(near(product, TevkMatrixd()));

    // In place.
    TevkMatrixd self = a;
    QVERIFY(self.invert(self));
    QVERIFY(near(self, inverse));
}

void TestMatrixd::singularMatrix()
{
    // A row of zeros makes the determinant 0, so there is no inverse. Only the return value is
    // checked, not what result holds afterwards.
    TevkMatrixd zeroRow(1, 2, 3, 4, 0, 0, 0, 0, 5, 6, 7, 8, 1, 0, 0, 1);
    TevkMatrixd result;
    QVERIFY(!result.invert(zeroRow));
}

void TestMatrixd::decomposeScaleAndTranslation()
{
    TevkMatrixd m;
    m.makeScale(2, 2, 2);
    // Row 3 holds the translation in the row-vector convention. Written after the scale, it is not
    // multiplied by it, as in S x R x T.
    m(3, 0) = 5;
    m(3, 1) = 6;
    m(3, 2) = 7;
    TevkVec3d t, s;
    QQuaternion r, so;
    m.decompose(t, r, s, so);
    QCOMPARE(t.x, 5.0);
    QCOMPARE(t.y, 6.0);
    QCOMPARE(t.z, 7.0);
    QVERIFY(qFuzzyCompare(s.x, 2.0) && qFuzzyCompare(s.y, 2.0) && qFuzzyCompare(s.z, 2.0));
    // A scalar part of 1 or -1 both mean no turn. The scale orientation is not checked, since with
    // equal factors on all axes any orientation describes the same stretch.
    QVERIFY(qAbs(qAbs(r.scalar()) - 1.0f) < 1e-6f);
}

void TestMatrixd::decomposeMirror()
{
    TevkMatrixd m;
    m.makeScale(-1, 1, 1);
    TevkVec3d t, s;
    QQuaternion r, so;
    m.decompose(t, r, s, so);
    // A mirror has determinant -1, which no rotation has, so the sign goes into all three factors.
    // The rotation makes up the rest: -1 times diag(1, -1, -1), the half turn about x, is diag(-1,
    // 1, 1) again.
    QVERIFY(qFuzzyCompare(s.x, -1.0) && qFuzzyCompare(s.y, -1.0) && qFuzzyCompare(s.z, -1.0));
    // A half turn about x: the scalar part 0, the axis x.
    QVERIFY(qAbs(r.scalar()) < 1e-6f);
    QVERIFY(qAbs(qAbs(r.x()) - 1.0f) < 1e-6f);
}

// Qt Test calls this by its _data suffix and then runs decomposeRoundTrip once for each row.
void TestMatrixd::decomposeRoundTrip_data()
{
    QTest::addColumn<double>("sx");
    QTest::addColumn<double>("sy");
    QTest::addColumn<double>("sz");
    QTest::addColumn<QQuaternion>("rotation");
    QTest::addColumn<double>("tx");
    QTest::addColumn<double>("ty");
    QTest::addColumn<double>("tz");
    QTest::newRow("uniform") << 3.0 << 3.0 << 3.0 << QQuaternion::fromAxisAndAngle(0, 0, 1, 30) << 1.0 << 2.0 << 3.0;
    QTest::newRow("non-uniform") << 2.0 << 3.0 << 4.0 << QQuaternion::fromAxisAndAngle(1, 2, 3, 70) << -5.0 << 0.0
                                 << 12.5;
    QTest::newRow("identity rotation") << 0.5 << 1.0 << 8.0 << QQuaternion() << 0.0 << 0.0 << 0.0;
    // Close to a half turn: the quaternion's scalar part is cos 85 degrees, only about 0.09.
    QTest::newRow("large turn") << 1.0 << 1.0 << 1.0 << QQuaternion::fromAxisAndAngle(0, 1, 0, 170) << 100.0 << -40.0
                                << 7.0;
}

void TestMatrixd::decomposeRoundTrip()
{
    QFETCH(double, sx);
    QFETCH(double, sy);
    QFETCH(double, sz);
    QFETCH(QQuaternion, rotation);
    QFETCH(double, tx);
    QFETCH(double, ty);
    QFETCH(double, tz);
    const TevkMatrixd m = compose(TevkVec3d(sx, sy, sz), rotation, TevkVec3d(tx, ty, tz));
    TevkVec3d t, s;
    QQuaternion r, so;
    m.decompose(t, r, s, so);
    // Row 3 of S x R x T is the translation itself, untouched by the float rotation, so it can be
    // held to a much tighter bound than the scale below.
    QVERIFY(qAbs(t.x - tx) < 1e-9 && qAbs(t.y - ty) < 1e-9 && qAbs(t.z - tz) < 1e-9);
    QVERIFY2(qAbs(s.x - sx) < 1e-6 && qAbs(s.y - sy) < 1e-6 && qAbs(s.z - sz) < 1e-6,
             qPrintable(QString("%1 %2 %3").arg(s.x).arg(s.y).arg(s.z)));
    // q and -q are the same turn.
    QVERIFY(qAbs(qAbs(QQuaternion::dotProduct(r, rotation.normalized())) - 1.0f) < 1e-5f);
    // Stretch along the axes: the scale orientation is no turn.
    QVERIFY(qAbs(qAbs(so.scalar()) - 1.0f) < 1e-5f);

    // Composing the parts again gives the matrix back.
    QVERIFY(near(compose(s, r, t), m, 1e-5));
}

TEVK_TEST_MAIN(TestMatrixd)
#include "tst_matrixd.moc"
