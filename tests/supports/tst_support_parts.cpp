// Support part nodes, the factory and the part meshes: node transforms, record links, the
// template meshes of the resource bundle, the head frustum, welding, pick colours and the STL
// template loader.
#include "TevkDirector.h"
#include "TevkGeneralSupportFactory1.h"
#include "TevkSupportBase.h"
#include "TevkSupportBody.h"
#include "TevkSupportBodyBuilder.h"
#include "TevkSupportData.h"
#include "TevkSupportFoot.h"
#include "TevkSupportFootBuilder.h"
#include "TevkSupportHead.h"
#include "TevkSupportHeadBuilder.h"
#include "TevkSupportJoint.h"
#include "TevkSupportTemplates.h"
#include "TevkSupportTreeData.h"
#include "TevkTestEnv.h"
#include "TevkTouchSupportInstance.h"

#include <QMatrix4x4>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>
#include <cmath>

namespace {

// Compares by absolute distance. A relative comparison of floats becomes useless near zero, where
// many of the expected coordinates lie.
bool fuzzy(const QVector3D& a, const QVector3D& b, float eps = 1e-4f)
{
    return (a - b).length() <= eps;
}

// True when each half-edge has a twin that points back to it, which means the surface has no open
// border. The range check comes first because an unpaired edge may hold an index past the end of
// the array. A mesh without half-edges returns false, so that it cannot pass with nothing checked.
bool allTwinned(const TevkSupportData& mesh)
{
    const std::vector<HalfEdge>* edges = mesh.getHalfEdges();
    if (!edges || edges->empty())
        return false;
    for (std::size_t i = 0; i < edges->size(); ++i) {
        const quint32 twin = (*edges)[i].twin;
        if (twin >= edges->size() || (*edges)[twin].twin != i)
            return false;
    }
    return true;
}

// Counts the nodes a visitor reaches below (and at) a node.
class Counter : public TevkNodeVistor
{
public:
    int nodes = 0;
    void apply(TevkNode& node) override
    {
        ++nodes;
        // Descends to the children. Without this call the count would stop at the first node.
        traverse(node);
    }
};

// Builds one 50-byte triangle record of a binary STL file: 12 bytes of normal left at zero, three
// corners of 12 bytes each, and two attribute bytes. The corners start at offsets 12, 24 and 36,
// which leaves bytes 48 and 49 zero.
QByteArray stlRecord(const QVector3D& a, const QVector3D& b, const QVector3D& c)
{
    QByteArray record(50, '\0');
    auto put = [&record](int offset, float value) {
        // STL numbers are little-endian, so the bytes are written in that order whatever the host
        // uses.
        qToLittleEndian<float>(value, reinterpret_cast<uchar*>(record.data() + offset));
    };
    int offset = 12;
    for (const QVector3D& p : {a, b, c}) {
        put(offset, p.x());
        put(offset + 4, p.y());
        put(offset + 8, p.z());
        offset += 12;
    }
    return record;
}

// The announced count and the number of records are separate arguments, so a test can make them
// disagree. The size is 80 bytes of header, 4 of count and 50 per record: stl(2, 2) gives 184
// bytes.
QByteArray stl(quint32 announced, int records, int extraBytes = 0)
{
    QByteArray bytes(80, 'h');
    QByteArray count(4, '\0');
    qToLittleEndian<quint32>(announced, reinterpret_cast<uchar*>(count.data()));
    bytes += count;
    for (int i = 0; i < records; ++i)
        bytes += stlRecord(QVector3D(i, 0, 0), QVector3D(i + 1, 0, 0), QVector3D(i, 1, 0));
    bytes += QByteArray(extraBytes, '\0');
    return bytes;
}

// Lives at file level because a Qt message handler is a plain function pointer and cannot carry
// state of its own.
QStringList s_messages;

// Trimmed because stlLoader looks for whole entries, and surrounding blanks would break the match.
void capture(QtMsgType, const QMessageLogContext&, const QString& text)
{
    s_messages << text.trimmed();
}

} // namespace

