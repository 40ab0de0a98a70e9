/*
 * Drives the mesh functors with small hand-made triangle lists and compares what they hand over or
 * write with expected values. A functor template breaks an OpenGL primitive into triangles and
 * calls its policy class once per triangle, so recorder classes show the decomposition itself
 * while the real policies show welding, normals, colours, faces and topology. Outputs go into
 * arrays the test owns, which have to be set before the draw call and outlive it. Two results are
 * checked against a second way of getting them: welding against a plain search, and the half-edge
 * builder against the topology functor.
 */
#include "CollectTriangleIndicesFunctor.h"
#include "CollectTriangleIndicesFunctorEdge.h"
#include "CollectVertexesFunctor.h"
#include "TevkGenFaceArrayFunctor.h"
#include "TevkGenNormalFunctor.h"
#include "TevkGeneratePickColorFunctor.h"
#include "TevkHalfEdgeBuilder.h"
#include "TevkProgressHandler.h"
#include "TevkTestEnv.h"
#include "TevkTopologyFunctor.h"
#include "TevkTriangleCheckFunctor.h"
#include "TevkUnifyVertFunctor.h"
#include "TevkVertexWelder.h"
#include "TriangleFunctor.h"
#include "TriangleIndexFunctor.h"

#include <QRandomGenerator>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace {

using Triangles = QVector<QVector<unsigned int>>;

// Remembers the triangles a functor template hands over.
class IndexRecorder
{
public:
    void operator()(unsigned int a, unsigned int b, unsigned int c) { triangles.append({a, b, c}); }
    Triangles triangles;
};

// Records positions instead of indices, so it fits TriangleFunctor, which looks the corners up in
// a vertex array before it calls the policy.
class PositionRecorder
{
public:
    void operator()(const QVector3D& a, const QVector3D& b, const QVector3D& c) { triangles.append({a, b, c}); }
    QVector<QVector<QVector3D>> triangles;
};

// Keeps the reported fractions in order of arrival, so that a test can check both how many there
// were and what the first one said.
class RecordingHandler : public TevkProgressHandler
{
public:
    void update(float fraction) override { fractions.append(fraction); }
    QVector<float> fractions;
};

// Runs the weld over a plain triangle list. The result has one entry per corner, and entry i is
// the position in vertices that corner i ended up at. New positions are appended to vertices, so
// callers pass an empty array.
QVector<unsigned int> welded(const QVector<QVector3D>& corners, QVector<QVector3D>* vertices)
{
    TriangleFunctor<TevkUnifyVertFunctor> weld;
    QVector<unsigned int> indices;
    weld.setOutputVertexArray(vertices);
    weld.setOutputIndexArray(&indices);
    // The corners are not shared yet, so the index list is simply 0, 1, 2 and so on.
    QVector<GLuint> order;
    for (int i = 0; i < corners.size(); ++i)
        order.append(GLuint(i));
    // The vertex array must be set before the draw; without it TriangleFunctor has no positions to
    // hand over and nothing would be welded.
    weld.setVertexArray(corners.size(), corners.constData());
    weld.drawElements(GL_TRIANGLES, order.size(), order.constData());
    return indices;
}

// The weld rule written out plainly: the earliest stored position within the tolerance on every
// axis (or identical, which covers infinities), or a new one.
QVector<unsigned int> weldByBruteForce(const QVector<QVector3D>& corners, QVector<QVector3D>* vertices)
{
    QVector<unsigned int> indices;
    for (const QVector3D& v : corners) {
        int found = -1;
        // The loop stops at the first hit, which is what makes the earliest stored position win
        // when several are in reach.
        for (int i = 0; i < vertices->size() && found < 0; ++i) {
            const QVector3D& k = vertices->at(i);
            const double eps = double(TevkVertexWelder::kTolerance);
            // The differences are taken in double so that the subtraction is not rounded to float.
            // Infinity minus infinity is NaN and fails the comparison, so equal infinities match
            // through the byte comparison only. The zeros -0 and 0 differ in their bytes but have
            // difference 0, so they match through the tolerance.
            if ((std::fabs(double(k.x()) - v.x()) <= eps && std::fabs(double(k.y()) - v.y()) <= eps &&
                 std::fabs(double(k.z()) - v.z()) <= eps) ||
                std::memcmp(&k, &v, sizeof v) == 0)
                found = i;
        }
        if (found < 0) {
            found = vertices->size();
            vertices->append(v);
        }
        // Either way found now names a valid entry, the old one or the one just appended, so the
        // list stays as long as corners.
        indices.append(unsigned(found));
    }
    return indices;
}

// Holds the result of one topology pass in the same form for the functor and the builder, so the
// two can be compared field by field.
struct Topology
{
    std::vector<HalfEdge> halfEdges;
    QMultiMap<unsigned int, unsigned int> overlap;
    bool closed = true;
};

