// The 3D view's own scene nodes and listeners as plain data, and the view's camera values and
// printer-type reset, without drawing.
#include "TevkTestEnv.h"
#include "helper_supports.h"
#include "helper_view.h"

#include "BasicAnimationManager.h"
#include "TevkBox.h"
#include "TevkComputeInstanceBoundVistor.h"
#include "TevkDrawBoundingBoxUpdater.h"
#include "TevkGroup.h"
#include "TevkHemispheroidIndicator.h"
#include "TevkMessageCollection.h"
#include "TevkModelInstance.h"
#include "TevkNormalIndicator.h"
#include "TevkPositionAttitudeTransfrom.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkSegmentsShowNode.h"
#include "TevkStateSet.h"
#include "TevkSupportManager.h"
#include "TevkTrayRotateCenterUpdater.h"
#include "TevkUndoStack.h"
#include "TevkViewTrayIndicator.h"
#include "TevkWorldView.h"
#include "TevkWorldViewPrivate.h"
#include "TevkWorldViewTransfrom.h"
#include "TevkWorldViewTray.h"
#include "TevkWorldViewTrayCollisioner.h"
#include "UpdateTevkWorldViewTransfrom.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>

#include <limits>

// Reads back vertices, clip planes, colours, scales and flags to check the view's scene nodes, so
// a failure points at a number rather than at a picture. The earlier tests build one node or
// listener by itself and feed it boxes, files or heights. The later ones build a whole
// TevkWorldView, drive it through its managers or the printer type, and look at the resulting
// scene through viewPrivate(). The printer type manager and the message collection are shared by
// the whole program, so a type set in one test still holds in the next, and a test that depends on
// the plate has to set its own type first.
Q_DECLARE_METATYPE(TevkBoundingBoxf)

namespace {
// A reset TevkBox reports this as its minimum and the negated value as its maximum, an inverted
// range that no real box can have.
const float kBig = std::numeric_limits<float>::max();
// Default-constructed, so it doubles as the selection without models and as the expected result of
// a visitor that found nothing.
const TevkBoundingBoxf kEmpty;

// Counts the drawables it reaches, as any visitor but the renderer walks the container.
class CountingVisitor : public TevkNodeVistor
{
public:
    using TevkNodeVistor::apply;
    // Only the drawable overload is replaced. The using line above keeps the inherited overloads
    // visible, which this override would otherwise hide, and walking down into the children is
    // left to the base class.
    void apply(TevkDrawable&) override { ++drawables; }
    int drawables = 0;
};

// A binary STL: header, count, then the given triangles with zero normals; extraBytes of zeros
// are appended.
QByteArray stl(quint32 count, const QVector<QVector3D>& corners, int extraBytes = 0)
{
    // The count is written as given and is not checked against the corners, so a caller can make a
    // file that promises more or fewer triangles than it holds. Two triangles give 80 + 4 + 2 * 50
    // = 184 bytes.
    QByteArray bytes(80, ' ');
    uchar word[4];
    // Binary STL is little-endian whatever the host is, so numbers go through this conversion
    // instead of being copied from memory.
    qToLittleEndian<quint32>(count, word);
    bytes.append(reinterpret_cast<const char*>(word), 4);
    // Steps by whole triangles. The number of corners must be a multiple of three, or corners[i +
    // k] runs past the end of the vector.
    for (int i = 0; i < corners.size(); i += 3) {
        bytes.append(QByteArray(12, '\0'));
        for (int k = 0; k < 3; ++k) {
            for (float value : {corners[i + k].x(), corners[i + k].y(), corners[i + k].z()}) {
                qToLittleEndian<float>(value, word);
                bytes.append(reinterpret_cast<const char*>(word), 4);
            }
        }
        // The two attribute bytes close a record: 12 for the normal, 36 for the corners and these
        // 2 make 50.
        bytes.append(QByteArray(2, '\0'));
    }
    // Added after the last whole record. With 25 bytes the file ends in half a record.
    bytes.append(QByteArray(extraBytes, '\0'));
    return bytes;
}

// The tolerance is absolute and its bound is included. Where a relative check is wanted, the
// caller scales eps by the expected value. A NaN on either side gives false.
bool near(float a, float b, float eps)
{
    return qAbs(a - b) <= eps;
}

// Evaluates a plane (a, b, c, d) at height z on the axis.
float planeAt(const QVector4D& plane, float z)
{
    // With x = y = 0 only c * z + d is left, and a result of zero or more means that the plane
    // keeps the point. For (0, 0, -1, 10.1) height 10 gives about 0.1 and is kept, height 10.2
    // gives about -0.1 and is cut.
    return plane.z() * z + plane.w();
}
} // namespace

// Qt Test runs the private slots in the order of their declaration. A slot ending in _data is not
// a test itself: it fills the table from which the slot of the same name is run once per row.
class TestViewNodes : public QObject
{
    Q_OBJECT
private slots:
    void boxOutlinesEveryFaceTwice();
    void selectionBoxFollowsTheListener_data();
    void selectionBoxFollowsTheListener();
    void rotateCentreIsTheFootprintCentre_data();
    void rotateCentreIsTheFootprintCentre();
    void collisionerPassesEveryBoxOn();
    void listenersWithoutTargetDoNothing();
    void instanceBoundsGatherOnlyInstances();

    void arrowHasSixteenTriangles();
    void hemisphereFromStl_data();
    void hemisphereFromStl();

    void plateLabelsSitOnTheEdges();

    void whiteLineBandFollowsHeightAndSize_data();
    void whiteLineBandFollowsHeightAndSize();
    void segmentsGetOverrideColours();
    void otherVisitorsSeeAPlainGroup_data();
    void otherVisitorsSeeAPlainGroup();
    void layerRangesBecomeClipPlanes_data();
    void layerRangesBecomeClipPlanes();

    void distanceFilter_data();
    void distanceFilter();
    void distanceScalesEverythingOnScreen();
    void plateLabelsHideBeyondTheBannerDistance();
    void printerTypeChangeResetsCameraAndPlate_data();
    void printerTypeChangeResetsCameraAndPlate();
    void treeHasTheLayersInDrawingOrder();
    void managersAreWiredToTheScene();
    void supportChangesReachTheBoxes();
    void mirrorThroughTheViewCarriesSupports();
    void destroyedViewHearsNoMoreTypeChanges();
    void reportPicturesAreAskedFor();

private:
    // Holds the STL files that hemisphereFromStl_data writes. It is a member because the rows are
    // run after the data slot has returned; a local directory would have been deleted with its
    // files by then.
    QTemporaryDir m_dir;
};