class TestSupportParts : public QObject
{
    Q_OBJECT
private slots:
    void nodeTransforms();
    void footSetDataTakesTheNodePosition();
    void baseSitsOnItsPoints_data();
    void baseSitsOnItsPoints();
    void hiddenNodeHidesItsMesh();
    void showStateFromBool();
    void recordAndNodeLinks();
    void factoryNodes();
    void templates_data();
    void templates();
    void templatesAreShared();
    void unknownShapesBuildPlus();
    void headFrustum();
    void zeroRadiusHead();
    void weldTolerance_data();
    void weldTolerance();
    void pickColours();
    void degenerateTriangleGetsNoHalfEdges();
    void stlLoader_data();
    void stlLoader();
};

void TestSupportParts::nodeTransforms()
{
    TevkGeneralSupportFactory1 factory;
    auto touch = factory.createSupportTouchPointInstance(QVector3D(1, 2, 3), 0.3f);
    // The radius goes into the node's scale, the same on all three axes, and the mesh below keeps
    // its own size. That is why setRadius changes the scale as well.
    QCOMPARE(touch->getScale(), QVector3D(0.3f, 0.3f, 0.3f));
    QCOMPARE(touch->getCenter(), QVector3D(1, 2, 3));
    touch->setRadius(0.5f);
    QCOMPARE(touch->getScale(), QVector3D(0.5f, 0.5f, 0.5f));
    QCOMPARE(touch->getRadius(), 0.5f);

    auto body =
        factory.createSupportBodyInstance(TevkSupportParam::Plus, QVector3D(0, 0, 10), QVector3D(0, 0, 2), 1.0f);
    // The scale is twice the radius across and the distance between the end points along Z: 2 * 1
    // and 10 - 2 = 8. The node sits at the midpoint, z = 6, which fits a template one unit wide
    // and centred on its origin.
    QCOMPARE(body->getScale(), QVector3D(2, 2, 8));
    QCOMPARE(body->getPosition(), QVector3D(0, 0, 6));
    QVERIFY(qFuzzyCompare(body->getAttitude(), QQuaternion()));
    QCOMPARE(body->radius(), 1.0f);

    // Upside down: +Z must point from the end to the start, a half turn.
    auto flipped =
        factory.createSupportBodyInstance(TevkSupportParam::Plus, QVector3D(0, 0, 2), QVector3D(0, 0, 10), 1.0f);
    // Only the turned Z axis is checked, because a half turn can be made about more than one axis
    // and the quaternion itself is not unique.
    QVERIFY(fuzzy(flipped->getAttitude().rotatedVector(QVector3D(0, 0, 1)), QVector3D(0, 0, -1)));

    auto foot = factory.createSupportFootInstance(TevkSupportParam::Plus, QVector3D(5, 5, 1), QVector3D(5, 5, 0), 1.0f);
    QCOMPARE(foot->getScale(), QVector3D(2, 2, 1));
    QCOMPARE(foot->getPosition(), QVector3D(5, 5, 0.5f));

    auto head = factory.createSupportHeadInstance(QVector3D(0, 0, 4), QVector3D(2, 0, 2), 0.15f, 1.0f);
    // The midpoint of (0, 0, 4) and (2, 0, 2). The direction from end to start is (-2, 0, 2),
    // which normalizes to the expected axis.
    QVERIFY(fuzzy(head->getPosition(), QVector3D(1, 0, 3)));
    QVERIFY(fuzzy(head->getAttitude().rotatedVector(QVector3D(0, 0, 1)), QVector3D(-1, 0, 1).normalized()));
    // The scale stays 1 because a head's radii and length are built into its own mesh; scaling the
    // node would apply them twice.
    QCOMPARE(head->getScale(), QVector3D(1, 1, 1));

    auto brace = factory.createSupportConnectionInstance(TevkSupportParam::Plus, QVector3D(0, 0, 5), QVector3D(3, 0, 5),
                                                         1.0f, 0.2f);
    // The radius reported is the fourth argument, 1.0, not the 0.2 after it.
    QCOMPARE(brace->radius(), 1.0f);
}

