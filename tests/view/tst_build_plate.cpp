// The build plate's geometry and its warning walls, without OpenGL: which vertices a size
// gives, and which walls a models' box lights.
#include "TevkTestEnv.h"

#include "TevkWorldViewTray.h"

#include <limits>

namespace {
// 120 x 68 x 150 mm with margins 6 and 10 and a 10 mm grid, the plate of the tests below.
void sizePlate(TevkWorldViewTray& tray, const QVector3D& area = QVector3D(120, 68, 150), float marginX = 6,
               float marginY = 10, float interval = 10)
{
    tray.setBuildArea(area)->setMarginX(marginX)->setMarginY(marginY)->setTrayInterval(interval);
    tray.build();
}

// The thin grid lines (after the 24 build-volume edge vertices) as pairs.
QVector<QPair<QVector3D, QVector3D>> gridLines(const TevkWorldViewTray& tray)
{
    QVector<QPair<QVector3D, QVector3D>> lines;
    const QVector<QVector3D>& v = tray.getVertices();
    for (int i = 24; i + 1 < tray.getThinLinesEnd(); i += 2)
        lines.append({v.at(i), v.at(i + 1)});
    return lines;
}

QVector<bool> flags(const TevkWorldViewTray& tray)
{
    QVector<bool> result;
    for (int side = 0; side < TevkWorldViewTray::SideCount; ++side)
        result.append(tray.hasCollision(TevkWorldViewTray::Side(side)));
    return result;
}
} // namespace

class TestBuildPlate : public QObject
{
    Q_OBJECT
private slots:
    void buildNeedsEverySize_data();
    void buildNeedsEverySize();
    void layoutIsCentredWithRanges();
    void gridStaysStrictlyInsideTheMargins_data();
    void gridStaysStrictlyInsideTheMargins();
    void wallsLightFromTheModelsBox_data();
    void wallsLightFromTheModelsBox();
    void rebuildRejudgesTheLastBox();
};

void TestBuildPlate::buildNeedsEverySize_data()
{
    QTest::addColumn<QVector3D>("area");
    QTest::addColumn<float>("marginX");
    QTest::addColumn<float>("marginY");
    QTest::addColumn<float>("interval");
    QTest::newRow("nothing set") << QVector3D(-1, -1, -1) << -1.0f << -1.0f << -1.0f;
    QTest::newRow("zero interval") << QVector3D(120, 68, 150) << 6.0f << 10.0f << 0.0f;
    QTest::newRow("negative margin x") << QVector3D(120, 68, 150) << -6.0f << 10.0f << 10.0f;
    QTest::newRow("zero margin y") << QVector3D(120, 68, 150) << 6.0f << 0.0f << 10.0f;
    QTest::newRow("flat volume") << QVector3D(120, 68, 0) << 6.0f << 10.0f << 10.0f;
    QTest::newRow("no width") << QVector3D(0, 68, 150) << 6.0f << 10.0f << 10.0f;
}

void TestBuildPlate::buildNeedsEverySize()
{
    QFETCH(QVector3D, area);
    QFETCH(float, marginX);
    QFETCH(float, marginY);
    QFETCH(float, interval);
    TevkWorldViewTray fresh;
    fresh.setBuildArea(area)->setMarginX(marginX)->setMarginY(marginY)->setTrayInterval(interval);
    fresh.build();
    QVERIFY(fresh.getVertices().isEmpty());

    // A plate built before keeps its vertices, ranges and flags.
    TevkWorldViewTray built;
    sizePlate(built);
    built.checkCollisionWithModels(TevkBoundingBoxf(50, 0, 0, 70, 10, 10));
    const QVector<QVector3D> before = built.getVertices();
    const int thinEnd = built.getThinLinesEnd();
    built.setBuildArea(area)->setMarginX(marginX)->setMarginY(marginY)->setTrayInterval(interval);
    built.build();
    QCOMPARE(built.getVertices(), before);
    QCOMPARE(built.getThinLinesEnd(), thinEnd);
    QVERIFY(built.hasCollision(TevkWorldViewTray::PlusX));
}