// The outline is a list of line segments, two points each. Six faces with four edges each give 24
// segments and so 48 points, and since two faces meet at every edge of a box, each edge turns up
// twice.
void TestViewNodes::boxOutlinesEveryFaceTwice()
{
    TevkBox box;
    QVERIFY(box.getVertices().isEmpty());
    // Unequal sides, so that a mix-up of two axes changes the vertices and shows.
    box.setMinPoint(QVector3D(0, 0, 0))->setMaxPoint(QVector3D(2, 3, 4));
    box.build();
    const QVector<QVector3D>& v = box.getVertices();
    QCOMPARE(v.size(), 48);
    // The first face is y = y0, from (x0, y0, z0) to (x1, y0, z0).
    QCOMPARE(v.at(0), QVector3D(0, 0, 0));
    QCOMPARE(v.at(1), QVector3D(2, 0, 0));
    // Every one of the 12 edges appears exactly twice, every segment along one axis.
    QMap<QPair<QString, QString>, int> edges;
    // Looks at the segments as a set, so apart from the first two points the test does not depend
    // on the order in which the faces are written.
    for (int i = 0; i < 48; i += 2) {
        const QVector3D a = v.at(i), b = v.at(i + 1);
        const QVector3D d = b - a;
        // Exactly one coordinate may differ between the ends. Three zeros would be a segment
        // without length, two or more differences a diagonal.
        QCOMPARE(int(d.x() != 0) + int(d.y() != 0) + int(d.z() != 0), 1);
        // The ends become text because QVector3D has no ordering for a map key. The smaller text
        // goes first, so an edge drawn in either direction ends up under one key.
        QString ka = QString("%1,%2,%3").arg(a.x()).arg(a.y()).arg(a.z());
        QString kb = QString("%1,%2,%3").arg(b.x()).arg(b.y()).arg(b.z());
        if (kb < ka)
            std::swap(ka, kb);
        // operator[] inserts a missing key with the count 0, so the first sighting leaves 1.
        ++edges[{ka, kb}];
    }
    // 24 segments spread over 12 different edges leave two for each, which the loop below confirms
    // edge by edge.
    QCOMPARE(edges.size(), 12);
    for (int count : edges)
        QCOMPARE(count, 2);

    box.reset();
    QVERIFY(box.getVertices().isEmpty());
    QCOMPARE(box.getMinPoint(), QVector3D(kBig, kBig, kBig));
    QCOMPARE(box.getMaxPoint(), QVector3D(-kBig, -kBig, -kBig));
}

// The box arguments are the three minimum values followed by the three maximum values. A side of
// length zero still counts as a selection; a minimum above its maximum on one axis is enough to
// make it empty.
void TestViewNodes::selectionBoxFollowsTheListener_data()
{
    QTest::addColumn<TevkBoundingBoxf>("selection");
    QTest::addColumn<bool>("drawn");
    QTest::newRow("solid") << TevkBoundingBoxf(10, -20, 0, 30, 0, 15) << true;
    QTest::newRow("flat in z") << TevkBoundingBoxf(10, -20, 0, 30, 0, 0) << true;
    // All 48 vertices fall on one point here, yet the box has to be built, since a size of zero is
    // not the same as being empty.
    QTest::newRow("a point") << TevkBoundingBoxf(5, 5, 5, 5, 5, 5) << true;
    QTest::newRow("empty selection") << kEmpty << false;
    // Minimum (0, 1, 0) and maximum (1, 0, 1): x and z are in order, y is not. A check of x alone
    // would draw this box.
    QTest::newRow("inverted in y only") << TevkBoundingBoxf(0, 1, 0, 1, 0, 1) << false;
}

void TestViewNodes::selectionBoxFollowsTheListener()
{
    QFETCH(TevkBoundingBoxf, selection);
    QFETCH(bool, drawn);
    TevkBox box;
    TevkDrawBoundingBoxUpdater updater(&box);
    // A box shown before must go when the selection empties.
    updater.onChanged(TevkBoundingBoxf(-1, -1, -1, 1, 1, 1));
    QCOMPARE(box.getVertices().size(), 48);
    updater.onChanged(selection);
    // An empty selection must leave no vertices at all, rather than the outline of the box from
    // the call before.
    QCOMPARE(box.getVertices().size(), drawn ? 48 : 0);
    if (drawn) {
        QCOMPARE(box.getMinPoint(), selection.minimum());
        QCOMPARE(box.getMaxPoint(), selection.maximum());
    }
}

// The pivot is the middle of the box in x and y, with z held at 0 whatever the height of the
// model.
void TestViewNodes::rotateCentreIsTheFootprintCentre_data()
{
    QTest::addColumn<TevkBoundingBoxf>("selection");
    QTest::addColumn<QVector3D>("pivot");
    // (10 + 30) / 2 = 20 and (-20 + 0) / 2 = -10. The height of 50 plays no part.
    QTest::newRow("one model") << TevkBoundingBoxf(10, -20, 0, 30, 0, 50) << QVector3D(20, -10, 0);
    // The box spans z from 30 to 90, so its own centre would be at 60; the pivot stays at 0, at
    // (-4 + 6) / 2 = 1 and (2 + 8) / 2 = 5.
    QTest::newRow("lifted model stays on the plate") << TevkBoundingBoxf(-4, 2, 30, 6, 8, 90) << QVector3D(1, 5, 0);
    QTest::newRow("empty selection") << kEmpty << QVector3D(0, 0, 0);
}

void TestViewNodes::rotateCentreIsTheFootprintCentre()
{
    QFETCH(TevkBoundingBoxf, selection);
    QFETCH(QVector3D, pivot);
    TevkWorldViewTransfrom camera;
    // Without a turn the camera keeps the scene point itself as its pivot.
    camera.setAttitude(QQuaternion());
    TevkTrayRotateCenterUpdater updater(&camera);
    updater.onChanged(selection);
    QCOMPARE(camera.getPivotPoint(), pivot);
}