void TestSupportParts::footSetDataTakesTheNodePosition()
{
    TevkSupportFoot foot(TevkSupportParam::Plus, QVector3D(5, 5, 1), QVector3D(5, 5, 0), 1.0f);
    // Moves the node without touching the stored end points, so the checks below can tell which of
    // the two setData goes by.
    foot.setPosition(QVector3D(7, 8, 0.5f));
    TevkSupportFootBuilder builder;
    foot.setData(TevkDirector(&builder).StartMakeSupport(TevkSupportParam::Octagon));
    // setData works the end points out again from the node: the position (7, 8, 0.5) plus and
    // minus half the height of 1 gives z = 1 and z = 0. The constructor's x and y of 5 are gone.
    QCOMPARE(foot.startPoint(), QVector3D(7, 8, 1));
    QCOMPARE(foot.endPoint(), QVector3D(7, 8, 0));
    QCOMPARE(foot.getNumChildren(), 1u);
    QCOMPARE(foot.getChild(0), foot.getData().staticCast<TevkNode>());
}

void TestSupportParts::baseSitsOnItsPoints_data()
{
    QTest::addColumn<QVector<QVector3D>>("points");
    QTest::addColumn<QVector3D>("position");
    // The centre of the bounding box, not the average: x runs from -10 to 20, giving 5, where the
    // mean would be about 3.3. Z is 0.5 although the points lie at 0.
    QTest::newRow("span") << QVector<QVector3D>{{-10, 0, 0}, {20, 6, 0}, {0, 3, 0}} << QVector3D(5, 3, 0.5f);
    // Without points the base goes to the origin in x and y; it does not fall back to the position
    // argument.
    QTest::newRow("no points") << QVector<QVector3D>{} << QVector3D(0, 0, 0.5f);
}

void TestSupportParts::baseSitsOnItsPoints()
{
    QFETCH(QVector<QVector3D>, points);
    QFETCH(QVector3D, position);
    TevkGeneralSupportFactory1 factory;
    // The position argument is far from both expected results, so a base that used it would fail
    // in either row.
    auto base = factory.createSupportBaseInstance(points, QVector3D(99, 99, 99), TevkSupportParam::Linear, 1.0f, 1.0f);
    QCOMPARE(base->getPosition(), position);
    QCOMPARE(base->getCenter().x(), position.x());
    QCOMPARE(base->getCenter().y(), position.y());
}

void TestSupportParts::hiddenNodeHidesItsMesh()
{
    TevkGeneralSupportFactory1 factory;
    auto body = factory.createSupportBodyInstance(TevkSupportParam::Plus, QVector3D(0, 0, 3), QVector3D(0, 0, 1), 1.0f);
    Counter shown;
    body->accept(shown);
    // Two nodes: the body and the mesh that is its child.
    QCOMPARE(shown.nodes, 2);
    body->setShowState(TevkSupportInstance::Hidden);
    // A fresh counter, because the count adds up over visits.
    Counter hidden;
    body->accept(hidden);
    QCOMPARE(hidden.nodes, 1); // the node itself, not its mesh
}

void TestSupportParts::showStateFromBool()
{
    TevkTouchSupportInstance touch(QVector3D(), 1.0f);
    // The bool overload is not a plain on/off switch: true sets Shown, while false leaves the
    // state as it is. Hiding a node takes the enum value Hidden, as the next steps show.
    touch.setShowState(false);
    QCOMPARE(touch.showState(), TevkSupportInstance::Shown);
    touch.setShowState(TevkSupportInstance::Hidden);
    touch.setShowState(false);
    QCOMPARE(touch.showState(), TevkSupportInstance::Hidden);
    touch.setShowState(true);
    QCOMPARE(touch.showState(), TevkSupportInstance::Shown);
}

