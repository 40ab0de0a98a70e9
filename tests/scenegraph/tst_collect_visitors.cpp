/*
 * Builds small scene graphs in memory, walks them with visitors and checks what each visitor
 * gathered or changed. A mesh holding the eight corners of a box hangs under an instance that
 * places it, and instances may hang under a group. accept() takes a visitor through that tree; the
 * results are then read from the visitor's getters, or from the instance itself for the visitor
 * that stands objects on the plate. Expected boxes follow by hand from the corner values and the
 * instance's position, scale, mirror flag and rotation. The slice and scene collectors can be
 * emptied with reset() for another run.
 */
#include "TevkCollectModelVisitor.h"
#include "TevkCollectSceneInfoVistor.h"
#include "TevkCollectSliceInfoVisitor.h"
#include "TevkCollectSupportDataVisitor.h"
#include "TevkFloorInstanceVistor.h"
#include "TevkGroup.h"
#include "TevkModelData.h"
#include "TevkModelInstance.h"
#include "TevkSupportData.h"
#include "TevkSupportHead.h"
#include "TevkTestEnv.h"

#include <QtTest>

namespace {

// The eight corners of the box from low to high (no triangles needed by the collectors).
QSharedPointer<QVector<QVector3D>> corners(const QVector3D& low, const QVector3D& high)
{
    auto vertices = QSharedPointer<QVector<QVector3D>>::create();
    // Bit 0 of i picks x, bit 1 y and bit 2 z, so i = 5 gives (high, low, high). Index 7 is the
    // high corner, which sliceInfoInPlateCoordinates() reads back with at(7).
    for (int i = 0; i < 8; ++i)
        vertices->append(QVector3D(i & 1 ? high.x() : low.x(), i & 2 ? high.y() : low.y(), i & 4 ? high.z() : low.z()));
    return vertices;
}

QSharedPointer<TevkModelData> mesh(const QVector3D& low = QVector3D(0, 0, 0),
                                   const QVector3D& high = QVector3D(1, 1, 1))
{
    auto data = QSharedPointer<TevkModelData>::create();
    data->setVertexArray(corners(low, high));
    // The six half-edges keep their default content; the tests only compare the shared pointer, to
    // show that a collector passes on the mesh's own array.
    data->setHalfEdgeArray(QSharedPointer<std::vector<HalfEdge>>::create(6));
    return data;
}

// Takes the mesh as a shared pointer, so one mesh can be given to several instances;
// sharedMeshes() relies on this.
QSharedPointer<TevkModelInstance> instanceOf(const QSharedPointer<TevkModelData>& data, const QVector3D& position)
{
    auto instance = QSharedPointer<TevkModelInstance>::create();
    instance->addChild(data);
    instance->setPosition(position);
    return instance;
}

TevkBoundingBoxf boxOf(const QVector<QVector3D>& points)
{
    TevkBoundingBoxf box;
    for (const QVector3D& p : points)
        box.expandBy(p);
    return box;
}

bool near(const TevkBoundingBoxf& a, const TevkBoundingBoxf& b)
{
    return (a.minimum() - b.minimum()).length() < 1e-4f && (a.maximum() - b.maximum()).length() < 1e-4f;
}

} // namespace

class TestCollectVisitors : public QObject
{
    Q_OBJECT

private slots:
    void sliceInfoInPlateCoordinates()
    {
        auto root = QSharedPointer<TevkGroup>::create();
        auto data = mesh();
        root->addChild(instanceOf(data, QVector3D(10, 0, 5)));
        TevkCollectSliceInfoVisitor collect;
        root->accept(collect);
        // Held by value, so entry below refers to this local copy and not to the visitor's lists,
        // which reset() empties later.
        const auto info = collect.getSliceInfo();
        QCOMPARE(info.modelMeshes.size(), 1);
        QVERIFY(info.supportMeshes.isEmpty());
        const auto& entry = info.modelMeshes[0];
        QCOMPARE(boxOf(*entry.worldVertices), TevkBoundingBoxf(10, 0, 5, 11, 1, 6));
        // Same order as the mesh, a new array, the mesh's own half-edges.
        QCOMPARE(entry.worldVertices->at(7), QVector3D(11, 1, 6));
        // The mesh has to stay in its own coordinates, since other instances may place the same
        // mesh elsewhere.
        QVERIFY(entry.worldVertices.data() != data->getVertexArray());
        QCOMPARE(entry.halfEdges, data->getHalfEdgeArray());
        QVERIFY(!entry.mirrored);

        // A second run after reset() starts from empty lists.
        collect.reset();
        QVERIFY(collect.getSliceInfo().modelMeshes.isEmpty());
        root->accept(collect);
        QCOMPARE(collect.getSliceInfo().modelMeshes.size(), 1);
    }