// The functor writes through the pointers into result while it draws, and isClosed is asked
// afterwards because it sums up the whole pass.
Topology byFunctor(const QVector<unsigned int>& indices)
{
    Topology result;
    TriangleIndexFunctor<TevkTopologyFunctor> topology;
    topology.setHalfEdgeArray(&result.halfEdges);
    topology.setOverlapTriangle(&result.overlap);
    topology.drawElements(GL_TRIANGLES, indices.size(), indices.constData());
    result.closed = topology.isClosed();
    return result;
}

// With scratch, the builder's grouping goes into memory handed in (filled with garbage first).
Topology byBuilder(const QVector<unsigned int>& indices, unsigned int vertexCount, bool scratch = false)
{
    Topology result;
    // The fill with 0x5A means that a builder counting on zeroed memory would give a different
    // result. Eight bytes more than asked for are allocated: four lie in front of the scratch area
    // and four behind it. Without scratch the vector is empty.
    std::vector<char> memory(scratch ? TevkHalfEdgeBuilder::scratchBytesFor(indices.size()) + 8 : 0, char(0x5A));
    // Starting four bytes in hands the builder an address that is no longer at the start of an
    // allocation, so it cannot count on more than four-byte alignment. A null pointer leaves the
    // builder to find its own memory.
    void* at = scratch ? static_cast<void*>(memory.data() + 4) : nullptr;
    // The second empty argument is the cancel callback, so this build has no way to be canceled,
    // and any status but Done ends the whole run.
    const auto status = TevkHalfEdgeBuilder::build(indices.constData(), indices.size(), vertexCount, result.halfEdges,
                                                   &result.overlap, result.closed, {}, {}, at);
    if (status != TevkHalfEdgeBuilder::Status::Done)
        qFatal("the half-edge builder did not finish");
    return result;
}

// The sizes are compared first because the loop indexes b with the length of a.
bool sameHalfEdges(const std::vector<HalfEdge>& a, const std::vector<HalfEdge>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].vertex != b[i].vertex || a[i].twin != b[i].twin || a[i].next != b[i].next || a[i].mark != b[i].mark)
            return false;
    }
    return true;
}

// Stands in the twin field of a half-edge that has no partner running the other way. Being the
// largest unsigned value, it lies far above any half-edge number in these meshes.
constexpr unsigned int kNoTwin = 0xFFFFFFFFu;

} // namespace

