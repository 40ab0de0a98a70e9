#include "TevkMeshInputRules.h"
#include "TevkRawMesh.h"
#include "TevkTestEnv.h"
#include "helper_mesh.h"

#include <QtTest>

#include <cmath>
#include <limits>

using Indices = QVector<unsigned int>;

class TestMeshInputRules : public QObject
{
    Q_OBJECT
private slots:
    void coordinates_data();
    void coordinates();
    void dropNonFiniteRenumbers();
    void dropNonFiniteLeavesBrokenIndicesForTheCheck();
    void pickingLimit_data();
    void pickingLimit();
};

void TestMeshInputRules::coordinates_data()
{
    QTest::addColumn<QString>("text");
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
    QTest::newRow("just past the largest float") << "3.5e38" << inf << true;
    QTest::newRow("beyond the float range") << "1e39" << inf << true;
    QTest::newRow("beyond it, negative") << "-1e39" << -inf << true;
    QTest::newRow("beyond the double range") << "1e400" << inf << true;
    QTest::newRow("beyond the double range, negative") << "-1e400" << -inf << true;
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
    const std::string_view bytes(latin.constData(), size_t(latin.size()));
    const float values[] = {TevkMeshInputRules::parseCoordinate(text),
                            TevkMeshInputRules::parseCoordinate(QStringRef(&text)),
                            TevkMeshInputRules::parseCoordinate(bytes)};
    float read[3] = {-1.0f, -1.0f, -1.0f};
    const bool numbers[] = {TevkMeshInputRules::readCoordinate(text, &read[0]),
                            TevkMeshInputRules::readCoordinate(QStringRef(&text), &read[1]),
                            TevkMeshInputRules::readCoordinate(bytes, &read[2])};
    for (int i = 0; i < 3; ++i) {
        if (i == 2 && (QByteArray(QTest::currentDataTag()).startsWith("not ASCII") ||
                       QByteArray(QTest::currentDataTag()).startsWith("white space")))
            continue; // the byte form is handed words without surrounding space, in ASCII
        QCOMPARE(values[i], expected);
        QCOMPARE(numbers[i], number);
        QCOMPARE(read[i], expected);
    }
    QVERIFY(std::isnan(TevkMeshInputRules::parseCoordinate(QStringLiteral("nan"))));
    float nan = 0.0f;
    QVERIFY(TevkMeshInputRules::readCoordinate(QStringLiteral("nan"), &nan) && std::isnan(nan));
}

void TestMeshInputRules::dropNonFiniteRenumbers()
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    QVector<QVector3D> vertices{QVector3D(0, 0, 0),    QVector3D(nan, 0, 0), QVector3D(1, 0, 0),
                                QVector3D(0, -inf, 0), QVector3D(0, 1, 0),   QVector3D(0, 0, inf)};
    // The last vertex is used by no triangle: it goes all the same.
    Indices indices{0, 2, 4, 0, 1, 2, 4, 2, 3, 2, 4, 0};
    QCOMPARE(TevkMeshInputRules::dropNonFinite(vertices, indices), qint64(2));
    QCOMPARE(vertices, (QVector<QVector3D>{QVector3D(0, 0, 0), QVector3D(1, 0, 0), QVector3D(0, 1, 0)}));
    QCOMPARE(indices, (Indices{0, 1, 2, 1, 2, 0}));

    // All finite: nothing moves.
    QVector<QVector3D> clean{QVector3D(0, 0, 0), QVector3D(1, 0, 0), QVector3D(0, 1, 0)};
    Indices same{0, 1, 2};
    QCOMPARE(TevkMeshInputRules::dropNonFinite(clean, same), qint64(0));
    QCOMPARE(same, (Indices{0, 1, 2}));

    // The warning names the file, once.
    TevkRawMesh mesh;
    mesh.vertices = {QVector3D(nan, 0, 0), QVector3D(1, 0, 0), QVector3D(0, 1, 0)};
    mesh.indices = {0, 1, 2, 2, 1, 0, 1, 2, 1};
    MeshTest::LogCapture log;
    TevkMeshInputRules::keepFinite(mesh, "part.obj");
    QCOMPARE(mesh.indices, (Indices{0, 1, 0}));
    QCOMPARE(log.lines(QtWarningMsg).size(), 1);
    QVERIFY(log.has(QtWarningMsg, {"part.obj", "2", "not a finite number"}));
}

void TestMeshInputRules::dropNonFiniteLeavesBrokenIndicesForTheCheck()
{
    // An index beyond the vertices stays beyond them after the renumbering, and a cut-off last
    // triangle stays cut off, so that the readers' own checks still refuse the file.
    QVector<QVector3D> vertices{QVector3D(std::numeric_limits<float>::infinity(), 0, 0), QVector3D(1, 0, 0),
                                QVector3D(0, 1, 0), QVector3D(0, 0, 1)};
    Indices indices{1, 2, 9, 1, 2, 3, 3, 2};
    QCOMPARE(TevkMeshInputRules::dropNonFinite(vertices, indices), qint64(0));
    QCOMPARE(vertices.size(), 3);
    QCOMPARE(indices.size(), 8);
    QVERIFY(indices.at(2) >= unsigned(vertices.size()));
    QCOMPARE(indices.mid(3), (Indices{0, 1, 2, 2, 1}));
}

void TestMeshInputRules::pickingLimit_data()
{
    QTest::addColumn<qint64>("triangles");
    QTest::addColumn<bool>("notice");
    QTest::newRow("small") << qint64(12) << false;
    QTest::newRow("the last number that is a triangle") << qint64(16777214) << false;
    // Number 16 777 214 would be drawn white, the colour of no triangle at all.
    QTest::newRow("one more") << qint64(16777215) << true;
    QTest::newRow("far more") << qint64(40000000) << true;
}

void TestMeshInputRules::pickingLimit()
{
    QFETCH(qint64, triangles);
    QFETCH(bool, notice);
    MeshTest::LogCapture log;
    const QString text = TevkMeshInputRules::pickingNotice("/models/big part.stl", triangles);
    QCOMPARE(!text.isEmpty(), notice);
    QCOMPARE(log.lines(QtWarningMsg).size(), notice ? 1 : 0);
    if (notice) {
        QVERIFY(text.contains("big part.stl"));
        QVERIFY(text.contains(QString::number(triangles)));
    }
}

TEVK_TEST_MAIN(TestMeshInputRules)
#include "tst_mesh_input_rules.moc"