// The listener hands the box to the tray, which decides for each wall. The test goes through all
// sides of the enum, so a side added to it later is covered as well.
void TestViewNodes::collisionerPassesEveryBoxOn()
{
    TevkWorldViewTray tray;
    // The plate is centred on the origin, so it reaches to 50 in x and 30 in y, with a height of
    // 80. The box below goes to 70 and 40, up to 90 and down to -1, past every limit at once.
    tray.setBuildArea(QVector3D(100, 60, 80))->setMarginX(6)->setMarginY(10)->setTrayInterval(10);
    tray.build();
    TevkWorldViewTrayCollisioner collisioner(&tray);
    collisioner.onChanged(TevkBoundingBoxf(-70, -40, -1, 70, 40, 90));
    for (int side = 0; side < TevkWorldViewTray::SideCount; ++side)
        QVERIFY(tray.hasCollision(TevkWorldViewTray::Side(side)));
    // The empty box must be passed on too. If the listener swallowed it, the walls would stay lit
    // after the selection is gone.
    collisioner.onChanged(kEmpty);
    for (int side = 0; side < TevkWorldViewTray::SideCount; ++side)
        QVERIFY(!tray.hasCollision(TevkWorldViewTray::Side(side)));
}

// Has no comparison of its own: it passes when none of the calls goes through the null target.
// Both a real and an empty box are sent, since a listener can take a different path for each.
void TestViewNodes::listenersWithoutTargetDoNothing()
{
    TevkWorldViewTrayCollisioner collisioner(nullptr);
    TevkDrawBoundingBoxUpdater box(nullptr);
    TevkTrayRotateCenterUpdater centre(nullptr);
    for (TevkModelInstanceManager::OnBoundingBoxChangedListener* listener :
         {static_cast<TevkModelInstanceManager::OnBoundingBoxChangedListener*>(&collisioner),
          static_cast<TevkModelInstanceManager::OnBoundingBoxChangedListener*>(&box),
          static_cast<TevkModelInstanceManager::OnBoundingBoxChangedListener*>(&centre)}) {
        listener->onChanged(TevkBoundingBoxf(0, 0, 0, 1, 1, 1));
        listener->onChanged(kEmpty);
    }
}

// Expects boxes in scene coordinates, with the position of the instance added. The first box
// covers x 15 to 25, y -5 to 5 and z 0 to 10, the second x -30 to -26, y 10 to 16 and z 1 to 3.
// Together they run from (-30, -5, 0) to (25, 16, 10).
void TestViewNodes::instanceBoundsGatherOnlyInstances()
{
    auto group = QSharedPointer<TevkGroup>::create();
    group->addChild(drawableBox(QVector3D(-5, -5, 0), QVector3D(5, 5, 10), QVector3D(20, 0, 0)));
    // One level down, behind a plain transform: still found.
    auto holder = QSharedPointer<TevkPositionAttitudeTransfrom>::create();
    holder->addChild(drawableBox(QVector3D(0, 0, 0), QVector3D(4, 6, 2), QVector3D(-30, 10, 1)));
    group->addChild(holder);

    TevkComputeInstanceBoundVistor visitor;
    // The visitor has to start out empty, so that the first instance sets the bounds and the
    // origin does not slip into them.
    QCOMPARE(visitor.getBoundingBox(), kEmpty);
    group->accept(visitor);
    QCOMPARE(visitor.getBoundingBox(), TevkBoundingBoxf(-30, -5, 0, 25, 16, 10));

    // A node without instances gives the empty box, after a reset.
    visitor.reset();
    QCOMPARE(visitor.getBoundingBox(), kEmpty);
    auto bare = QSharedPointer<TevkGroup>::create();
    bare->addChild(QSharedPointer<TevkBox>::create());
    bare->accept(visitor);
    QCOMPARE(visitor.getBoundingBox(), kEmpty);

    // An instance without any vertices adds nothing.
    group->addChild(QSharedPointer<TevkModelInstance>::create());
    // The visitor is used again for the same group, so it is emptied first. The result must equal
    // the earlier one: an instance without vertices must not pull in its own position at the
    // origin.
    visitor.reset();
    group->accept(visitor);
    QCOMPARE(visitor.getBoundingBox(), TevkBoundingBoxf(-30, -5, 0, 25, 16, 10));
}

// Sixteen triangles with three corners each make 48 points. The last four, from index 36 on, form
// the head, which widens to 0.2 at z = 0.7 and closes at z = 1; hemisphereFromStl relies on the
// same list.
void TestViewNodes::arrowHasSixteenTriangles()
{
    TevkNormalIndicator arrow;
    const QVector<QVector3D>& v = arrow.getVertices();
    QCOMPARE(v.size(), 48);
    // A new indicator is hidden until something shows it.
    QVERIFY(!arrow.isVisible());
    // Apex at (0, 0, 1) in each of the four head triangles, as their middle corner.
    for (int t = 12; t < 16; ++t)
        QCOMPARE(v.at(3 * t + 1), QVector3D(0, 0, 1));
    QCOMPARE(v.at(0), QVector3D(0.1f, 0.1f, 0));
    QCOMPARE(v.at(36), QVector3D(-0.2f, 0.2f, 0.7f));
    // Collects the extent over all points: the arrow stands on z = 0, is 1 high and reaches 0.2 to
    // the side. Anything that scales it counts on this unit size.
    float top = 0, width = 0;
    for (const QVector3D& p : v) {
        top = qMax(top, p.z());
        width = qMax(width, qAbs(p.x()));
        QVERIFY(p.z() >= 0.0f);
    }
    QCOMPARE(top, 1.0f);
    QCOMPARE(width, 0.2f);
}