void TestSupportParts::recordAndNodeLinks()
{
    QWeakPointer<TevkSupportTreeData> upperWatch;
    auto lower = QSharedPointer<TevkSupportTreeData>::create();
    {
        auto upper = QSharedPointer<TevkSupportTreeData>::create();
        upper->next = lower;
        // The two links differ in strength: previous holds a strong reference upwards, while next
        // is weak. If both were strong, the two records would keep each other alive for good.
        lower->previous.append(upper);
        upperWatch = upper;
    }
    // The lower record keeps the one above alive.
    QVERIFY(upperWatch.toStrongRef());
    QCOMPARE(upperWatch.toStrongRef()->getNext(), lower);
    // Taken before lower is reset, because lower holds the only other strong reference to this
    // record.
    auto upper = upperWatch.toStrongRef();
    lower.reset();
    // The weak link reads as null once the lower record is gone, so code that walks down has to
    // check for null.
    QVERIFY(upper->getNext().isNull());

    // Node to record strong, record to node weak.
    QWeakPointer<TevkSupportTreeData> recordWatch;
    {
        auto node = QSharedPointer<TevkSupportJoint>::create(QVector3D(), 1.0f);
        auto record = QSharedPointer<TevkSupportTreeData>::create();
        node->setTreeRelation(record);
        record->supportInstance = node.staticCast<TevkSupportInstance>();
        recordWatch = record;
        // Drops the local reference, so only the node can still be holding the record.
        record.reset();
        QVERIFY(recordWatch.toStrongRef());
        QCOMPARE(recordWatch.toStrongRef()->getSupportInstance(), node.staticCast<TevkSupportInstance>());
    }
    // Node and record both went away at the end of the block. A strong link from the record back
    // to the node would have formed a cycle, and the record would still be there.
    QVERIFY(recordWatch.toStrongRef().isNull());
}

void TestSupportParts::factoryNodes()
{
    TevkGeneralSupportFactory1 factory;
    // Calls go through the base class pointer, so this also checks that the general interface
    // offers all seven create methods.
    TevkSupportFactory* f = &factory;
    QVector<QSharedPointer<TevkSupportInstance>> nodes{
        f->createSupportTouchPointInstance(QVector3D(), 0.3f),
        f->createSupportJointInstance(QVector3D(), 1.0f),
        f->createSupportHeadInstance(QVector3D(0, 0, 2), QVector3D(), 0.15f, 1.0f),
        f->createSupportBodyInstance(TevkSupportParam::Plus, QVector3D(0, 0, 2), QVector3D(), 1.0f),
        f->createSupportFootInstance(TevkSupportParam::Octagon, QVector3D(0, 0, 1), QVector3D(), 1.0f),
        f->createSupportBaseInstance({{0, 0, 0}}, QVector3D(), TevkSupportParam::Linear, 1.0f, 1.0f),
        f->createSupportConnectionInstance(TevkSupportParam::Plus, QVector3D(), QVector3D(1, 0, 0), 1.0f, 1.0f)};
    for (const auto& node : nodes) {
        // A new node comes unlinked: no parent, no tree record and index -1. Whoever asks the
        // factory for it has to do the linking.
        QCOMPARE(node->getNumParents(), 0u);
        QVERIFY(node->treeRelation().isNull());
        QVERIFY(!node->instance());
        QCOMPARE(node->index(), -1);
        QCOMPARE(node->showState(), TevkSupportInstance::Shown);
        QCOMPARE(node->getNumChildren(), 1u);
        // The cast fails if the only child is some other kind of node, which the child count alone
        // would not reveal.
        auto mesh = node->getChild(0).dynamicCast<TevkSupportData>();
        QVERIFY(mesh);
        QVERIFY(mesh->hasMesh());
    }
}

void TestSupportParts::templates_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<int>("triangles");
    QTest::addColumn<int>("vertices");
    QTest::addColumn<QVector3D>("size");
    // The counts fit closed surfaces without holes, where triangles = 2 * vertices - 4: 2 * 24 - 4
    // = 44 here, 2 * 16 - 4 = 28 for the octagons and 2 * 54 - 4 = 104 for the ball.
    QTest::newRow("body plus") << int(TevkSupportTemplates::BodyPlus) << 44 << 24 << QVector3D(1, 1, 1);
    QTest::newRow("body octagon") << int(TevkSupportTemplates::BodyOctagon) << 28 << 16 << QVector3D(1, 1, 1);
    // The foot templates are wider than the body ones, 3 or 2 units against 1, so the same node
    // scale gives a foot that spreads beyond its body.
    QTest::newRow("foot plus") << int(TevkSupportTemplates::FootPlus) << 44 << 24 << QVector3D(3, 3, 1);
    QTest::newRow("foot octagon") << int(TevkSupportTemplates::FootOctagon) << 28 << 16 << QVector3D(2, 2, 1);
    // The null size marks the ball: templates() then checks the distance of each vertex from the
    // centre instead of the box.
    QTest::newRow("joint") << int(TevkSupportTemplates::JointBall) << 104 << 54 << QVector3D();
}

