/*
 * Pins down how coordinate text becomes a float, how vertices that are not finite leave an indexed
 * mesh, and from what triangle count a notice about picking is given. Coordinates are read through
 * a QString, a QStringRef and a byte view, which have to agree. Short texts are held against
 * values written in the table, long ones against strtof, bit for bit, so their table has no
 * expected values. The mesh tests pass vectors that are changed in place and compare what is left.
 * The tests share no state, so their order does not matter.
 */
#include "TevkMeshInputRules.h"
#include "TevkRawMesh.h"
#include "TevkTestEnv.h"
#include "helper_mesh.h"

#include <QtTest>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>

using Indices = QVector<unsigned int>;

class TestMeshInputRules : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs the slots by name: the one ending in _data fills the table, then its partner
    // runs once per row. Renaming one means renaming both.
    void coordinates_data();
    void coordinates();
    void longDigitsReadAsTheCLibrary_data();
    void longDigitsReadAsTheCLibrary();
    void dropNonFiniteRenumbers();
    void dropNonFiniteLeavesBrokenIndicesForTheCheck();
    void pickingLimit_data();
    void pickingLimit();
};

void TestMeshInputRules::coordinates_data()
{
    QTest::addColumn<QString>("text");
    // A refused row has an expected value too: parseCoordinate must return 0 for it, and
    // readCoordinate must leave 0 in its output.
    QTest::addColumn<float>("expected");
    QTest::addColumn<bool>("number"); // false: a reader that must refuse the file does
    const float inf = std::numeric_limits<float>::infinity();
    QTest::newRow("plain") << "12.5" << 12.5f << true;
    QTest::newRow("leading plus") << "+2" << 2.0f << true;
    QTest::newRow("exponent") << "-1.5e2" << -150.0f << true;
    QTest::newRow("exponent with its sign") << "1.5E+01" << 15.0f << true;
    QTest::newRow("negative zero") << "-0" << 0.0f << true;
    QTest::newRow("white space around") << " \t3\n" << 3.0f << true;
    QTest::newRow("largest float") << "3.4028235e38" << std::numeric_limits<float>::max() << true;
    // 3.5e38 and 1e39 fit a double but not a float, whose largest value is about 3.4028235e38,
    // while 1e400 further down fits neither. Both kinds must end as infinity and still count as
    // numbers.
    QTest::newRow("just past the largest float") << "3.5e38" << inf << true;
    QTest::newRow("beyond the float range") << "1e39" << inf << true;
    QTest::newRow("beyond it, negative") << "-1e39" << -inf << true;
    QTest::newRow("beyond the double range") << "1e400" << inf << true;
    QTest::newRow("beyond the double range, negative") << "-1e400" << -inf << true;
    // The smallest float above zero is about 1.4e-45, so 1e-50 rounds to zero. It is still a
    // number, unlike the refused rows, which also give 0.
    QTest::newRow("too small for a float") << "1e-50" << 0.0f << true;
    QTest::newRow("too small for a double") << "-1e-400" << 0.0f << true;
    QTest::newRow("infinity") << "inf" << inf << true;
    QTest::newRow("empty") << "" << 0.0f << false;
    QTest::newRow("not a number at all") << "abc" << 0.0f << false;
    QTest::newRow("trailing letters") << "6abc" << 0.0f << false;
    QTest::newRow("comma decimal") << "1,5" << 0.0f << false;
    QTest::newRow("plus and minus") << "+-2" << 0.0f << false;
    QTest::newRow("a sign alone") << "-" << 0.0f << false;
    QTest::newRow("not ASCII") << QString::fromUtf8("\xd9\xa3") << 0.0f << false; // an Arabic-Indic three
    // A number of many digits is still a number, here beyond the float range.
    QTest::newRow("very long") << QString(300, QLatin1Char('1')) << std::numeric_limits<float>::infinity() << true;
}