// Each row gives the file, the number of triangles that must be read from it, whether the arrow
// follows them, and whether the debug line for a complete file is expected.
void TestViewNodes::hemisphereFromStl_data()
{
    QTest::addColumn<QString>("file"); // empty: the embedded resource
    QTest::addColumn<int>("readTriangles");
    QTest::addColumn<bool>("arrowAppended");
    QTest::addColumn<bool>("legalLine");

    const QVector<QVector3D> two = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 2}, {1, 0, 2}, {0, 1, 2}};
    // Returns the path for the column. The QFile is local, so it is flushed and closed when the
    // lambda returns, before any row opens the file for reading.
    auto write = [this](const QString& name, const QByteArray& bytes) {
        QFile file(m_dir.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return file.fileName();
    };
    // The empty path picks the default constructor in the test. 122 triangles are 366 vertices.
    QTest::newRow("embedded half sphere") << QString() << 122 << false << true;
    QTest::newRow("sound file") << write("sound.stl", stl(2, two)) << 2 << false << true;
    // Counts three, holds two: the two are read, then the arrow.
    QTest::newRow("short file") << write("short.stl", stl(3, two)) << 2 << true << false;
    // Half a record at the end: only whole records count.
    QTest::newRow("torn last record") << write("torn.stl", stl(3, two, 25)) << 2 << true << false;
    // Sound, with bytes after the counted triangles: they are not geometry.
    QTest::newRow("trailing bytes") << write("trailing.stl", stl(1, two)) << 1 << false << true;
    // 60 bytes are fewer than the 84 of header and count, so there is no count to read and only
    // the arrow is left.
    QTest::newRow("header only") << write("header.stl", QByteArray(60, 'x')) << 0 << true << false;
    QTest::newRow("missing file") << m_dir.filePath("none.stl") << 0 << true << false;
}

void TestViewNodes::hemisphereFromStl()
{
    QFETCH(QString, file);
    QFETCH(int, readTriangles);
    QFETCH(bool, arrowAppended);
    QFETCH(bool, legalLine);
    // Has to come before the constructor, which prints the line. Qt Test also fails a test when an
    // announced message does not arrive, so this checks that the line is printed.
    if (legalLine)
        QTest::ignoreMessage(QtDebugMsg, "support attachment file is legal!");
    QScopedPointer<TevkHemispheroidIndicator> indicator(file.isEmpty() ? new TevkHemispheroidIndicator
                                                                       : new TevkHemispheroidIndicator(file));
    const QVector<QVector3D>& v = indicator->getVertices();
    // The arrow's 48 vertices are added after what was read and do not replace it: the short file
    // gives 3 * 2 + 48 = 54.
    QCOMPARE(v.size(), 3 * readTriangles + (arrowAppended ? 48 : 0));
    if (arrowAppended)
        QCOMPARE(v.mid(3 * readTriangles), TevkNormalIndicator::arrowVertices());
    if (file.isEmpty()) {
        // A half sphere of radius about 0.25 (the committed mesh: 0.255) on z = 0, dome up.
        for (const QVector3D& p : v) {
            // The bound is a little above the radius of the mesh and the one below a little under
            // zero, to leave room for float rounding.
            QVERIFY(p.length() <= 0.2551f);
            QVERIFY(p.z() >= -1e-6f);
        }
    } else {
        const QVector<QVector3D> two = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 2}, {1, 0, 2}, {0, 1, 2}};
        // Compares as many corners as the row says were read. For the file with trailing bytes
        // that is the first three of the six.
        QCOMPARE(v.mid(0, 3 * readTriangles), two.mid(0, 3 * readTriangles));
    }
}

// The plate is centred, so an area of 192 by 120 has its edges at x = -96 and y = -60. Each label
// is one triangle with its base on the edge and its tip outside, the tip's distance being 5 % of
// the value given to setCamdist.
void TestViewNodes::plateLabelsSitOnTheEdges()
{
    TevkViewTrayIndicator labels;
    QVERIFY(!labels.isVisible());
    // 5 % of 100 puts the tips 5 outside, at y = -65 and x = -101.
    labels.setBuildArea(QVector3D(192, 120, 200))->setCamdist(100);
    labels.build();
    const QVector<QVector3D>& v = labels.getVertices();
    QCOMPARE(v.size(), 6);
    // "Column(Y)" on the edge y = -60, tip 5 outside; "(X)" on x = -96.
    QCOMPARE(v.at(0), QVector3D(-10, -60, 0));
    QCOMPARE(v.at(1), QVector3D(0, -65, 0));
    QCOMPARE(v.at(2), QVector3D(10, -60, 0));
    QCOMPARE(v.at(3), QVector3D(-96, 10, 0));
    QCOMPARE(v.at(4), QVector3D(-101, 0, 0));
    QCOMPARE(v.at(5), QVector3D(-96, -10, 0));
    const QVector<QVector2D> coords = {{0, 1}, {0.5f, 0}, {1, 1}, {0, 1}, {0.5f, 0}, {1, 1}};
    QCOMPARE(labels.getTexCoords(), coords);
    // A rebuild replaces, it does not append.
    labels.setCamdist(10);
    labels.build();
    QCOMPARE(labels.getVertices().size(), 6);
    // After setCamdist(10) the tip is only 0.5 away from the edge, at -60.5. Setting the value is
    // not enough; build() has to run again.
    QCOMPARE(labels.getVertices().at(1), QVector3D(0, -60.5f, 0));

    // White text on grey, centred.
    const QImage picture = TevkViewTrayIndicator::labelImage("(X)", 40);
    QCOMPARE(picture.size(), QSize(400, 100));
    QCOMPARE(picture.pixelColor(2, 2), QColor(Qt::gray));
    // Looks for text without relying on the shapes of a font: enough nearly white pixels overall,
    // and none in the leftmost quarter, which short text in the middle leaves free.
    int white = 0, whiteLeft = 0;
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 400; ++x) {
            if (picture.pixelColor(x, y).lightness() > 240) {
                ++white;
                whiteLeft += x < 100 ? 1 : 0;
            }
        }
    }
    QVERIFY(white > 50);
    QCOMPARE(whiteLeft, 0);
    QVERIFY(labels.getXLabelStateSet() && labels.getYLabelStateSet());
    QCOMPARE(labels.getXLabelStateSet()->getTextureAttributeList().size(), 1);
}

// The size is half the thickness of the band: low is height - size and high is height + size, so
// 42 with 3.5 runs from 38.5 to 45.5.
void TestViewNodes::whiteLineBandFollowsHeightAndSize_data()
{
    QTest::addColumn<double>("height");
    QTest::addColumn<double>("size");
    QTest::addColumn<float>("low");
    QTest::addColumn<float>("high");
    QTest::newRow("height 10, size 0.1") << 10.0 << 0.1 << 9.9f << 10.1f;
    QTest::newRow("no range selected") << -500.0 << 0.1 << -500.1f << -499.9f;
    QTest::newRow("zoomed far") << 42.0 << 3.5 << 38.5f << 45.5f;
}