    // The flag is a set of bits: 1 for x, 2 for y, 4 for z. Each reflection turns the triangle
    // winding over, so two of them cancel: flag 3 (x and y) amounts to a half turn about z and is
    // not mirrored, while 7 has three reflections and is.
    void mirroredOnAnOddNumberOfAxes_data()
    {
        QTest::addColumn<int>("flag");
        QTest::addColumn<bool>("mirrored");
        QTest::newRow("none") << 0 << false;
        QTest::newRow("x") << 1 << true;
        QTest::newRow("y") << 2 << true;
        QTest::newRow("z") << 4 << true;
        QTest::newRow("x and y") << 3 << false;
        QTest::newRow("x and z") << 5 << false;
        QTest::newRow("y and z") << 6 << false;
        QTest::newRow("all three") << 7 << true;
    }
    void mirroredOnAnOddNumberOfAxes()
    {
        QFETCH(int, flag);
        QFETCH(bool, mirrored);
        auto instance = instanceOf(mesh(), QVector3D(10, 0, 5));
        instance->setMirrorFlag(flag);
        TevkCollectSliceInfoVisitor collect;
        instance->accept(collect);
        const auto entry = collect.getSliceInfo().modelMeshes.value(0);
        QCOMPARE(entry.mirrored, mirrored);
        // The vertices are mirrored about the instance's origin.
        const float low = (flag & 1) ? 9.0f : 10.0f;
        // Each mirrored axis moves the unit box to the other side of the origin (10, 0, 5). Flag 5
        // mirrors x and z, so the box runs from (9, 0, 4) to (10, 1, 5), with y unchanged.
        QVERIFY(near(boxOf(*entry.worldVertices), TevkBoundingBoxf(low, (flag & 2) ? -1 : 0, (flag & 4) ? 4 : 5,
                                                                   low + 1, (flag & 2) ? 0 : 1, (flag & 4) ? 5 : 6)));
    }

    // A negative scale is a reflection too and counts together with the flag. A scale of -1 on x
    // with flag x reflects twice on one axis and cancels, and -3 on z with flag x reflects on two
    // axes and cancels as well. The size of the factor plays no part, only its sign.
    void negativeScaleIsMirrored_data()
    {
        QTest::addColumn<QVector3D>("scale");
        QTest::addColumn<int>("flag");
        QTest::addColumn<bool>("mirrored");
        QTest::newRow("-x") << QVector3D(-1, 1, 1) << 0 << true;
        QTest::newRow("-2 y") << QVector3D(1, -2, 1) << 0 << true;
        QTest::newRow("-x -y") << QVector3D(-1, -1, 1) << 0 << false;
        QTest::newRow("-x and flag x") << QVector3D(-1, 1, 1) << 1 << false;
        QTest::newRow("-z and flag x") << QVector3D(1, 1, -3) << 1 << false;
    }
    void negativeScaleIsMirrored()
    {
        QFETCH(QVector3D, scale);
        QFETCH(int, flag);
        QFETCH(bool, mirrored);
        auto instance = instanceOf(mesh(), QVector3D(10, 0, 5));
        instance->setScale(scale);
        instance->setMirrorFlag(flag);
        TevkCollectSliceInfoVisitor collect;
        instance->accept(collect);
        QCOMPARE(collect.getSliceInfo().modelMeshes.value(0).mirrored, mirrored);
    }