// Qt Test calls the private slots one after the other. A slot with a _data partner runs once per
// row of that table, and QFETCH reads the columns by name.
class TestFunctors : public QObject
{
    Q_OBJECT

private slots:
    // The modes are the OpenGL numbers for the primitives named in the rows, and the expected
    // triangles are written as positions 0 to 6 in a list of seven.
    void decomposesPrimitives_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<Triangles>("expected");
        QTest::newRow("triangles, remainder dropped") << 4 << Triangles{{0, 1, 2}, {3, 4, 5}};
        // In a strip each odd triangle has two corners swapped so that all face the same way: the
        // second one covers 1, 2, 3 but comes out as (1, 3, 2).
        QTest::newRow("strip") << 5 << Triangles{{0, 1, 2}, {1, 3, 2}, {2, 3, 4}, {3, 5, 4}, {4, 5, 6}};
        QTest::newRow("fan") << 6 << Triangles{{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 5}, {0, 5, 6}};
        // Seven vertices hold one whole quad, 0 to 3, which is cut along the diagonal from 0 to 2.
        // The three vertices left over make no second quad.
        QTest::newRow("quads, remainder dropped") << 7 << Triangles{{0, 1, 2}, {0, 2, 3}};
        // Each further pair of vertices closes a quad, so seven vertices give two and the last one
        // is dropped. The four triangles equal the first four of the strip, without its fifth, (4,
        // 5, 6).
        QTest::newRow("quad strip") << 8 << Triangles{{0, 1, 2}, {1, 3, 2}, {2, 3, 4}, {3, 5, 4}};
        QTest::newRow("polygon") << 9 << Triangles{{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 5}, {0, 5, 6}};
        QTest::newRow("lines are ignored") << 1 << Triangles{};
        QTest::newRow("points are ignored") << 0 << Triangles{};
    }
    void decomposesPrimitives()
    {
        QFETCH(int, mode);
        QFETCH(Triangles, expected);
        // Seven vertices; the indices are 10 + position so that positions and indices differ.
        const QVector<GLuint> indices{10, 11, 12, 13, 14, 15, 16};
        // The table speaks of positions in the list and the functors deliver indices, so the
        // expected triangle (1, 3, 2) becomes (11, 13, 12).
        Triangles shifted;
        for (const auto& t : expected)
            shifted.append({t[0] + 10, t[1] + 10, t[2] + 10});

        TriangleIndexFunctor<IndexRecorder> elements;
        elements.drawElements(GLenum(mode), indices.size(), indices.constData());
        QCOMPARE(elements.triangles, shifted);

        // Starting at vertex 10 with a count of 7 covers the same vertices 10 to 16 as the index
        // list, so the same triangles must come out without any list.
        TriangleIndexFunctor<IndexRecorder> arrays;
        arrays.drawArrays(GLenum(mode), 10, 7);
        QCOMPARE(arrays.triangles, shifted);

        // The position template hands over the positions of the same corners.
        QVector<QVector3D> positions;
        // The largest index is 16, so 17 positions are needed. They all differ, so a wrong corner
        // cannot go unnoticed: index 13 is (13, 26, 39) and nothing else is.
        for (int i = 0; i < 17; ++i)
            positions.append(QVector3D(i, 2 * i, 3 * i));
        TriangleFunctor<PositionRecorder> byPosition;
        byPosition.setVertexArray(positions.size(), positions.constData());
        byPosition.drawElements(GLenum(mode), indices.size(), indices.constData());
        // A failed QCOMPARE leaves the function, so the loop below never indexes past the recorded
        // triangles.
        QCOMPARE(byPosition.triangles.size(), shifted.size());
        for (int t = 0; t < shifted.size(); ++t) {
            for (int k = 0; k < 3; ++k)
                QCOMPARE(byPosition.triangles[t][k], positions[int(shifted[t][k])]);
        }
    }

    void positionTemplateNeedsItsVertices()
    {
        // The second triangle uses index 9, but only three positions exist.
        const QVector<GLuint> indices{0, 1, 2, 0, 2, 9};
        const QVector<QVector3D> positions{QVector3D(0, 0, 0), QVector3D(1, 0, 0), QVector3D(0, 1, 0)};
        TriangleFunctor<PositionRecorder> none;
        none.drawElements(GL_TRIANGLES, indices.size(), indices.constData());
        none.drawArrays(GL_TRIANGLES, 0, 3);
        QVERIFY(none.triangles.isEmpty());
        // An index past the vertex array names no position: that triangle is left out.
        TriangleFunctor<PositionRecorder> some;
        some.setVertexArray(positions.size(), positions.constData());
        some.drawElements(GL_TRIANGLES, indices.size(), indices.constData());
        QCOMPARE(some.triangles.size(), 1);
        // A count of zero and a null index list are both accepted and hand over nothing, so the
        // one triangle from before stays alone.
        some.drawElements(GL_TRIANGLES, 0, indices.constData());
        some.drawElements(GL_TRIANGLES, 3, nullptr);
        QCOMPARE(some.triangles.size(), 1);
    }

    // The rows sit on the edges of the reporting interval: 20480 triangles are still too few for a
    // report, the next one brings the first, and 40962 is twice 20481 and brings the second.
    void progressIsThinned_data()
    {
        QTest::addColumn<int>("triangles");
        QTest::addColumn<int>("reports");
        QTest::newRow("20480") << 20480 << 0;
        QTest::newRow("20481") << 20481 << 1;
        QTest::newRow("40962") << 40962 << 2;
    }
    void progressIsThinned()
    {
        QFETCH(int, triangles);
        QFETCH(int, reports);
        RecordingHandler handler;
        handler.stepCount = 1;
        handler.step = 1;
        TriangleIndexFunctor<IndexRecorder> pass;
        pass.setProgressHandler(&handler);
        // The pass is the second of four steps, so its own progress from 0 to 1 is mapped to the
        // range from 0.25 to 0.5.
        pass.setStepRange(2, 4);
        pass.drawArrays(GL_TRIANGLES, 0, 3 * triangles);
        QCOMPARE(handler.fractions.size(), reports);
        if (reports > 0) {
            // The 20481st triangle starts at position 61440 of the list: inside the 2nd quarter.
            const float n = float(3 * triangles);
            // With 20481 triangles n is 61443 and the first report is just under 0.5. With 40962
            // triangles n is 122886, so the same report comes about halfway through the pass and
            // gives roughly 0.375.
            QCOMPARE(handler.fractions[0], 0.25f + (61440.0f / n) / 4.0f);
        }
        // Without a handler nothing is reported (and nothing breaks).
        TriangleIndexFunctor<IndexRecorder> silent;
        silent.drawArrays(GL_TRIANGLES, 0, 3 * triangles);
        QCOMPARE(silent.triangles.size(), triangles);
    }

    // Covers both ways to cancel, a flag set on the functor and an outside atomic it reads through
    // a pointer. In both cases the draw call ends by throwing a status, before the policy has seen
    // a triangle.
    void cancelStopsBeforeTheFirstTriangle()
    {
        const QVector<GLuint> indices{0, 1, 2, 2, 1, 3};
        const QVector<QVector3D> positions(4);
        {
            TriangleIndexFunctor<IndexRecorder> pass;
            pass.setCancelFlag(true);
            QVERIFY_EXCEPTION_THROWN(pass.drawElements(GL_TRIANGLES, indices.size(), indices.constData()),
                                     PrimitiveIndexFunctor::ProcessStatus);
            QVERIFY(pass.triangles.isEmpty());
        }
        {
            TriangleFunctor<PositionRecorder> pass;
            pass.setVertexArray(positions.size(), positions.constData());
            // The functor keeps the address, so the atomic has to outlive the draw calls made with
            // it.
            std::atomic_bool outside{true};
            pass.setCancelSource(&outside);
            // The value -1 marks that nothing was thrown, so a draw that wrongly ran through fails
            // the comparison below.
            int status = -1;
            try {
                pass.drawElements(GL_TRIANGLES, indices.size(), indices.constData());
            } catch (PrimitiveFunctor::ProcessStatus s) {
                status = int(s);
            }
            QCOMPARE(status, int(PrimitiveFunctor::Canceled));
            QVERIFY(pass.triangles.isEmpty());
            // Canceling leaves no lasting mark on the functor: once the outside flag is down, the
            // same object delivers both triangles. They are collapsed, since all four positions
            // are zero, and are handed over all the same.
            outside = false;
            pass.drawElements(GL_TRIANGLES, indices.size(), indices.constData());
            QCOMPARE(pass.triangles.size(), 2);
        }
    }

    void weldsWithinTheTolerance()
    {
        // Two triangles whose shared edge is off by 0.000005 in z on one corner.
        const QVector<QVector3D> corners{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0.000005f}, {1, 1, 0}, {0, 1, 0}};
        QVector<QVector3D> vertices;
        // Corner 3 is 0.000005 away from vertex 1 and reuses it, corner 4 is new and becomes
        // vertex 3, and corner 5 equals vertex 2.
        QCOMPARE(welded(corners, &vertices), (QVector<unsigned int>{0, 1, 2, 1, 3, 2}));
        QCOMPARE(vertices.size(), 4);
        // The first position stored wins; the later one is not averaged in.
        QCOMPARE(vertices[1], QVector3D(1, 0, 0));

        QVector<QVector3D> apart;
        // Three corners lie 0.00002 from the origin, each along a different axis, so one axis out
        // of tolerance is enough to keep positions apart. Just the repeated origin is welded,
        // which leaves five of six.
        welded({{0, 0, 0}, {1, 0, 0}, {0, 0.00002f, 0}, {0, 0, 0.00002f}, {0, 0, 0}, {0.00002f, 0, 0}}, &apart);
        QCOMPARE(apart.size(), 5);
    }

    void weldNeedsItsOutputs()
    {
        // A welder cannot exist without the array it appends to.
        static_assert(!std::is_default_constructible<TevkVertexWelder>::value, "a welder needs its output");
        const QVector<QVector3D> corners{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        const QVector<GLuint> order{0, 1, 2, 3, 4, 5};
        TriangleFunctor<TevkUnifyVertFunctor> weld;
        weld.setVertexArray(corners.size(), corners.constData());
        // Before the outputs are set, and with only one of them: nothing is welded.
        weld.reserve(6);
        weld.drawElements(GL_TRIANGLES, order.size(), order.constData());
        QVector<unsigned int> indices;
        // With the index array alone the weld still has no place to store positions, so it must
        // write no indices either.
        weld.setOutputIndexArray(&indices);
        weld.drawElements(GL_TRIANGLES, order.size(), order.constData());
        QVERIFY(indices.isEmpty());

        QVector<QVector3D> first;
        weld.setOutputVertexArray(&first);
        weld.drawElements(GL_TRIANGLES, order.size(), order.constData());
        QCOMPARE(indices, (QVector<unsigned int>{0, 1, 2, 1, 3, 2}));
        QCOMPARE(first.size(), 4);

        // The next mesh starts from nothing: no index points into the previous mesh's vertices.
        QVector<QVector3D> second;
        QVector<unsigned int> secondIndices;
        // Setting a new vertex array also has to make the weld forget the positions it has stored.
        // Otherwise (1, 1, 0) would come back as 3, its number in the first mesh, instead of 0.
        weld.setOutputVertexArray(&second);
        weld.setOutputIndexArray(&secondIndices);
        const QVector<QVector3D> other{{1, 1, 0}, {0, 1, 0}, {5, 5, 5}};
        weld.setVertexArray(other.size(), other.constData());
        weld.drawArrays(GL_TRIANGLES, 0, 3);
        QCOMPARE(secondIndices, (QVector<unsigned int>{0, 1, 2}));
        QCOMPARE(second, other);

        // After clear a draw adds nothing to arrays that were set earlier, so the counts stay at 3
        // and 4.
        weld.clear();
        weld.drawArrays(GL_TRIANGLES, 0, 3);
        QCOMPARE(secondIndices.size(), 3);
        QCOMPARE(first.size(), 4);
    }

    void weldIsNotTransitive()
    {
        // 0.8e-5 welds to 0, but 1.6e-5 is out of reach of the stored 0 and gets its own vertex.
        QVector<QVector3D> vertices;
        const QVector<unsigned int> indices =
            welded({{0, 0, 0}, {0.000008f, 0, 0}, {0.000016f, 0, 0}, {5, 0, 0}, {6, 0, 0}, {7, 0, 0}}, &vertices);
        // Just the first triangle matters here. The second one lies far away and does not touch
        // the result.
        QCOMPARE(indices.mid(0, 3), (QVector<unsigned int>{0, 0, 1}));
        // In reach of two stored positions: the earliest stored one is taken.
        QVector<QVector3D> two;
        const QVector<unsigned int> order =
            welded({{0.000015f, 0, 0}, {0, 0, 0}, {0.0000075f, 0, 0}, {5, 0, 0}, {6, 0, 0}, {7, 0, 0}}, &two);
        // The third corner is 0.0000075 from both stored positions, so distance does not decide.
        // Index 0 wins because it was stored first.
        QCOMPARE(order.mid(0, 3), (QVector<unsigned int>{0, 1, 0}));
    }

    void weldMatchesTheRuleOnNoisyInput()
    {
        // Clusters of positions a few tolerances wide around a small grid, at several magnitudes:
        // the spatial hash must find exactly what a plain search finds.
        QRandomGenerator random(20240611);
        const double scales[] = {1.0, 1000.0, 2.0e6};
        for (const double scale : scales) {
            QVector<QVector3D> corners;
            for (int i = 0; i < 3 * 1500; ++i) {
                const double base[3] = {double(random.bounded(6)), double(random.bounded(6)),
                                        double(random.bounded(3))};
                QVector3D v;
                for (int axis = 0; axis < 3; ++axis) {
                    // The jitter reaches 0.00002 to either side, so two corners of the same
                    // cluster can be up to 0.00004 apart on an axis, some within tolerance and
                    // some not.
                    const double jitter = (random.generateDouble() - 0.5) * 4.0e-5;
                    // About a third of the coordinates stay exactly on the grid. From scale 1000
                    // on, neighbouring floats near a non-zero grid value are about 0.00006 or more
                    // apart, so the jitter is rounded away there and survives on coordinates
                    // around 0.
                    v[axis] = float(base[axis] * scale + (random.bounded(3) == 0 ? 0.0 : jitter));
                }
                corners.append(v);
            }
            // These corners replace random ones to cover values a hash of coordinates can easily
            // split or lose. The two zeros must weld although their bytes differ, the NaN gets a
            // vertex of its own, and the two infinities share one.
            corners[7] = QVector3D(-0.0f, 0, 0);
            corners[8] = QVector3D(0.0f, 0, 0);
            corners[9] = QVector3D(std::numeric_limits<float>::quiet_NaN(), 0, 0);
            corners[10] = QVector3D(std::numeric_limits<float>::infinity(), 1, 0);
            corners[11] = QVector3D(std::numeric_limits<float>::infinity(), 1, 0);
            QVector<QVector3D> fast, plain;
            const QVector<unsigned int> fastIndices = welded(corners, &fast);
            const QVector<unsigned int> plainIndices = weldByBruteForce(corners, &plain);
            QCOMPARE(fastIndices, plainIndices);
            QCOMPARE(fast.size(), plain.size());
            // Makes sure some corners were welded at all; two lists without a single match would
            // agree too.
            QVERIFY(fast.size() < corners.size());
        }
    }

    void triangleCheckDropsCollapsedTriangles()
    {
        // Read in threes, the collapsed triangles are (4, 4, 7), (3, 5, 3) and (7, 8, 8), which
        // covers each pair of corners that can be equal.
        const QVector<GLuint> indices{0, 1, 2, 4, 4, 7, 3, 5, 3, 7, 8, 8, 6, 7, 8};
        QVector<unsigned int> out;
        TriangleIndexFunctor<TevkTriangleCheckFunctor> check;
        check.setOutputIndexArray(&out);
        check.drawElements(GL_TRIANGLES, indices.size(), indices.constData());
        QCOMPARE(out, (QVector<unsigned int>{0, 1, 2, 6, 7, 8}));
    }

    void flatNormals()
    {
        // The last three positions have edges (0, 1e-4, 0) and (0, 0, 1e-4). Their cross product
        // is just 1e-8 long, yet it must still be scaled to (1, 0, 0) and not be taken for a
        // collapsed triangle.
        const QVector<QVector3D> positions{{0, 0, 0},     {1, 0, 0},         {0, 1, 0},    {2, 0, 0},
                                           {0, 0, 1e-4f}, {0, 1e-4f, 1e-4f}, {0, 0, 2e-4f}};
        // Counter-clockwise in the xy plane, collinear, and a triangle of 0.1 micron sides.
        const QVector<GLuint> indices{0, 1, 2, 0, 1, 3, 4, 5, 6};
        QVector<QVector3D> normals;
        TriangleFunctor<TevkGenNormalFunctor> pass;
        pass.setOutputNormalArray(&normals);
        pass.setVertexArray(positions.size(), positions.constData());
        pass.drawElements(GL_TRIANGLES, indices.size(), indices.constData());
        // Normals are written per index entry and not per vertex, so nine entries give nine
        // normals although there are seven positions.
        QCOMPARE(normals.size(), 9);
        for (int k = 0; k < 3; ++k) {
            QCOMPARE(normals[k], QVector3D(0, 0, 1));
            // The collinear triangle has no direction and gets the zero vector, but it still fills
            // its three places so that later normals stay in step with the indices.
            QCOMPARE(normals[3 + k], QVector3D(0, 0, 0));
        }
        QVERIFY(qFuzzyCompare(normals[6].length(), 1.0f));
        QVERIFY(qFuzzyCompare(normals[6].x(), 1.0f));
    }

    // The triangle number is split into digits of base 256 with red as the lowest. 65536 + 513 is
    // 1 * 65536 + 2 * 256 + 1, so red is 1, green is 2 and blue is 1, each divided by 255.
    void pickColours_data()
    {
        QTest::addColumn<int>("triangle");
        QTest::addColumn<QVector4D>("colour");
        QTest::newRow("0") << 0 << QVector4D(0, 0, 0, 1);
        QTest::newRow("255") << 255 << QVector4D(1, 0, 0, 1);
        QTest::newRow("256") << 256 << QVector4D(0, 1.0f / 255, 0, 1);
        QTest::newRow("257") << 257 << QVector4D(1.0f / 255, 1.0f / 255, 0, 1);
        QTest::newRow("65536 + 513") << 65536 + 513 << QVector4D(1.0f / 255, 2.0f / 255, 1.0f / 255, 1);
    }
    void pickColours()
    {
        QFETCH(int, triangle);
        QFETCH(QVector4D, colour);
        // Every triangle is (4, 4, 7): collapsed triangles are numbered and coloured too.
        QVector<GLuint> indices;
        // The loop includes the end value, so the last triangle carries the number under test.
        for (int t = 0; t <= triangle; ++t)
            indices << 4 << 4 << 7;
        QVector<QVector4D> colours;
        TriangleIndexFunctor<TevkGeneratePickColorFunctor> pass;
        pass.setColorArray(&colours);
        pass.drawElements(GL_TRIANGLES, indices.size(), indices.constData());
        QCOMPARE(colours.size(), 3 * (triangle + 1));
        for (int k = 0; k < 3; ++k)
            QCOMPARE(colours[3 * triangle + k], colour);
        // The colour decodes back to the triangle number, as the picking render reads it.
        const QVector4D c = colours[3 * triangle];
        // Rounding undoes the division by 255. For the last row this gives 1 + 512 + 65536 =
        // 66049, the number that went in.
        QCOMPARE(qRound(c.x() * 255) + (qRound(c.y() * 255) << 8) + (qRound(c.z() * 255) << 16), triangle);
    }

    void facesCountEveryTriangle()
    {
        const QVector<GLuint> indices{0, 1, 2, 4, 4, 7, 2, 1, 3};
        auto faces = QSharedPointer<std::vector<FacetTri>>::create();
        TriangleIndexFunctor<TevkGenFaceArrayFunctor> pass;
        pass.setFaceArray(faces);
        pass.drawElements(GL_TRIANGLES, indices.size(), indices.constData());
        QCOMPARE(faces->size(), std::size_t(3));
        // Face f points to half-edge 3 * f, here 0, 3 and 6. The collapsed middle triangle keeps
        // its face, so face numbers match triangle positions in the index list.
        for (std::size_t f = 0; f < faces->size(); ++f)
            QCOMPARE((*faces)[f].halfEdge, quint32(3 * f));
    }

    void deindexes()
    {
        const QVector<QVector3D> positions{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
        const QVector<GLuint> indices{0, 1, 2, 2, 1, 3};
        TriangleFunctor<CollectVertexesFunctor> pass;
        pass.setVertexArray(positions.size(), positions.constData());
        pass.drawElements(GL_TRIANGLES, indices.size(), indices.constData());
        // Each index entry yields a position of its own, so the two shared corners appear twice
        // and the order is that of the index list.
        QCOMPARE(pass.vertexes(), (QVector<QVector3D>{positions[0], positions[1], positions[2], positions[2],
                                                      positions[1], positions[3]}));
    }

    // Both collectors drop the collapsed triangle (3, 3, 4). The first one swaps the last two
    // corners, which turns the triangle over, and the second one keeps the order.
    void tessellationCollectors()
    {
        const QVector<GLuint> indices{0, 1, 2, 3, 3, 4, 5, 6, 7};
        std::vector<CollectTriangleIndicesFunctor::Triple> turned, kept;
        TriangleIndexFunctor<CollectTriangleIndicesFunctor> front;
        front.setOutput(&turned);
        front.drawElements(GL_TRIANGLES, indices.size(), indices.constData());
        TriangleIndexFunctor<CollectTriangleIndicesFunctorEdge> side;
        side.setOutput(&kept);
        side.drawElements(GL_TRIANGLES, indices.size(), indices.constData());
        QCOMPARE(turned.size(), std::size_t(2));
        QCOMPARE(kept.size(), std::size_t(2));
        // The extra parentheses keep the macro from splitting its argument at the commas inside
        // the braces.
        QVERIFY((turned[0] == CollectTriangleIndicesFunctor::Triple{0, 2, 1}));
        QVERIFY((turned[1] == CollectTriangleIndicesFunctor::Triple{5, 7, 6}));
        QVERIFY((kept[0] == CollectTriangleIndicesFunctorEdge::Triple{0, 1, 2}));
        QVERIFY((kept[1] == CollectTriangleIndicesFunctorEdge::Triple{5, 6, 7}));
    }

    void topologyOfSmallCases()
    {
        // (0,1,2) and (2,1,3): edge 1->2 (half-edge 2) and 2->1 (half-edge 4) are twins.
        const Topology shared = byFunctor({0, 1, 2, 2, 1, 3});
        QCOMPARE(shared.halfEdges.size(), std::size_t(6));
        for (std::size_t h = 0; h < 6; ++h) {
            const unsigned int expectedTwin = h == 2 ? 4 : h == 4 ? 2 : kNoTwin;
            QCOMPARE(shared.halfEdges[h].twin, expectedTwin);
            // The next half-edge stays inside the triangle and wraps at its end: for h = 5 this is
            // 5 - 2 + 0 = 3.
            QCOMPARE(shared.halfEdges[h].next, unsigned(h - h % 3 + (h % 3 + 1) % 3));
            QVERIFY(!shared.halfEdges[h].mark);
        }
        QCOMPARE(shared.halfEdges[4].vertex, 1u);
        QVERIFY(shared.overlap.isEmpty());
        // The flag stays true although half-edges 0, 1, 3 and 5 have no twin, so an open border
        // alone does not clear it. The repeated edge in the next case does.
        QVERIFY(shared.closed);

        // (0,1,2) and (0,1,3) both claim 0->1 (half-edges 1 and 4).
        const Topology repeated = byFunctor({0, 1, 2, 0, 1, 3});
        QCOMPARE(repeated.overlap.size(), 1);
        // The key is the half-edge that claimed the edge first and the value is the later one.
        QCOMPARE(repeated.overlap.value(1), 4u);
        QCOMPARE(repeated.halfEdges[4].twin, kNoTwin);
        QVERIFY(!repeated.closed);

        // A collapsed triangle adds nothing, and the numbering goes on after it.
        TriangleIndexFunctor<TevkTopologyFunctor> topology;
        std::vector<HalfEdge> halfEdges;
        topology.setHalfEdgeArray(&halfEdges);
        const QVector<GLuint> withCollapsed{4, 4, 7, 0, 1, 2};
        topology.drawElements(GL_TRIANGLES, withCollapsed.size(), withCollapsed.constData());
        // The count is 3 and not 6, so (0, 1, 2) is numbered from 0 here as if the collapsed
        // triangle had not been in the list. TevkHalfEdgeBuilder::findOverlaps numbers
        // differently.
        QCOMPARE(topology.getHalfEdgeCount(), 3u);
        QCOMPARE(halfEdges.size(), std::size_t(3));
        QCOMPARE(halfEdges[0].next, 1u);
    }

    void builderEqualsFunctor()
    {
        // Random triangles over a few vertices: edges shared, repeated, flipped and collapsed.
        QRandomGenerator random(7);
        for (int round = 0; round < 40; ++round) {
            // With 4 to 33 vertices and up to 400 triangles, the larger rounds have more
            // half-edges than there are different directed edges, so repeats are certain there.
            const unsigned int vertexCount = 4 + random.bounded(30);
            QVector<unsigned int> indices;
            const int triangles = 1 + random.bounded(400);
            for (int i = 0; i < 3 * triangles; ++i)
                indices.append(random.bounded(vertexCount));
            const Topology a = byFunctor(indices);
            // The result must not depend on where the builder keeps its grouping, so both kinds of
            // memory are compared with the functor.
            for (const bool scratch : {false, true}) {
                const Topology b = byBuilder(indices, vertexCount, scratch);
                QVERIFY(sameHalfEdges(a.halfEdges, b.halfEdges));
                QCOMPARE(b.overlap, a.overlap);
                QCOMPARE(b.closed, a.closed);
            }
        }
        // And on a closed fan around a vertex of high degree (a cone with 60000 sides).
        QVector<unsigned int> cone;
        const unsigned int sides = 60000;
        for (unsigned int i = 0; i < sides; ++i) {
            const unsigned int next = (i + 1) % sides;
            cone << sides << 2 + i << 2 + next;     // apex
            cone << sides + 1 << 2 + next << 2 + i; // base centre
        }
        QElapsedTimer timer;
        timer.start();
        const Topology b = byBuilder(cone, sides + 2);
        // The clock is read before the functor runs, so the limit applies to the builder alone.
        QVERIFY2(timer.elapsed() < 5000, "a vertex of high degree must not make the build quadratic");
        const Topology a = byFunctor(cone);
        QVERIFY(sameHalfEdges(a.halfEdges, b.halfEdges));
        QVERIFY(a.closed && b.closed);
        // The closed flag does not rule out half-edges without a twin, so each one is checked as
        // well.
        for (const HalfEdge& h : b.halfEdges)
            QVERIFY(h.twin != kNoTwin);
    }

    void overlapsAloneMatchTheBuild()
    {
        // Without collapsed triangles both number half-edges by index entry: the maps agree.
        QRandomGenerator random(11);
        for (int round = 0; round < 40; ++round) {
            const unsigned int vertexCount = 4 + random.bounded(30);
            QVector<unsigned int> indices;
            const int triangles = 1 + random.bounded(400);
            // Collapsed triangles are rejected and drawn again until the wanted number is reached.
            // The full build skips them in its numbering while findOverlaps counts them, so a
            // single one would shift the keys of one map against the other.
            while (indices.size() < 3 * triangles) {
                const unsigned int a = random.bounded(vertexCount), b = random.bounded(vertexCount),
                                   c = random.bounded(vertexCount);
                if (a != b && b != c && a != c)
                    indices << a << b << c;
            }
            // The scratch comes in holding leftovers of another mesh, as a repair hands it over.
            std::vector<HalfEdge> scratch(std::size_t(random.bounded(2000)), HalfEdge{99, 5, 7, true});
            QMultiMap<unsigned int, unsigned int> overlap;
            overlap.insert(123, 456); // stale: must go
            QCOMPARE(
                TevkHalfEdgeBuilder::findOverlaps(indices.constData(), indices.size(), vertexCount, overlap, scratch),
                TevkHalfEdgeBuilder::Status::Done);
            QCOMPARE(overlap, byBuilder(indices, vertexCount).overlap);
        }
        // A collapsed triangle claims no edge but keeps its place in the numbering: 0->1 is
        // claimed by entries 4 and 7.
        const QVector<unsigned int> withCollapsed{4, 4, 7, 0, 1, 2, 0, 1, 3};
        std::vector<HalfEdge> scratch;
        QMultiMap<unsigned int, unsigned int> overlap;
        QCOMPARE(
            TevkHalfEdgeBuilder::findOverlaps(withCollapsed.constData(), withCollapsed.size(), 8, overlap, scratch),
            TevkHalfEdgeBuilder::Status::Done);
        QCOMPARE(overlap.size(), 1);
        // The collapsed triangle takes entries 0 to 2, so the two claims on 0->1 end at entries 4
        // and 7. The full build would call them 1 and 4.
        QCOMPARE(overlap.value(4), 7u);
        // Index 7 occurs just in the collapsed triangle, so with seven vertices this shows that
        // the range check covers collapsed triangles too.
        QCOMPARE(
            TevkHalfEdgeBuilder::findOverlaps(withCollapsed.constData(), withCollapsed.size(), 7, overlap, scratch),
            TevkHalfEdgeBuilder::Status::BadIndex);
    }

    void builderRefusesBadIndicesAndCancels()
    {
        std::vector<HalfEdge> halfEdges;
        bool closed = true;
        const QVector<unsigned int> indices{0, 1, 5};
        // Index 5 is out of range for three vertices. The overlap map may be left out by passing
        // null.
        QCOMPARE(TevkHalfEdgeBuilder::build(indices.constData(), indices.size(), 3, halfEdges, nullptr, closed),
                 TevkHalfEdgeBuilder::Status::BadIndex);
        const QVector<unsigned int> fine{0, 1, 2};
        // The callback asks to cancel from its first call, so the builder has to consult it even
        // for a single triangle.
        QCOMPARE(TevkHalfEdgeBuilder::build(fine.constData(), fine.size(), 3, halfEdges, nullptr, closed, {},
                                            [] { return true; }),
                 TevkHalfEdgeBuilder::Status::Canceled);
    }
};

// The class with Q_OBJECT is declared in a source file, so the moc output has to be included after
// it for its meta-object code to be built.
TEVK_TEST_MAIN(TestFunctors)
#include "tst_functors.moc"