void TestSupportParts::templates()
{
    QFETCH(int, which);
    QFETCH(int, triangles);
    QFETCH(int, vertices);
    QFETCH(QVector3D, size);
    auto mesh = TevkSupportTemplates::get(TevkSupportTemplates::Template(which));
    QVERIFY(mesh && mesh->hasMesh());
    QCOMPARE(mesh->getIndexArray()->size(), 3 * triangles);
    QCOMPARE(mesh->getVertexArray()->size(), vertices);
    // Normals and colours are stored per triangle corner, not per vertex: the plus body has 24
    // vertices but 3 * 44 = 132 entries in each. They go with positions in the index array, not
    // with the vertex numbers stored there.
    QCOMPARE(mesh->getNormalArray()->size(), 3 * triangles);
    QCOMPARE(mesh->getColorArray()->size(), 3 * triangles);
    QCOMPARE(int(mesh->getHalfEdges()->size()), 3 * triangles);
    QVERIFY(allTwinned(*mesh));
    const TevkBoundingBoxf box = mesh->computeBoundingBox(QMatrix4x4());
    // The templates must be centred on the origin, since nodes are placed at the midpoint of a
    // part and scaled about that point.
    QVERIFY(fuzzy(box.center(), QVector3D(), 1e-3f));
    if (size.isNull()) {
        // The ball: every vertex 1.05 to 1.10 from its centre.
        for (const QVector3D& v : *mesh->getVertexArray())
            QVERIFY2(v.length() > 1.04f && v.length() < 1.11f, qPrintable(QString::number(v.length())));
    } else {
        QVERIFY(fuzzy(box.maximum() - box.minimum(), size, 1e-3f));
    }
    // Outward: every face normal points away from the centre of a convex or star-shaped part.
    if (which == TevkSupportTemplates::BodyOctagon || which == TevkSupportTemplates::JointBall) {
        const QVector<QVector3D>& v = *mesh->getVertexArray();
        const QVector<unsigned int>& idx = *mesh->getIndexArray();
        for (int t = 0; t < idx.size(); t += 3) {
            // Because the mesh is centred on the origin, the centroid doubles as the outward
            // direction. Reversed winding would make the dot product negative. Index t steps by
            // three, so it picks the normal of the triangle's first corner.
            const QVector3D centroid = (v[int(idx[t])] + v[int(idx[t + 1])] + v[int(idx[t + 2])]) / 3.0f;
            QVERIFY(QVector3D::dotProduct((*mesh->getNormalArray())[t], centroid) > 0.0f);
        }
    }
}

void TestSupportParts::templatesAreShared()
{
    TevkGeneralSupportFactory1 factory;
    auto a = factory.createSupportBodyInstance(TevkSupportParam::Plus, QVector3D(0, 0, 2), QVector3D(), 1.0f);
    auto b = factory.createSupportBodyInstance(TevkSupportParam::Plus, QVector3D(5, 0, 9), QVector3D(5, 0, 1), 0.4f);
    auto c = factory.createSupportBodyInstance(TevkSupportParam::Octagon, QVector3D(0, 0, 2), QVector3D(), 1.0f);
    // The bodies differ in length, radius and place but hold the same mesh object, since all of
    // that lives in the node. A change made to the mesh itself would therefore show in both
    // bodies.
    QCOMPARE(a->getChild(0), b->getChild(0));
    QVERIFY(a->getChild(0) != c->getChild(0));
    auto touch = factory.createSupportTouchPointInstance(QVector3D(), 0.3f);
    auto joint = factory.createSupportJointInstance(QVector3D(), 1.0f);
    // Touch points share a mesh among themselves, but it is not the one joints use.
    QVERIFY(touch->getChild(0) != joint->getChild(0));
    auto otherTouch = factory.createSupportTouchPointInstance(QVector3D(1, 1, 1), 0.5f);
    QCOMPARE(touch->getChild(0), otherTouch->getChild(0));
    // Every head has its own mesh.
    auto h1 = factory.createSupportHeadInstance(QVector3D(0, 0, 2), QVector3D(), 0.15f, 1.0f);
    auto h2 = factory.createSupportHeadInstance(QVector3D(0, 0, 2), QVector3D(), 0.15f, 1.0f);
    // Even equal arguments give separate meshes, because each frustum is built to its own radii
    // and length.
    QVERIFY(h1->getData() != h2->getData());
}