void TestViewNodes::whiteLineBandFollowsHeightAndSize()
{
    QFETCH(double, height);
    QFETCH(double, size);
    QFETCH(float, low);
    QFETCH(float, high);
    TevkSegmentsShowNode node;
    // A new node's band lies around z = 500. The top plane keeps heights up to 500.1, the bottom
    // plane those from 499.9 on.
    QCOMPARE(node.getWhiteLineSegment().topPlane, QVector4D(0, 0, -1, 500.1f));
    QCOMPARE(node.getWhiteLineSegment().bottomPlane, QVector4D(0, 0, 1, -499.9f));
    // Both orders of the two setters end in the latest pair.
    node.setWhiteLineSize(size);
    node.setWhiteLineHeight(height);
    TevkSegmentsShowNode other;
    other.setWhiteLineHeight(height);
    other.setWhiteLineSize(size);
    for (TevkSegmentsShowNode* n : {&node, &other}) {
        const TevkSegmentsShowNode::Segment& band = n->getWhiteLineSegment();
        QCOMPARE(band.color, QVector3D(1, 1, 1));
        // The white band does not carry the clip flags that the layer ranges have.
        QVERIFY(!band.clipTop && !band.clipBottom);
        // Grows with the height because floats get coarser there: 0.001 at height 10, 0.05 at 500.
        // That stays below the smallest half thickness of 0.1, so the points next to the limits
        // are still inside the band.
        const float eps = 1e-4f * qMax(1.0f, qAbs(float(height)));
        // Inside the band both planes keep the point; just outside one drops it.
        QVERIFY(planeAt(band.topPlane, high - eps) >= 0 && planeAt(band.bottomPlane, high - eps) >= 0);
        QVERIFY(planeAt(band.topPlane, low + eps) >= 0 && planeAt(band.bottomPlane, low + eps) >= 0);
        QVERIFY(planeAt(band.topPlane, high + 10 * eps) < 0);
        QVERIFY(planeAt(band.bottomPlane, low - 10 * eps) < 0);
    }
}

void TestViewNodes::segmentsGetOverrideColours()
{
    TevkSegmentsShowNode node;
    QVector<TevkSegmentsShowNode::Segment> segments(2);
    segments[0].color = QVector3D(1, 0, 0);
    segments[1].color = QVector3D(0, 0.5f, 1);
    node.setSliceSegments(segments);
    // Plain auto copies the list. The old state sets therefore stay at hand for the comparison
    // after the second setSliceSegments call.
    const auto first = node.getSegmentStateSets();
    QCOMPARE(first.size(), 2);
    for (int i = 0; i < 2; ++i) {
        for (const char* name : {"material.ambient", "material.diffuse"}) {
            const auto entry = first[i]->getUniformList().value(name);
            // value() gives a default pair when the name is missing. This check stops the test
            // there, before the next line dereferences the pointer.
            QVERIFY(entry.first);
            QCOMPARE(entry.first->getValue().value<QVector3D>(), segments[i].color);
            QCOMPARE(entry.second, unsigned(TevkStateSet::OVERRIDE));
        }
        // The clip planes come with each render traversal, not here.
        QVERIFY(first[i]->getAttributeList().isEmpty());
    }
    // The same list again gives new state sets.
    node.setSliceSegments(segments);
    QCOMPARE(node.getSegmentStateSets().size(), 2);
    QVERIFY(node.getSegmentStateSets()[0] != first[0]);
    // An empty list must drop the state sets of the ranges before it.
    node.setSliceSegments({});
    QVERIFY(node.getSegmentStateSets().isEmpty());
}

// The flags change how the node is drawn. For a visitor that only collects or counts, none of the
// combinations may make a difference.
void TestViewNodes::otherVisitorsSeeAPlainGroup_data()
{
    QTest::addColumn<bool>("slices");
    QTest::addColumn<bool>("whiteLine");
    QTest::addColumn<bool>("supportEdit");
    QTest::newRow("no flag") << false << false << false;
    QTest::newRow("slicing mode") << true << true << false;
    QTest::newRow("support editing") << false << true << true;
    QTest::newRow("all flags") << true << true << true;
}

void TestViewNodes::otherVisitorsSeeAPlainGroup()
{
    QFETCH(bool, slices);
    QFETCH(bool, whiteLine);
    QFETCH(bool, supportEdit);
    TevkSegmentsShowNode node;
    node.addChild(QSharedPointer<TevkBox>::create());
    node.addChild(QSharedPointer<TevkNormalIndicator>::create());
    // Three ranges, so that a walk repeated for each range would show: it would count 2 * 3 = 6
    // drawables instead of 2.
    node.setSliceSegments(QVector<TevkSegmentsShowNode::Segment>(3));
    node.setSliceShowEnable(slices);
    node.setWhiteLineEnable(whiteLine);
    node.setSupportEditShowEnable(supportEdit);
    CountingVisitor visitor;
    node.accept(visitor);
    QCOMPARE(visitor.drawables, 2);
}

// The heights are shared borders: each inner one is the top of one range and the bottom of the
// next, so n + 1 heights make n ranges.
void TestViewNodes::layerRangesBecomeClipPlanes_data()
{
    QTest::addColumn<QVector<double>>("bounds"); // n + 1 heights, bottom up
    QTest::newRow("two ranges") << QVector<double>{0, 3, 20};
    QTest::newRow("four ranges") << QVector<double>{0, 0.15, 5, 12.5, 40};
    QTest::newRow("one range") << QVector<double>{0, 20};
}

void TestViewNodes::layerRangesBecomeClipPlanes()
{
    QFETCH(QVector<double>, bounds);
    TevkWorldView view;
    SliderShowInfo info;
    // Pairs neighbouring heights, upper one first: {0, 3, 20} becomes the ranges 3 to 0 and 20 to
    // 3. The hue steps by 40 so that swapped ranges also show in the colour.
    for (int i = 0; i + 1 < bounds.size(); ++i)
        info.segments.append({bounds[i + 1], bounds[i], QColor::fromHsv(40 * i, 200, 200)});
    view.onSliderShowInfoChanged(info);
    const auto& segments = view.viewPrivate()->instanceContainer->getSliceSegments();
    const int n = info.segments.size();
    QCOMPARE(segments.size(), n);
    for (int i = 0; i < n; ++i) {
        const TevkSegmentsShowNode::Segment& s = segments[i];
        QVERIFY(s.clipTop && s.clipBottom);
        const QColor c = info.segments[i].color;
        QCOMPARE(s.color, QVector3D(float(c.redF()), float(c.greenF()), float(c.blueF())));
        // The lowest range reaches down to -500 mm, the highest up to 1000 mm.
        const float top = i == n - 1 ? 1000.0f : float(bounds[i + 1]);
        // The outer limits are widened and the inner ones kept. {0, 3, 20} gives -500 to 3 and 3
        // to 1000; a single range is both lowest and highest and gets -500 to 1000.
        const float bottom = i == 0 ? -500.0f : float(bounds[i]);
        QCOMPARE(s.topPlane, QVector4D(0, 0, -1, top));
        // The plane keeps z - bottom >= 0, hence the minus sign; for the lowest range the last
        // component comes out as +500.
        QCOMPARE(s.bottomPlane, QVector4D(0, 0, 1, -bottom));
    }
    QCOMPARE(view.viewPrivate()->instanceContainer->getSegmentStateSets().size(), n);
}