void TestBuildPlate::layoutIsCentredWithRanges()
{
    TevkWorldViewTray tray;
    sizePlate(tray);
    const QVector<QVector3D>& v = tray.getVertices();
    // 24 edges + grid, 12 thick-line vertices, then six quads of four.
    QCOMPARE(tray.getThickLinesEnd() - tray.getThinLinesEnd(), 12);
    QCOMPARE(tray.getPlaneEnd() - tray.getThickLinesEnd(), 4);
    QCOMPARE(v.size() - tray.getPlaneEnd(), 20);
    // The plate quad spans the area centred on the origin, counter-clockwise from above.
    const int p = tray.getThickLinesEnd();
    QCOMPARE(v.at(p), QVector3D(-60, -34, 0));
    QCOMPARE(v.at(p + 1), QVector3D(60, -34, 0));
    QCOMPARE(v.at(p + 2), QVector3D(60, 34, 0));
    QCOMPARE(v.at(p + 3), QVector3D(-60, 34, 0));
    // The last quad is the top at the volume's height; the first edge is a vertical.
    QCOMPARE(v.last(), QVector3D(-60, 34, 150));
    QCOMPARE(v.at(0), QVector3D(-60, -34, 0));
    QCOMPARE(v.at(1), QVector3D(-60, -34, 150));
    // The centre cross is the last thick pair: along x at y = 0, inside the margins.
    QCOMPARE(v.at(tray.getThickLinesEnd() - 2), QVector3D(-54, 0, 0));
    QCOMPARE(v.at(tray.getThickLinesEnd() - 1), QVector3D(54, 0, 0));
    QVERIFY(tray.isUploadNeeded());
}

void TestBuildPlate::gridStaysStrictlyInsideTheMargins_data()
{
    QTest::addColumn<QVector3D>("area");
    QTest::addColumn<float>("marginX");
    QTest::addColumn<float>("marginY");
    QTest::addColumn<float>("interval");
    QTest::addColumn<int>("linesAlongY"); // lines x = c
    QTest::addColumn<int>("linesAlongX"); // lines y = c
    // x: 60 +- 10k inside (6, 114): 70..110 and 50..10, 5 each; y: 34 +- 10k inside (10, 58).
    QTest::newRow("TORVU margins") << QVector3D(120, 68, 150) << 6.0f << 10.0f << 10.0f << 10 << 4;
    // x: centre 50, lines at 60..80 and 40..20; 90 and 10 lie on the frame and are left out.
    QTest::newRow("lines that would touch the frame") << QVector3D(100, 100, 50) << 10.0f << 10.0f << 10.0f << 6 << 6;
    // An interval wider than the distance from the centre line to the margin: frame and cross only.
    QTest::newRow("interval wider than the plate half") << QVector3D(120, 68, 150) << 6.0f << 10.0f << 60.0f << 0 << 0;
    // A grid that does not divide the plate: 0.1 steps would creep in a running sum.
    QTest::newRow("tenths") << QVector3D(1.0f, 1.0f, 1.0f) << 0.1f << 0.1f << 0.1f << 6 << 6;
}

void TestBuildPlate::gridStaysStrictlyInsideTheMargins()
{
    QFETCH(QVector3D, area);
    QFETCH(float, marginX);
    QFETCH(float, marginY);
    QFETCH(float, interval);
    QFETCH(int, linesAlongY);
    QFETCH(int, linesAlongX);
    TevkWorldViewTray tray;
    sizePlate(tray, area, marginX, marginY, interval);
    const float halfX = area.x() / 2, halfY = area.y() / 2;
    int alongY = 0, alongX = 0;
    const float eps = 1e-4f * qMax(area.x(), area.y());
    for (const auto& line : gridLines(tray)) {
        QCOMPARE(line.first.z(), 0.0f);
        if (line.first.x() == line.second.x()) {
            ++alongY;
            const float x = line.first.x();
            QVERIFY2(x > -halfX + marginX + eps && x < halfX - marginX - eps, qPrintable(QString::number(x)));
            QVERIFY2(qAbs(x) > eps, "the centre line is thick, not part of the grid");
        } else {
            ++alongX;
            const float y = line.first.y();
            QVERIFY2(y > -halfY + marginY + eps && y < halfY - marginY - eps, qPrintable(QString::number(y)));
            QVERIFY(qAbs(y) > eps);
        }
    }
    QCOMPARE(alongY, linesAlongY);
    QCOMPARE(alongX, linesAlongX);
}