void TestSupportParts::unknownShapesBuildPlus()
{
    TevkSupportBodyBuilder body;
    // The expected warning has to be announced before the call that prints it; if it never comes,
    // the test fails.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("unknown shape"));
    auto mesh = TevkDirector(&body).StartMakeSupport(TevkSupportParam::SupportShape(7));
    // The fallback is the shared template object itself, not a copy.
    QCOMPARE(mesh, TevkSupportTemplates::get(TevkSupportTemplates::BodyPlus));

    TevkSupportFootBuilder foot;
    // Shape 0 is the body's plus prism, by design (the base rebuild asks for it).
    auto shapeless = TevkDirector(&foot).StartMakeSupport(TevkSupportParam::SupportShape(0));
    // The foot's own plus template also has 44 triangles, so the count alone proves nothing; the 1
    // x 1 x 1 box below tells the two apart.
    QCOMPARE(shapeless->getIndexArray()->size(), 3 * 44);
    const TevkBoundingBoxf prism = shapeless->computeBoundingBox(QMatrix4x4());
    QVERIFY(fuzzy(prism.maximum() - prism.minimum(), QVector3D(1, 1, 1), 1e-3f));
    // Each ignoreMessage covers a single message, so the second warning has to be announced again.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("unknown shape"));
    auto other = TevkDirector(&foot).StartMakeSupport(TevkSupportParam::SupportShape(5));
    QVERIFY(other && other->hasMesh());
    const TevkBoundingBoxf box = other->computeBoundingBox(QMatrix4x4());
    // An unknown shape other than 0 falls back to the foot's plus, 3 units wide, not to the body
    // prism that shape 0 gives.
    QVERIFY(fuzzy(box.maximum() - box.minimum(), QVector3D(3, 3, 1), 1e-3f));
}

void TestSupportParts::headFrustum()
{
    TevkSupportHeadBuilder builder;
    // The centres are 2 apart, so the mesh runs from z = -1 to 1. Their common offset of 3 in x
    // and y must not appear in it, since placing the head is left to the node.
    builder.setUpCenter(QVector3D(3, 3, 5));
    builder.setDownCenter(QVector3D(3, 3, 3));
    builder.setUpRadius(0.3f);
    builder.setDownRadius(1.0f);
    auto given = QSharedPointer<TevkSupportData>::create();
    builder.setSupportData(given);
    auto mesh = TevkDirector(&builder).StartMakeSupport(TevkSupportParam::Octagon);
    // The builder fills the mesh it was given and returns that same object.
    QCOMPARE(mesh, given);
    // The frustum has ten sides even though Octagon is requested: two rings of ten plus two cap
    // centres make 22 vertices, and 20 side plus 20 cap triangles make 120 indices.
    QCOMPARE(mesh->getVertexArray()->size(), 22);
    QCOMPARE(mesh->getIndexArray()->size(), 120);
    QVERIFY(allTwinned(*mesh));
    const TevkBoundingBoxf box = mesh->computeBoundingBox(QMatrix4x4());
    // Y stops at 0.951, the sine of 72 degrees: with corners every 36 degrees from the X axis,
    // none falls on the Y axis.
    QVERIFY(fuzzy(box.minimum(), QVector3D(-1, -0.951f, -1), 1e-3f));
    QVERIFY(fuzzy(box.maximum(), QVector3D(1, 0.951f, 1), 1e-3f));
    const QVector<QVector3D>& v = *mesh->getVertexArray();
    const QVector<unsigned int>& idx = *mesh->getIndexArray();
    for (int t = 0; t < idx.size(); t += 3) {
        const QVector3D centroid = (v[int(idx[t])] + v[int(idx[t + 1])] + v[int(idx[t + 2])]) / 3.0f;
        QVERIFY(QVector3D::dotProduct((*mesh->getNormalArray())[t], centroid) > 0.0f);
    }
    // The top cap has the up radius.
    for (const QVector3D& p : v)
        if (p.z() > 0.99f)
            QVERIFY(QVector2D(p.x(), p.y()).length() <= 0.3001f);
}