void TestMeshInputRules::coordinates()
{
    QFETCH(QString, text);
    QFETCH(float, expected);
    QFETCH(bool, number);
    // The entry points of the readers agree.
    const QByteArray latin = text.toUtf8();
    // The view borrows the bytes of latin, which therefore has to outlive it. The length is passed
    // along, so the end is not found by a terminating zero.
    const std::string_view bytes(latin.constData(), size_t(latin.size()));
    const float values[] = {TevkMeshInputRules::parseCoordinate(text),
                            TevkMeshInputRules::parseCoordinate(QStringRef(&text)),
                            TevkMeshInputRules::parseCoordinate(bytes)};
    // No row expects -1, so a reader that returns without writing its output fails the comparison,
    // in the refused rows as well.
    float read[3] = {-1.0f, -1.0f, -1.0f};
    const bool numbers[] = {TevkMeshInputRules::readCoordinate(text, &read[0]),
                            TevkMeshInputRules::readCoordinate(QStringRef(&text), &read[1]),
                            TevkMeshInputRules::readCoordinate(bytes, &read[2])};
    for (int i = 0; i < 3; ++i) {
        // The rows are picked by the start of their names. Renaming one of them would bring the
        // byte form back into its comparison.
        if (i == 2 && (QByteArray(QTest::currentDataTag()).startsWith("not ASCII") ||
                       QByteArray(QTest::currentDataTag()).startsWith("white space")))
            continue; // the byte form is handed words without surrounding space, in ASCII
        // QCOMPARE on floats allows a small relative difference and takes -0 for 0. Exact rounding
        // and the sign of zero are left to longDigitsReadAsTheCLibrary().
        QCOMPARE(values[i], expected);
        QCOMPARE(numbers[i], number);
        QCOMPARE(read[i], expected);
    }
    // NaN is unequal even to itself, so it is tested with isnan here and not as a row of the
    // table. The text counts as a number.
    QVERIFY(std::isnan(TevkMeshInputRules::parseCoordinate(QStringLiteral("nan"))));
    // Starts as an ordinary number, so that isnan proves the reader wrote to it.
    float nan = 0.0f;
    QVERIFY(TevkMeshInputRules::readCoordinate(QStringLiteral("nan"), &nan) && std::isnan(nan));
}

namespace {
// The C library's reading in the "C" locale, whatever locale the test runs in: strtof, the float
// form of strtod, rounds the decimal text once, straight to the nearest float.
float readByTheCLibrary(const QByteArray& text, bool* whole)
{
    // strtof takes its decimal point from the locale: where that is a comma, "12.5" would stop at
    // the point and give 12. uselocale changes the calling thread only.
    const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    const locale_t before = uselocale(c);
    char* end = nullptr;
    // strtof leaves end at the first character it did not take. Only when that is the end of the
    // text was the whole of it a number; "6abc" would stop at the a.
    const float value = std::strtof(text.constData(), &end);
    // The former locale goes back before c is freed, as a locale still in use by a thread must not
    // be freed.
    uselocale(before);
    freelocale(c);
    *whole = end == text.constData() + text.size();
    return value;
}

// Makes values that compare equal distinguishable: 0.0f gives 0 and -0.0f gives 0x80000000. The
// bytes are copied because reading a float through an integer pointer is undefined.
quint32 bitsOf(float value)
{
    quint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}
} // namespace