// The expected values lie on distance * distance / 3500: 1000 gives 285.714, 18 gives 324 / 3500 =
// 0.0925714, and the far limit 3500 maps to itself.
void TestViewNodes::distanceFilter_data()
{
    QTest::addColumn<float>("distance");
    QTest::addColumn<float>("filtered");
    QTest::newRow("far limit") << 3500.0f << 3500.0f;
    QTest::newRow("TORVU start") << 1000.0f << 285.714286f;
    QTest::newRow("near limit") << 18.0f << 0.0925714f;
}

void TestViewNodes::distanceFilter()
{
    QFETCH(float, distance);
    QFETCH(float, filtered);
    // The tolerance is relative. The results range from below 0.1 to 3500, and a fixed one would
    // be too loose at one end or too tight at the other.
    QVERIFY(near(TevkWorldView::cameraDistanceGammaFilter(distance), filtered, filtered * 1e-5f));
}

void TestViewNodes::distanceScalesEverythingOnScreen()
{
    TevkWorldView view;
    TevkWorldViewPrivate* d = view.viewPrivate();
    view.setCameraDistance(1000.0f);
    QVERIFY(near(d->trackBallHolder->getScale().x(), 0.857142f, 1e-5f));
    QCOMPARE(d->trackBallHolder->getScale(), QVector3D(1, 1, 1) * d->trackBallHolder->getScale().x());
    QVERIFY(near(d->trackBallCylinderRadius, 21.43f, 0.005f));
    QVERIFY(near(d->normalIndicatorHolder->getScale().z(), 3.4286f, 1e-4f));
    QVERIFY(near(d->hemispheroidHolder->getScale().y(), 7.1429f, 1e-4f));
    QVERIFY(near(view.getFrustumHeight(), 285.714f, 1e-3f));
    QVERIFY(near(float(d->instanceContainer->getWhiteLineSize()), 0.285714f, 1e-6f));

    // A changed factor takes effect through the rescale operations.
    d->normalIndicatorFactor = 10.0f;
    d->hemispheroidFactor = 2.0f;
    view.updateNormalIndicatorScale();
    view.updateHemispheroidIndicatorScale();
    // 285.714 * 10 * 0.004 = 11.4286, and 285.714 * 2 * 0.005 = 2.8571 for the half sphere. The
    // distance has not changed, so only the new factors can account for this.
    QVERIFY(near(d->normalIndicatorHolder->getScale().x(), 11.4286f, 1e-3f));
    QVERIFY(near(d->hemispheroidHolder->getScale().x(), 2.8571f, 1e-3f));

    // setCameraDistance does not touch the previous distance; an animation step does.
    const float previous = view.getPreviousDistance();
    view.setCameraDistance(500.0f);
    QCOMPARE(view.getPreviousDistance(), previous);
    view.updateCameraDist(600.0f);
    QCOMPARE(view.getPreviousDistance(), 600.0f);
    QCOMPARE(view.getCameraDistance(), 600.0f);
}

// The limit itself still shows the labels: 1200 is visible, 1200.01 is not. Coming back under the
// limit must show them again.
void TestViewNodes::plateLabelsHideBeyondTheBannerDistance()
{
    // Set before the view is built, because the view takes its plate and banner distance from the
    // current type and an earlier test may have left another one.
    TevkPrinterTypeMgr::getInstance()->updatePrinterType("TORVU");
    TevkWorldView view;
    TevkViewTrayIndicator* labels = view.viewPrivate()->trayIndicator.data();
    const float banner = view.viewPrivate()->bannerMaxDistance;
    QCOMPARE(banner, 1200.0f);
    view.setCameraDistance(banner);
    QVERIFY(labels->isVisible());
    view.setCameraDistance(banner + 0.01f);
    QVERIFY(!labels->isVisible());
    view.setCameraDistance(300.0f);
    QVERIFY(labels->isVisible());
    // The labels follow the zoom: the tip of "Column(Y)" is 5 % of the frustum height out.
    const float tipDepth = -60.0f - labels->getVertices().at(1).y();
    // The filter turns 300 into 90000 / 3500 = 25.714, and 5 % of that is 1.286, so the tip is at
    // about y = -61.286. The labels take the filtered distance, not the raw one.
    QVERIFY(near(tipDepth, 0.05f * TevkWorldView::cameraDistanceGammaFilter(300.0f), 1e-4f));
}

void TestViewNodes::printerTypeChangeResetsCameraAndPlate_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QVector3D>("area");
    QTest::addColumn<float>("distance");
    QTest::addColumn<float>("banner");
    QTest::addColumn<float>("marginX");
    QTest::addColumn<float>("marginY");
    QTest::newRow("TORVU") << "TORVU" << QVector3D(192, 120, 200) << 1000.0f << 1200.0f << 6.0f << 10.0f;
    QTest::newRow("VK5") << "VK5" << QVector3D(68.04f, 120.96f, 200) << 780.0f << 900.0f << 4.02f << 10.48f;
    // A damaged Device/Model setting: the property manager's default plate, TORVU camera.
    QTest::newRow("unknown type") << "no such printer" << QVector3D(192, 120, 200) << 1000.0f << 1200.0f << 6.0f
                                  << 10.0f;
}

