/*
 * Exercises TevkModelData directly, without a loader, on a four-vertex mesh small enough to work
 * out by hand. The tests put arrays into the record, let functors or a matrix run over them, and
 * compare the outcome with exact numbers. A record may hold null arrays, empty arrays or filled
 * ones, and the tests pass through all three states. The stored bounding box is separate from the
 * vertices: it changes when the recentring or genBoundBox runs, not when a vertex array is set.
 */
#include "CollectVertexesFunctor.h"
#include "TevkModelData.h"
#include "TevkTestEnv.h"
#include "TriangleFunctor.h"
#include "TriangleIndexFunctor.h"

#include <QMatrix4x4>
#include <QtTest>

#include <cfloat>

namespace {

class Counter
{
public:
    void operator()(unsigned int, unsigned int, unsigned int) { ++triangles; }
    int triangles = 0;
};

// Corners 0 to 3 are low, low with high x, low with high y, and high; the triangles 0 1 2 and 1 3
// 2 share the edge between 1 and 2. With equal z values this is a flat rectangle, otherwise corner
// 3 alone carries the high z.
QSharedPointer<TevkModelData> boxMesh(const QVector3D& low, const QVector3D& high)
{
    auto mesh = QSharedPointer<TevkModelData>::create();
    mesh->setVertexArray(QSharedPointer<QVector<QVector3D>>::create(
        QVector<QVector3D>{low, QVector3D(high.x(), low.y(), low.z()), QVector3D(low.x(), high.y(), low.z()), high}));
    mesh->setIndiceArray(QSharedPointer<QVector<unsigned int>>::create(QVector<unsigned int>{0, 1, 2, 1, 3, 2}));
    return mesh;
}

} // namespace

class TestModelData : public QObject
{
    Q_OBJECT

private slots:
    void newRecordIsEmpty()
    {
        TevkModelData mesh;
        QVERIFY(!mesh.getVertexArray() && !mesh.getNormalArray() && !mesh.getColorArray() && !mesh.getIndexArray());
        QVERIFY(!mesh.getHalfEdgeArray() && !mesh.getFaceArray() && !mesh.getOverlapTriangle());
        QVERIFY(mesh.getValueUnit().isEmpty());
        // The empty box is inside out, minimum above maximum, so that the first point taken in
        // replaces both ends.
        QCOMPARE(mesh.getBoundBox(), TevkBoundingBoxf(FLT_MAX, FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX));
    }

    void functorsOnlySeeWholeArrays_data()
    {
        QTest::addColumn<bool>("vertices");
        QTest::addColumn<bool>("indices");
        QTest::addColumn<int>("triangles");
        QTest::newRow("both") << true << true << 2;
        QTest::newRow("no vertices") << false << true << 0;
        QTest::newRow("no indices") << true << false << 0;
    }
    void functorsOnlySeeWholeArrays()
    {
        QFETCH(bool, vertices);
        QFETCH(bool, indices);
        QFETCH(int, triangles);
        auto mesh = boxMesh(QVector3D(0, 0, 0), QVector3D(1, 1, 0));
        // Both switches leave an array that is set but empty; the null case follows at the end of
        // the test.
        if (!vertices)
            mesh->getVertexArray()->clear();
        if (!indices)
            mesh->setIndiceArray(QSharedPointer<QVector<unsigned int>>::create());
        TriangleIndexFunctor<Counter> byIndex;
        // The cast picks the accept overload, one for index triples and one for positions.
        mesh->accept(static_cast<PrimitiveIndexFunctor&>(byIndex));
        QCOMPARE(byIndex.triangles, triangles);
        TriangleFunctor<CollectVertexesFunctor> byPosition;
        mesh->accept(static_cast<PrimitiveFunctor&>(byPosition));
        QCOMPARE(byPosition.vertexes().size(), 3 * triangles);

        // byIndex keeps its earlier count, so an unchanged number means the record with null
        // arrays delivered no triangle.
        TevkModelData unset;
        unset.accept(static_cast<PrimitiveIndexFunctor&>(byIndex));
        QCOMPARE(byIndex.triangles, triangles);
    }

    void boundingBoxUnderAMatrix()
    {
        TevkModelData empty;
        QMatrix4x4 moved;
        moved.translate(3, 4, 5);
        // With no points the answer is the empty box itself, not one moved by the matrix; a null
        // and an empty vertex array count alike.
        QCOMPARE(empty.computeBoundingBox(moved), TevkBoundingBoxf());
        empty.setVertexArray(QSharedPointer<QVector<QVector3D>>::create());
        QCOMPARE(empty.computeBoundingBox(moved), TevkBoundingBoxf());

        auto mesh = boxMesh(QVector3D(0, 0, 0), QVector3D(1, 2, 0));
        QCOMPARE(mesh->computeBoundingBox(moved), TevkBoundingBoxf(3, 4, 5, 4, 6, 5));
        // A projective matrix divides by w, as QMatrix4x4::map does.
        QMatrix4x4 projective;
        // With w = 2 the far corner (1, 2, 0) lands on (0.5, 1, 0).
        projective(3, 3) = 2.0f;
        QCOMPARE(mesh->computeBoundingBox(projective), TevkBoundingBoxf(0, 0, 0, 0.5f, 1, 0));
        // The stored box takes no part.
        QCOMPARE(mesh->getBoundBox(), TevkBoundingBoxf());
    }

    void recentring()
    {
        auto mesh = boxMesh(QVector3D(0, 0, 0), QVector3D(10, 20, 30));
        // The box centre (5, 10, 15) is subtracted from each vertex, so corner 0 becomes (-5, -10,
        // -15), and the stored box follows.
        mesh->correctVertexArray();
        QCOMPARE(mesh->getVertexArray()->at(0), QVector3D(-5, -10, -15));
        QCOMPARE(mesh->getVertexArray()->at(3), QVector3D(5, 10, 15));
        QCOMPARE(mesh->getBoundBox(), TevkBoundingBoxf(-5, -10, -15, 5, 10, 15));

        // genBoundBox widens what is stored; it does not start over.
        mesh->getVertexArray()->append(QVector3D(100, 0, 0));
        mesh->genBoundBox();
        QCOMPARE(mesh->getBoundBox(), TevkBoundingBoxf(-5, -10, -15, 100, 10, 15));

        TevkModelData empty;
        empty.correctVertexArray();
        QCOMPARE(empty.getBoundBox(), TevkBoundingBoxf());
    }

    void arraysAreShared()
    {
        TevkModelData mesh;
        auto halfEdges = QSharedPointer<std::vector<HalfEdge>>::create(3);
        mesh.setHalfEdgeArray(halfEdges);
        // Comparing addresses rather than contents shows that the record keeps the caller's vector
        // and makes no copy.
        QCOMPARE(mesh.getHalfEdgeArray(), halfEdges.data());
        QCOMPARE(mesh.getMirrorHalfEdgeArray(), mesh.getHalfEdgeArray());
        auto overlap = QSharedPointer<TevkModelData::OverlapMap>::create();
        mesh.setOverlapTriangle(overlap);
        QCOMPARE(mesh.getOverlapTriangle(), overlap.data());
        auto faces = QSharedPointer<std::vector<FacetTri>>::create();
        mesh.setFaceArray(faces);
        QCOMPARE(mesh.getFaceArray(), faces.data());
        mesh.setValueUnit("inch");
        QCOMPARE(mesh.getValueUnit(), QStringLiteral("inch"));
    }
};

TEVK_TEST_MAIN(TestModelData)
#include "tst_model_data.moc"