    void sharedMeshes()
    {
        auto root = QSharedPointer<TevkGroup>::create();
        auto data = mesh();
        auto first = instanceOf(data, QVector3D(0, 0, 0));
        auto second = instanceOf(data, QVector3D(5, 0, 0));
        auto other = instanceOf(mesh(), QVector3D(0, 9, 0));
        root->addChild(first);
        // The instance with its own mesh goes between the two that share one, so the slice list
        // shows walk order: entries 0 and 2 have the same half-edges, entry 1 does not.
        root->addChild(other);
        root->addChild(second);

        TevkCollectSliceInfoVisitor slice;
        root->accept(slice);
        const auto meshes = slice.getSliceInfo().modelMeshes;
        QCOMPARE(meshes.size(), 3);
        QCOMPARE(meshes[0].halfEdges, meshes[2].halfEdges);
        QCOMPARE(boxOf(*meshes[0].worldVertices).xMin, 0.0f);
        QCOMPARE(boxOf(*meshes[2].worldVertices).xMin, 5.0f);

        TevkCollectSceneInfoVistor scene;
        root->accept(scene);
        const TevkCollectSceneInfoVistor::SceneInfo map = scene.getSceneInfo();
        // The map is keyed by mesh, so three instances give two keys, and the shared mesh lists
        // its instances in walk order.
        QCOMPARE(map.size(), 2);
        QCOMPARE(map.value(data.data()), (QVector<TevkModelInstance*>{first.data(), second.data()}));
        // The downcast holds because instanceOf() gave this instance a mesh as its only child.
        QCOMPARE(map.value(static_cast<TevkModelData*>(other->getChild(0).data())),
                 QVector<TevkModelInstance*>{other.data()});
        // Repair visits one instance at a time and takes the first key.
        TevkCollectSceneInfoVistor one;
        second->accept(one);
        QCOMPARE(one.getSceneInfo().firstKey(), data.data());
        one.reset();
        QVERIFY(one.getSceneInfo().isEmpty());
    }

    void onlyInstancesPlaceTheirMeshes()
    {
        // A plain transform above an instance is walked through but adds nothing to the matrix.
        auto outer = QSharedPointer<TevkPositionAttitudeTransfrom>::create();
        // If this offset were added, the box would start at x = 110 instead of 10.
        outer->setPosition(QVector3D(100, 0, 0));
        outer->addChild(instanceOf(mesh(), QVector3D(10, 0, 5)));
        TevkCollectSliceInfoVisitor collect;
        outer->accept(collect);
        QCOMPARE(boxOf(*collect.getSliceInfo().modelMeshes.value(0).worldVertices),
                 TevkBoundingBoxf(10, 0, 5, 11, 1, 6));
    }

    void supports()
    {
        auto root = QSharedPointer<TevkGroup>::create();
        auto shown = QSharedPointer<TevkSupportHead>::create();
        auto hidden = QSharedPointer<TevkSupportHead>::create();
        auto shownData = QSharedPointer<TevkSupportData>::create();
        // Two units high, unlike the hidden support's box, so the expected box also shows which
        // support was collected.
        shownData->setVertexArray(corners(QVector3D(0, 0, 0), QVector3D(1, 1, 2)));
        shownData->setHalfEdges(QSharedPointer<std::vector<HalfEdge>>::create(3));
        auto hiddenData = QSharedPointer<TevkSupportData>::create();
        hiddenData->setVertexArray(corners(QVector3D(0, 0, 0), QVector3D(1, 1, 1)));
        shown->addChild(shownData);
        shown->setPosition(QVector3D(3, 4, 0));
        hidden->addChild(hiddenData);
        // Hidden supports must not reach the slice data, which is why only one support entry is
        // expected below.
        hidden->setShowState(TevkSupportInstance::Hidden);
        // Supports met after a mirrored instance are still not mirrored.
        auto mirrored = instanceOf(mesh(), QVector3D(0, 0, 0));
        mirrored->setMirrorFlag(1);
        root->addChild(mirrored);
        root->addChild(shown);
        root->addChild(hidden);

        TevkCollectSliceInfoVisitor collect;
        root->accept(collect);
        const auto info = collect.getSliceInfo();
        QCOMPARE(info.modelMeshes.size(), 1);
        QVERIFY(info.modelMeshes[0].mirrored);
        QCOMPARE(info.supportMeshes.size(), 1);
        QCOMPARE(boxOf(*info.supportMeshes[0].worldVertices), TevkBoundingBoxf(3, 4, 0, 4, 5, 2));
        QCOMPARE(info.supportMeshes[0].halfEdges, shownData->getHalfEdges());
        QVERIFY(!info.supportMeshes[0].mirrored);

        TevkCollectSupportDataVisitor data;
        QVERIFY(!data.getSupportData());
        shown->accept(data);
        QCOMPARE(data.getSupportData(), shownData.data());
    }