// The view registers with the manager, and updatePrinterType calls it back before returning, which
// is why the results can be compared straight after the call.
void TestViewNodes::printerTypeChangeResetsCameraAndPlate()
{
    QFETCH(QString, type);
    QFETCH(QVector3D, area);
    QFETCH(float, distance);
    QFETCH(float, banner);
    QFETCH(float, marginX);
    QFETCH(float, marginY);
    // Starts from a type that is not in the table, so that no row repeats the type the view
    // already has.
    TevkPrinterTypeMgr::getInstance()->updatePrinterType("QX 8");
    TevkWorldView view;
    TevkWorldViewPrivate* d = view.viewPrivate();
    // Move the camera away from its start.
    d->camera->setPivotPoint(QVector3D(20, 5, 0));
    // Turn, shift, pivot and distance are all moved off their start values. Otherwise a reset that
    // forgot one of them would go unnoticed.
    d->camera->rotateYaw(40);
    d->camera->move(QVector3D(10, 10, 0));
    view.updateCameraDist(222.0f);

    // The type is read from the manager, whatever the argument says.
    TevkPrinterTypeMgr::getInstance()->updatePrinterType(type);
    QCOMPARE(view.getBuildArea(), area);
    QCOMPARE(d->tray->getBuildArea(), area);
    QCOMPARE(d->tray->getMarginX(), marginX);
    QCOMPARE(d->tray->getMarginY(), marginY);
    QCOMPARE(d->tray->getTrayInterval(), 10.0f);
    QVERIFY(!d->tray->getVertices().isEmpty());
    QCOMPARE(view.getCameraDistance(), distance);
    // The previous distance has to follow as well, or it would still hold the 222 from before the
    // change.
    QCOMPARE(view.getPreviousDistance(), distance);
    QCOMPARE(view.getDefaultCameraDistance(), distance);
    QCOMPARE(d->bannerMaxDistance, banner);
    QCOMPARE(d->camera->getPosition(), QVector3D());
    QCOMPARE(d->camera->getPivotPoint(), QVector3D());
    // q and -q describe the same rotation, so the sign of the dot product is dropped. A value
    // close to 1 means that both attitudes agree.
    QVERIFY(qAbs(QQuaternion::dotProduct(d->camera->getAttitude(), TevkWorldViewTransfrom::startAttitude())) >
            0.99999f);
    // The labels moved to the new plate's edge.
    QVERIFY(near(d->trayIndicator->getVertices().at(0).y(), -area.y() / 2, 1e-4f));
}

// Compares by address, child by child, so adding a layer among the first seven or swapping two of
// them breaks the test. The casts are there because QCOMPARE wants the same pointer type on both
// sides.
void TestViewNodes::treeHasTheLayersInDrawingOrder()
{
    TevkWorldView view;
    TevkWorldViewPrivate* d = view.viewPrivate();
    QCOMPARE(d->sceneRoot->getNumChildren(), 2u); // the camera, then the rubber band beside it
    QCOMPARE(d->sceneRoot->getChild(0).data(), static_cast<TevkNode*>(d->camera.data()));
    const QVector<TevkNode*> expected = {
        d->instanceContainer.data(), d->boundingBox.data(),     d->tray.data(),
        d->trayIndicator.data(),     d->trackBallHolder.data(), d->normalIndicatorHolder.data(),
        d->hemispheroidHolder.data()};
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(d->camera->getChild(unsigned(i)).data(), expected[i]);
    QCOMPARE(d->normalIndicatorHolder->getChild(0).data(), static_cast<TevkNode*>(d->normalIndicator.data()));
    QCOMPARE(d->hemispheroidHolder->getChild(0).data(), static_cast<TevkNode*>(d->hemispheroidIndicator.data()));
    QCOMPARE(d->sceneRoot->getUpdateCallback().data(), static_cast<TevkNodeCallBack*>(d->animationManager.data()));
    QCOMPARE(d->camera->getUpdateCallback().data(), static_cast<TevkNodeCallBack*>(d->cameraCallback.data()));
    QCOMPARE(d->cameraCallback->getName(), QString("TrayAnimation"));
    // The snapshot groups are not drawn with the scene.
    QCOMPARE(d->threeViewGroup->getNumParents(), 0u);
    QCOMPARE(d->overViewGroup->getNumParents(), 0u);
}

// Follows one model from the instance manager to the scene: adding it must put it under the
// container and draw its box, moving it past the plate must light a wall, and removing it must
// undo both.
void TestViewNodes::managersAreWiredToTheScene()
{
    TevkWorldView view;
    TevkWorldViewPrivate* d = view.viewPrivate();
    TevkModelInstanceManager* instances = view.getModelInstanceManager();
    QVERIFY(instances && view.getSupportManager());
    auto entry = QSharedPointer<TevkModelInstanceManager::InstanceEntry>::create();
    entry->instance = drawableBox(QVector3D(-10, -10, 0), QVector3D(10, 10, 30), QVector3D(0, 0, 0));
    entry->name = "box.stl";
    instances->addInstanceEntryListWithoutLocation({entry});
    // Under the container, selected, boxed and made the rotate centre.
    QVERIFY(d->instanceContainer->getChildren().contains(entry->instance.staticCast<TevkNode>()));
    QCOMPARE(d->boundingBox->getVertices().size(), 48);
    QCOMPARE(d->boundingBox->getMaxPoint(), QVector3D(10, 10, 30));
    // Changes the position directly. The onMoving calls that follow are what makes the manager
    // report the new box to its listeners.
    entry->instance->setPosition(QVector3D(100, 0, 0));
    instances->onMoving(QVector3D(0, 0, 0));
    // Wider than the 192 mm default plate? 100 + 10 > 96: the +X wall lights.
    TevkPrinterTypeMgr::getInstance()->updatePrinterType("TORVU");
    // Moves once more after the type is set, so that the box is judged against the known plate of
    // 192 mm and not against the one an earlier test left.
    instances->onMoving(QVector3D(1, 0, 0));
    QVERIFY(d->tray->hasCollision(TevkWorldViewTray::PlusX));
    // Removing the last model must reach the listeners as an empty selection; otherwise the
    // outline and the lit wall would outlive it.
    instances->removeAllInstanceEntryList();
    QVERIFY(d->boundingBox->getVertices().isEmpty());
    QVERIFY(!d->tray->hasCollision(TevkWorldViewTray::PlusX));
}