void TestMeshInputRules::longDigitsReadAsTheCLibrary_data()
{
    QTest::addColumn<QByteArray>("text");
    const QByteArray zeros(400, '0');
    QTest::newRow("400 zeros after the point, then a digit") << "0." + zeros + "1";
    QTest::newRow("400 zeros after the point, negative") << "-0." + zeros + "1";
    // The 1 stands at place 401, so the value is 1e-401 times 1e400, which is 0.1. A reader that
    // settles on zero before it sees the exponent fails here.
    QTest::newRow("400 zeros after the point, an exponent that brings it back") << "0." + zeros + "1e400";
    QTest::newRow("400 zeros after the point, an exponent that brings it far") << "0." + zeros + "1e420";
    QTest::newRow("400 zeros after the point, an exponent that makes it smaller") << "0." + zeros + "1e-5";
    QTest::newRow("no digit before the point") << "." + zeros + "1e401";
    QTest::newRow("a digit and 400 zeros") << "1" + zeros;
    QTest::newRow("a digit and 400 zeros, small exponent") << "1" + zeros + "e-2";
    QTest::newRow("a digit and 400 zeros, negative") << "-1" + zeros + "e-2";
    // The reverse case: 1e400 times 1e-400 is 1, so the digits alone must not decide on infinity.
    QTest::newRow("an exponent that brings it back") << "1" + zeros + "e-400";
    QTest::newRow("an exponent that makes it small") << "1" + zeros + "e-420";
    QTest::newRow("400 digits on each side of the point") << "1" + zeros + "." + zeros + "1";
    QTest::newRow("leading zeros") << QByteArray(300, '0') + "12.5";
    // The digits after the point are worth 1.25e-301, and the exponent 303 makes that 125.
    QTest::newRow("leading zeros on both sides") << QByteArray(300, '0') + "." + QByteArray(300, '0') + "125e303";
    QTest::newRow("500 nines times 1e-500") << QByteArray(500, '9') + "e-500";
    QTest::newRow("360 digits times 1e-350") << QByteArray("123456789").repeated(40) + "e-350";
    QByteArray pi = "3.";
    for (int i = 0; i < 50; ++i)
        pi += "1415926535";
    QTest::newRow("pi to 500 places") << pi;
    // Halfway between two floats a double holds the text exactly, and strtod followed by a cast
    // rounds it a second time; only the digits past the double's reach tell which way.
    QTest::newRow("halfway between 1 and the next float") << "1.000000059604644775390625" + QByteArray(300, '0');
    // The short text is 1 + 2^-24, a tie that goes to the even neighbour, 1. The last digit lifts
    // it over the tie, to 1 + 2^-23, although a double holds the same value for both.
    QTest::newRow("past halfway by a digit 300 places on") << "1.000000059604644775390625" + QByteArray(300, '0') + "1";
    // Rounding reaches infinity from 2^128 - 2^103 on, which is
    // 340282356779733661637539395458142568448. This text lies less than 1 below that, so the
    // largest float is right; a double would round it up to the limit itself.
    QTest::newRow("short of the overflow's halfway point")
        << "3.40282356779733661637539395458142568447" + QByteArray(300, '9') + "e38";
    QTest::newRow("past the overflow's halfway point")
        << "340282356779733661637539395458142568448" + QByteArray(300, '0') + "1e-300";
    // Half the smallest float rounds to even, which is zero; anything more to the smallest float.
    const QByteArray halfSmallest = "7.00649232162408535461864791644958065640130970938257885878534141944895541342930300"
                                    "743319094181060791015625";
    QTest::newRow("half the smallest float") << halfSmallest + "e-46";
    QTest::newRow("just past half the smallest float") << halfSmallest + QByteArray(300, '0') + "1e-46";
    // Below about 1.18e-38 floats are denormal and hold fewer bits, so rounding happens at a
    // different place than for ordinary values.
    QTest::newRow("below the smallest float, but a float") << "9.99" + QByteArray(300, '9') + "e-41";
    // 21 digits do not fit a 64-bit integer. An exponent that wrapped round could turn infinity
    // into a small number, or the reverse.
    QTest::newRow("an exponent of 21 digits") << QByteArray("1e999999999999999999999");
    QTest::newRow("a negative exponent of 21 digits") << QByteArray("-1e-999999999999999999999");
    // Zero stays zero however large the exponent is.
    QTest::newRow("zero with an exponent of 21 digits") << "0." + zeros + "e999999999999999999999";
    QTest::newRow("an exponent of 400 digits") << "2.5e+" + QByteArray(400, '9');
    // Here the exponent has 401 digits but is worth 0, so the value remains 1e400, infinity as a
    // float. Its value matters, not its length.
    QTest::newRow("an exponent of 400 zeros") << "1" + zeros + "e-0" + zeros;
}

void TestMeshInputRules::longDigitsReadAsTheCLibrary()
{
    QFETCH(QByteArray, text);
    bool whole = false;
    const float expected = readByTheCLibrary(text, &whole);
    QVERIFY(whole); // the row is a number to the C library
    // QStringRef keeps a pointer to its string, so the text needs a named QString that lives as
    // long as the reference.
    const QString wide = QString::fromLatin1(text);
    float read[3] = {-1.0f, -1.0f, -1.0f};
    QVERIFY(TevkMeshInputRules::readCoordinate(std::string_view(text.constData(), size_t(text.size())), &read[0]));
    QVERIFY(TevkMeshInputRules::readCoordinate(wide, &read[1]));
    QVERIFY(TevkMeshInputRules::readCoordinate(QStringRef(&wide), &read[2]));
    // Bit for bit: the sign of a zero and of an infinity count.
    for (const float value : read)
        QCOMPARE(bitsOf(value), bitsOf(expected));
    QCOMPARE(bitsOf(TevkMeshInputRules::parseCoordinate(wide)), bitsOf(expected));
}