void TestSupportParts::zeroRadiusHead()
{
    TevkSupportHead head(QVector3D(0, 0, 2), QVector3D(), 0.0f, 1.0f);
    // A plain pointer is enough here because the head keeps its mesh alive to the end of the test.
    TevkSupportData* mesh = head.getData().data();
    // The collapsed triangles stay in the index array, so the count is the same as for a head with
    // a real tip.
    QCOMPARE(mesh->getIndexArray()->size(), 120);
    QCOMPARE(mesh->getColorArray()->size(), 120);
    // The ten cap triangles of the point-sized tip and one side triangle of each segment have
    // two equal corners: they keep normal and colour but get no half-edges.
    QCOMPARE(int(mesh->getHalfEdges()->size()), 3 * 20);
}

void TestSupportParts::weldTolerance_data()
{
    QTest::addColumn<float>("apart");
    QTest::addColumn<int>("vertices");
    // The value is the offset on each axis, so the two points are about 1.7 times that far apart.
    // Six corners go in; the repeated (0, 1, 0) welds in both rows, leaving 5, and the near pair
    // brings it to 4 when it welds too.
    QTest::newRow("1e-5 apart weld") << 1e-5f << 4;
    QTest::newRow("2e-5 apart stay") << 2e-5f << 5;
}

void TestSupportParts::weldTolerance()
{
    QFETCH(float, apart);
    QFETCH(int, vertices);
    TevkSupportData mesh;
    auto v = QSharedPointer<QVector<QVector3D>>::create(
        QVector<QVector3D>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {apart, apart, apart}, {0, 1, 0}, {-1, 0, 0}});
    auto i = QSharedPointer<QVector<unsigned int>>::create(QVector<unsigned int>{0, 1, 2, 3, 4, 5});
    mesh.setVertexArray(v);
    mesh.setIndiceArray(i);
    // Works in place and needs both arrays set beforehand. The corners span y from 0 to 1, so
    // centring has to shift them by half a unit.
    TevkSupportData::finishMesh(&mesh);
    QCOMPARE(mesh.getVertexArray()->size(), vertices);
    // Centred on its box.
    QVERIFY(fuzzy(mesh.computeBoundingBox(QMatrix4x4()).center(), QVector3D(), 1e-4f));
}

void TestSupportParts::pickColours()
{
    QVector<QVector3D> soup;
    QVector<unsigned int> indices;
    // 300 triangles are enough to pass 256, where the number no longer fits in one colour channel.
    for (int t = 0; t < 300; ++t) {
        for (const QVector3D& p : {QVector3D(t, 0, 0), QVector3D(t + 1, 0, 0), QVector3D(t, 1, 0)}) {
            // The index is taken before the point is appended, so it equals the place the point is
            // about to get.
            indices.append(unsigned(soup.size()));
            soup.append(p);
        }
    }
    TevkSupportData mesh;
    mesh.setVertexArray(QSharedPointer<QVector<QVector3D>>::create(soup));
    mesh.setIndiceArray(QSharedPointer<QVector<unsigned int>>::create(indices));
    TevkSupportData::finishMesh(&mesh);
    const QVector<QVector4D>& colours = *mesh.getColorArray();
    // Neighbouring triangles share a corner position, yet the colours stay at 3 * 300, because
    // they belong to corners and not to welded vertices.
    QCOMPARE(colours.size(), 900);
    QCOMPARE(colours[0], QVector4D(0, 0, 0, 1));
    // A triangle's number is written in base 256, red first, with each digit divided by 255.
    // Triangle 256 has red 0 and green 1; triangle 257 has 1 in both.
    QCOMPARE(colours[3 * 256], QVector4D(0, 1.0f / 255.0f, 0, 1));
    // The last corner of the same triangle: all corners must carry one colour for a pixel to name
    // its triangle.
    QCOMPARE(colours[3 * 256 + 2], QVector4D(0, 1.0f / 255.0f, 0, 1));
    QCOMPARE(colours[3 * 257], QVector4D(1.0f / 255.0f, 1.0f / 255.0f, 0, 1));
}