    void modelOfAnInstance()
    {
        TevkCollectModelVisitor collect;
        QVERIFY(!collect.getModelData());
        auto firstMesh = mesh();
        auto secondMesh = mesh();
        // The temporary instance is gone after this statement, but firstMesh still owns the mesh,
        // so the raw pointer from getModelData() can be compared on the next line.
        instanceOf(firstMesh, QVector3D())->accept(collect);
        QCOMPARE(collect.getModelData(), firstMesh.data());
        // Reused for another instance, it answers that instance's mesh.
        instanceOf(secondMesh, QVector3D())->accept(collect);
        QCOMPARE(collect.getModelData(), secondMesh.data());
        TevkCollectModelVisitor empty;
        // A walk that meets no mesh leaves the answer null.
        QSharedPointer<TevkGroup>::create()->accept(empty);
        QVERIFY(!empty.getModelData());
    }

    void floorStandsInstancesOnThePlate_data()
    {
        QTest::addColumn<QVector3D>("position");
        QTest::addColumn<float>("degreesAboutX");
        QTest::addColumn<float>("expectedZ");
        // Mesh from (-1, -1, -1) to (1, 1, 1) scaled to 2 x 2 x 6 along z, i.e. half height 3.
        QTest::newRow("lowest point at -3 is raised by 3") << QVector3D(0, 0, 0) << 0.0f << 3.0f;
        // At z = 5 the box reaches down to 5 - 3 = 2. Moving it by -2 gives z = 3, the same height
        // as the row above, which starts from the other side of the plate.
        QTest::newRow("lowest point at 2 is lowered by 2") << QVector3D(4, 5, 5) << 0.0f << 3.0f;
        // The quarter turn about x lays the long z side along y, so the half height is 1 instead
        // of 3. This holds only if the scale is applied before the rotation; the other way round
        // the expected z would still be 3.
        QTest::newRow("turned on its side") << QVector3D(0, 0, 0) << 90.0f << 1.0f;
    }
    void floorStandsInstancesOnThePlate()
    {
        QFETCH(QVector3D, position);
        QFETCH(float, degreesAboutX);
        QFETCH(float, expectedZ);
        auto instance = instanceOf(mesh(QVector3D(-1, -1, -1), QVector3D(1, 1, 1)), position);
        instance->setScale(QVector3D(1, 1, 3));
        instance->setAttitude(QQuaternion::fromAxisAndAngle(1, 0, 0, degreesAboutX));
        TevkFloorInstanceVistor floor;
        instance->accept(floor);
        QVERIFY(qAbs(instance->getPosition().z() - expectedZ) < 1e-4f);
        QCOMPARE(instance->getPosition().x(), position.x());
        // The box is read after the move, so it has to reflect the new position and not bounds
        // kept from before.
        QVERIFY(qAbs(instance->getBoundingBox().zMin) < 1e-4f);
    }

    // No vertices were set, so there is no lowest point to measure from; shifting by the bounds of
    // an empty box would send the instance to a meaningless height.
    void floorLeavesAnEmptyInstanceAlone()
    {
        auto instance = instanceOf(QSharedPointer<TevkModelData>::create(), QVector3D(1, 2, 3));
        TevkFloorInstanceVistor floor;
        instance->accept(floor);
        QCOMPARE(instance->getPosition(), QVector3D(1, 2, 3));
    }
};

TEVK_TEST_MAIN(TestCollectVisitors)
#include "tst_collect_visitors.moc"