void TestMeshInputRules::dropNonFiniteRenumbers()
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    QVector<QVector3D> vertices{QVector3D(0, 0, 0),    QVector3D(nan, 0, 0), QVector3D(1, 0, 0),
                                QVector3D(0, -inf, 0), QVector3D(0, 1, 0),   QVector3D(0, 0, inf)};
    // The last vertex is used by no triangle: it goes all the same.
    Indices indices{0, 2, 4, 0, 1, 2, 4, 2, 3, 2, 4, 0};
    // Counts triangles, not vertices: three vertices go, but only (0, 1, 2) and (4, 2, 3) used one
    // of them.
    QCOMPARE(TevkMeshInputRules::dropNonFinite(vertices, indices), qint64(2));
    QCOMPARE(vertices, (QVector<QVector3D>{QVector3D(0, 0, 0), QVector3D(1, 0, 0), QVector3D(0, 1, 0)}));
    // Vertices 0, 2 and 4 become 0, 1 and 2, so (0, 2, 4) turns into (0, 1, 2) and (2, 4, 0) into
    // (1, 2, 0). Triangles keep their order and their winding.
    QCOMPARE(indices, (Indices{0, 1, 2, 1, 2, 0}));

    // All finite: nothing moves.
    QVector<QVector3D> clean{QVector3D(0, 0, 0), QVector3D(1, 0, 0), QVector3D(0, 1, 0)};
    Indices same{0, 1, 2};
    QCOMPARE(TevkMeshInputRules::dropNonFinite(clean, same), qint64(0));
    QCOMPARE(same, (Indices{0, 1, 2}));

}

void TestMeshInputRules::dropNonFiniteLeavesBrokenIndicesForTheCheck()
{
    // An index beyond the vertices stays beyond them after the renumbering, and a cut-off last
    // triangle stays cut off, so that the readers' own checks still refuse the file.
    QVector<QVector3D> vertices{QVector3D(std::numeric_limits<float>::infinity(), 0, 0), QVector3D(1, 0, 0),
                                QVector3D(0, 1, 0), QVector3D(0, 0, 1)};
    Indices indices{1, 2, 9, 1, 2, 3, 3, 2};
    // Vertex 0 goes, but no triangle used it, so none is dropped. The triangle with index 9 is not
    // counted as dropped either.
    QCOMPARE(TevkMeshInputRules::dropNonFinite(vertices, indices), qint64(0));
    QCOMPARE(vertices.size(), 3);
    QCOMPARE(indices.size(), 8);
    // Only being out of range is required of the former 9; which value it has is left open.
    QVERIFY(indices.at(2) >= unsigned(vertices.size()));
    // Old 1, 2 and 3 are now 0, 1 and 2: the whole triangle reads 0, 1, 2 and the two left-over
    // indices 3, 2 read 2, 1.
    QCOMPARE(indices.mid(3), (Indices{0, 1, 2, 2, 1}));
}

void TestMeshInputRules::pickingLimit_data()
{
    QTest::addColumn<qint64>("triangles");
    QTest::addColumn<bool>("notice");
    QTest::newRow("small") << qint64(12) << false;
    // The column holds counts, while triangles are numbered from 0: 16777214 of them end at number
    // 16777213, the last one before white.
    QTest::newRow("the last number that is a triangle") << qint64(16777214) << false;
    // Number 16 777 214 would be drawn white, the colour of no triangle at all.
    QTest::newRow("one more") << qint64(16777215) << true;
    QTest::newRow("far more") << qint64(40000000) << true;
}

void TestMeshInputRules::pickingLimit()
{
    QFETCH(qint64, triangles);
    QFETCH(bool, notice);
    // Has to stand before the call, so that the warning logged by pickingNotice falls within its
    // life.
    MeshTest::LogCapture log;
    const QString text = TevkMeshInputRules::pickingNotice("/models/big part.stl", triangles);
    QCOMPARE(!text.isEmpty(), notice);
    // The returned text and the log go together: one warning with a notice, none without.
    QCOMPARE(log.lines(QtWarningMsg).size(), notice ? 1 : 0);
    if (notice) {
        // The name has a blank in it and must come through whole. The count is expected as plain
        // digits, without separators between the thousands.
        QVERIFY(text.contains("big part.stl"));
        QVERIFY(text.contains(QString::number(triangles)));
    }
}

// A class with Q_OBJECT in a .cpp needs its moc output included after it. That include bears this
// file's name and has to change with it.
TEVK_TEST_MAIN(TestMeshInputRules)
#include "tst_mesh_input_rules.moc"