// No instance is moved or selected once the supports come in. The box and the wall can only change
// if the support manager's changes lead to a new selection box.
void TestViewNodes::supportChangesReachTheBoxes()
{
    TevkPrinterTypeMgr::getInstance()->updatePrinterType("TORVU");
    TevkWorldView view;
    TevkWorldViewPrivate* d = view.viewPrivate();
    TevkUndoStack stack;
    // Both managers share one stack, so steps of either kind are undone in the order in which they
    // were made.
    view.getModelInstanceManager()->setUndoRedoStack(&stack);
    view.getSupportManager()->setUndoRedoStack(&stack);
    // A model held 10 mm above the plate.
    auto entry = QSharedPointer<TevkModelInstanceManager::InstanceEntry>::create();
    entry->instance = drawableBox(QVector3D(-10, -10, 10), QVector3D(10, 10, 20));
    view.getModelInstanceManager()->addInstanceEntryListWithoutLocation({entry});
    QCOMPARE(d->boundingBox->getMinPoint().z(), 10.0f);

    // Supports reaching past the plate's +X edge, added by the support manager alone.
    TestSupports supports = makeSupports(entry->instance.data(), {QVector3D(0, 0, 10), QVector3D(97, 0, 10)}, false);
    TevkSupportManager* manager = view.getSupportManager();
    // The supports are handed over first, then made into a command, then finished. The single undo
    // further down must take the whole sequence back.
    manager->onAddSupportsToInstance(entry->instance.data(), supports.group, supports.list);
    manager->onGenerateSupportCommand();
    manager->onGenerateSupportFinish();
    // The selection's box now reaches the plate, and the +X wall lights.
    QVERIFY(d->boundingBox->getMinPoint().z() <= 0.0f);
    QVERIFY(d->boundingBox->getMaxPoint().x() > 96.0f);
    QVERIFY(d->tray->hasCollision(TevkWorldViewTray::PlusX));
    stack.undo();
    // The supports no longer count towards the box, so it starts at the model's own underside at
    // 10 mm again, and the wall at x = 96 goes dark.
    QCOMPARE(d->boundingBox->getMinPoint().z(), 10.0f);
    QVERIFY(!d->tray->hasCollision(TevkWorldViewTray::PlusX));
}

// Mirroring is started on the instance manager while the supports belong to the support manager.
// This checks that the view links the two, so that the supports follow their model.
void TestViewNodes::mirrorThroughTheViewCarriesSupports()
{
    TevkWorldView view;
    TevkUndoStack stack;
    view.getModelInstanceManager()->setUndoRedoStack(&stack);
    view.getSupportManager()->setUndoRedoStack(&stack);
    auto entry = QSharedPointer<TevkModelInstanceManager::InstanceEntry>::create();
    entry->instance = drawableBox(QVector3D(-5, -5, 0), QVector3D(5, 5, 10), QVector3D(30, 4, 0));
    view.getModelInstanceManager()->addInstanceEntryListWithoutLocation({entry});
    TestSupports supports = makeSupports(entry->instance.data(), {QVector3D(35, 2, 10), QVector3D(28, 7, 10)}, false);
    TevkSupportManager* manager = view.getSupportManager();
    manager->onAddSupportsToInstance(entry->instance.data(), supports.group, supports.list);
    manager->onGenerateSupportCommand();
    manager->onGenerateSupportFinish();

    // The 1 selects mirroring along x; the same value is then read back as the instance's mirror
    // flag.
    view.getModelInstanceManager()->mirrorInstances({entry->instance.data()}, 1);
    QCOMPARE(entry->instance->getMirrorFlag(), 1);
    // Mirrored about the model's centre x = 30.
    QVERIFY((supports.chains[0].touch->startPoint - QVector3D(25, 2, 10)).length() < 1e-4f);
    // x becomes 2 * 30 - x: 35 turns into 25 and 28 into 32, while y and z stay. Mirroring about
    // the origin would give -35 and -28.
    QVERIFY((supports.chains[1].touch->startPoint - QVector3D(32, 7, 10)).length() < 1e-4f);
}

void TestViewNodes::destroyedViewHearsNoMoreTypeChanges()
{
    // A notification reaching a destroyed view would call through its freed memory.
    for (int i = 0; i < 3; ++i) {
        // Created with new so that the test decides when it dies, between two notifications.
        auto* view = new TevkWorldView;
        TevkPrinterTypeMgr::getInstance()->updatePrinterType("VK5");
        QCOMPARE(view->getDefaultCameraDistance(), 780.0f);
        delete view;
        // Fill the freed memory with other objects, then notify.
        QVector<QSharedPointer<QObject>> filler;
        // Without these objects the freed memory might still hold the old contents, and a call
        // into the dead view could pass unnoticed.
        for (int k = 0; k < 64; ++k)
            filler.append(QSharedPointer<QObject>::create());
        TevkPrinterTypeMgr::getInstance()->updatePrinterType("TORVU");
    }
    // The counterpart: a view that still exists must go on hearing changes after others have
    // signed off.
    TevkWorldView alive;
    TevkPrinterTypeMgr::getInstance()->updatePrinterType("VK5");
    QCOMPARE(alive.getDefaultCameraDistance(), 780.0f);
}

void TestViewNodes::reportPicturesAreAskedFor()
{
    TevkMessageCollection* collection = TevkMessageCollection::getInstance();
    // The spies have to be connected before the request, since they record only signals sent after
    // that.
    QSignalSpy info(collection, &TevkMessageCollection::collectInfo);
    QSignalSpy overview(collection, &TevkMessageCollection::collectOverview);
    collection->collectApplicationInfo();
    QCOMPARE(info.count(), 1);
    // Asking for the application info must not ask for the overview picture too; the two requests
    // have separate signals.
    QCOMPARE(overview.count(), 0);
    QImage picture(4, 3, QImage::Format_RGB32);
    picture.fill(Qt::red);
    collection->setTopview(picture);
    collection->setModelHeight(12.5f);
    QCOMPARE(collection->topview(), picture);
    QCOMPARE(collection->modelHeight(), 12.5f);
    // Setting the top view must leave the front view alone. The collection is shared by the
    // program, so this also requires that no earlier test has set one.
    QVERIFY(collection->frontview().isNull());
}

// The moc file is included below because the class with Q_OBJECT is defined in this source file
// and not in a header; without it the meta-object code would be missing at link time.
TEVK_TEST_MAIN(TestViewNodes)
#include "tst_view_nodes.moc"