void TestBuildPlate::wallsLightFromTheModelsBox_data()
{
    // Plate 120 x 68 x 150: walls at x = +-60, y = +-34, z = 150; the plate counts from -0.2 mm.
    QTest::addColumn<QVector3D>("minimum");
    QTest::addColumn<QVector3D>("maximum");
    QTest::addColumn<QVector<bool>>("expected"); // -X, +X, -Y, +Y, bottom, top
    const float big = std::numeric_limits<float>::max();
    QTest::newRow("inside") << QVector3D(-10, -10, 0) << QVector3D(10, 10, 20)
                            << QVector<bool>{false, false, false, false, false, false};
    QTest::newRow("touching every wall") << QVector3D(-60, -34, -0.2f) << QVector3D(60, 34, 150)
                                         << QVector<bool>{false, false, false, false, false, false};
    QTest::newRow("past +X") << QVector3D(0, 0, 0) << QVector3D(60.01f, 10, 10)
                             << QVector<bool>{false, true, false, false, false, false};
    QTest::newRow("past -X and +Y") << QVector3D(-61, 0, 0) << QVector3D(0, 35, 10)
                                    << QVector<bool>{true, false, false, true, false, false};
    QTest::newRow("past -Y") << QVector3D(0, -40, 0) << QVector3D(1, 1, 1)
                             << QVector<bool>{false, false, true, false, false, false};
    QTest::newRow("sunk 0.21 mm") << QVector3D(0, 0, -0.21f) << QVector3D(1, 1, 1)
                                  << QVector<bool>{false, false, false, false, true, false};
    QTest::newRow("above the volume") << QVector3D(0, 0, 0) << QVector3D(1, 1, 150.5f)
                                      << QVector<bool>{false, false, false, false, false, true};
    QTest::newRow("empty box") << QVector3D(big, big, big) << QVector3D(-big, -big, -big)
                               << QVector<bool>{false, false, false, false, false, false};
}

void TestBuildPlate::wallsLightFromTheModelsBox()
{
    QFETCH(QVector3D, minimum);
    QFETCH(QVector3D, maximum);
    QFETCH(QVector<bool>, expected);
    TevkWorldViewTray tray;
    sizePlate(tray);
    // Start from a box that lights everything, so that a flag the new box does not set must clear.
    tray.checkCollisionWithModels(TevkBoundingBoxf(-100, -100, -100, 100, 100, 200));
    QCOMPARE(flags(tray), (QVector<bool>{true, true, true, true, true, true}));
    tray.checkCollisionWithModels(TevkBoundingBoxf(minimum, maximum));
    QCOMPARE(flags(tray), expected);
    // Checking does not rebuild.
    QVERIFY(tray.isUploadNeeded());
}

void TestBuildPlate::rebuildRejudgesTheLastBox()
{
    TevkWorldViewTray tray;
    sizePlate(tray);
    tray.checkCollisionWithModels(TevkBoundingBoxf(-50, -30, 0, 50, 30, 100));
    QCOMPARE(flags(tray), (QVector<bool>{false, false, false, false, false, false}));
    // A smaller printer: the same models now cross the side walls and the top.
    sizePlate(tray, QVector3D(80, 50, 90));
    QCOMPARE(flags(tray), (QVector<bool>{true, true, true, true, false, true}));
}

TEVK_TEST_MAIN(TestBuildPlate)
#include "tst_build_plate.moc"