void TestSupportParts::degenerateTriangleGetsNoHalfEdges()
{
    TevkSupportData mesh;
    mesh.setVertexArray(QSharedPointer<QVector<QVector3D>>::create(
        QVector<QVector3D>{{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
    mesh.setIndiceArray(QSharedPointer<QVector<unsigned int>>::create(QVector<unsigned int>{0, 1, 2, 3, 4, 5}));
    TevkSupportData::finishMesh(&mesh);
    // The collapsed first triangle keeps its three entries, so the arrays still line up with the
    // index array.
    QCOMPARE(mesh.getNormalArray()->size(), 6);
    QCOMPARE(mesh.getColorArray()->size(), 6);
    // Its normal is the zero vector, not the NaN that dividing by a zero length would give.
    QCOMPARE(mesh.getNormalArray()->at(0), QVector3D());
    QCOMPARE(int(mesh.getHalfEdges()->size()), 3);
    // Entry 0 belongs to the second triangle, and next counts within the half-edge array. Dividing
    // a half-edge number by three therefore does not give the triangle number once a collapsed
    // triangle has been skipped.
    QCOMPARE(mesh.getHalfEdges()->at(0).next, 1u);
}

void TestSupportParts::stlLoader_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("loads");
    QTest::addColumn<int>("triangles");
    QTest::addColumn<QString>("message");
    QTest::newRow("exact") << stl(2, 2) << true << 2 << "read support File is finished";
    // Three records would need 234 bytes, but the file has 184.
    QTest::newRow("shorter than announced") << stl(3, 2) << false << 0 << "support attachment not legal!";
    // Both announced records are complete, but the 30 bytes after them start a third one, and that
    // makes the whole load fail.
    QTest::newRow("extra incomplete record")
        << stl(2, 2, 30) << false << 0 << "ModelLoader: end of file before triangle done reading";
    // The loader reads to the end of the file, so the announced count acts as a minimum: three
    // triangles load although two are announced.
    QTest::newRow("extra complete record") << stl(2, 3) << true << 3 << "read support File is finished";
    QTest::newRow("no header") << QByteArray(60, 'x') << false << 0
                               << "ModelLoader: error reading binary header triangle count";
}

void TestSupportParts::stlLoader()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, loads);
    QFETCH(int, triangles);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString path = dir.filePath("part.stl");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // Closing writes out the buffered bytes before the loader opens the same path.
    file.close();
    TevkSupportData mesh;
    // The list is shared by all rows, so a message from the row before could otherwise satisfy the
    // check.
    s_messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(capture);
    const bool ok = TevkSupportData::initDataFromStl(&mesh, path);
    // Put back before the first check, because a failing check returns from the function at once
    // and would leave the capturing handler installed.
    qInstallMessageHandler(previous);
    // Looks for an entry equal to the whole message, not for part of one. On failure the captured
    // messages are printed.
    QVERIFY2(s_messages.contains(message), qPrintable(s_messages.join(" | ")));
    QCOMPARE(ok, loads);
    // A failed load must leave the mesh without a vertex array, not with the triangles read up to
    // that point.
    if (loads)
        QCOMPARE(mesh.getIndexArray()->size(), 3 * triangles);
    else
        QVERIFY(!mesh.getVertexArray());
}

TEVK_TEST_MAIN(TestSupportParts)
#include "tst_support_parts.moc"
