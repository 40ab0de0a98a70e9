// A click on a model adds one complete support under the clicked point, to the plate or onto the
// model below, as one undo step. The hit test renders off-screen, hence OpenGL; the view is
// stood in for by a context of the test's own, as the 3D view would hand it over.
#include "TevkGroup.h"
#include "TevkModelInstance.h"
#include "TevkSupportManager.h"
#include "TevkSupportParam.h"
#include "TevkSupportTreeData.h"
#include "TevkTestEnv.h"
#include "helper_supports.h"

#include "TevkUndoStack.h"
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QVector2D>
#include <QtMath>
#include <QtTest>

namespace {

using Record = TevkSupportTreeData;

// Puts both meshes into one vertex list without merging or welding anything, so a and b stay two
// separate closed shells. Indices of b move up by the vertex count of a: if a has 8 vertices,
// index 0 of b becomes 8.
TestMesh joined(const TestMesh& a, const TestMesh& b)
{
    TestMesh m = a;
    const unsigned int offset = unsigned(a.first.size());
    m.first += b.first;
    for (unsigned int i : b.second)
        m.second.append(i + offset);
    return m;
}

// The manager as the workspace wires it: its container group and one undo stack of eight steps.
struct Editing
{
    // Members are destroyed in reverse order of declaration, so the stack goes first, while the
    // manager and the container still exist. The manager holds the stack's address, so an Editing
    // must stay where it was built.
    Editing()
    {
        // Set while the stack is still empty. No test here takes more than three steps, so the
        // limit drops none and count() equals the number of supports added.
        stack.setUndoLimit(8);
        supports.setPSupportContainerNode(container);
        supports.setUndoRedoStack(&stack);
    }
    // The records of the instance's supports, in node order.
    QVector<QSharedPointer<Record>> records(TevkModelInstance* instance) const
    {
        QVector<QSharedPointer<Record>> out;
        const spSupportInstanceList list = supports.getSupportsByInstance(instance);
        // Held in a local for the whole loop: before C++23, a temporary handle dereferenced in the
        // range-for header is gone before the first pass.
        for (const auto& node : *list)
            out.append(node->treeRelation());
        return out;
    }
    spTevkGroup container = spTevkGroup::create();
    TevkSupportManager supports;
    TevkUndoStack stack;
};

// Lets one QCOMPARE check number, kind and order of the records together. A mismatch ends the test
// there, so the fixed indices used afterwards are in range.
QVector<int> typesOf(const QVector<QSharedPointer<Record>>& records)
{
    QVector<int> types;
    for (const auto& r : records)
        types.append(r->type);
    return types;
}

// The tolerance is an absolute distance, which also works for coordinates that should be 0, where
// a relative comparison would not.
bool near(const QVector3D& a, const QVector3D& b, float eps = 1e-3f)
{
    return (a - b).length() <= eps;
}

// Degrees below the horizontal of the line from a down to b.
float degreesBelow(const QVector3D& a, const QVector3D& b)
{
    const QVector3D v = b - a;
    // atan2 needs no division, so a line straight down gives 90 even though its horizontal length
    // is 0. A level line gives 0 and a rising one a negative angle.
    return float(qRadiansToDegrees(std::atan2(-v.z(), QVector2D(v.x(), v.y()).length())));
}

// Every record's next is the record after it, which lists it above itself.
void verifyChain(const QVector<QSharedPointer<Record>>& chain)
{
    // The chain must not be empty, since last() is called on it below. A failing check returns
    // only from this helper: the test is marked failed, but its caller carries on.
    for (int i = 0; i + 1 < chain.size(); ++i) {
        QCOMPARE(chain[i]->getNext(), chain[i + 1]);
        QVERIFY(chain[i + 1]->previous.contains(chain[i]));
    }
    QVERIFY(!chain.last()->getNext());
}

} // namespace

// Each test builds a model, passes a click to onAddSupport with the view's context, then reads the
// outcome from the undo stack and the support records. The settings object and the context are
// shared by all tests, so init() puts both back before every test and data row.
class TestGlSupportClick : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void downwardFace_data();
    void downwardFace();
    void headAtLeastThirtyDegreesDown_data();
    void headAtLeastThirtyDegreesDown();
    void footLeansAwayFromTheModel();
    void endsOnTheModelBelow();
    void nothingAdded_data();
    void nothingAdded();
    void bracingToTheNeighbour();
    void contextAfterTheClick_data();
    void contextAfterTheClick();

private:
    QOffscreenSurface m_surface;
    // Declared after the surface, so it is destroyed before the surface it was current on.
    QOpenGLContext m_view; // stands in for the 3D view's context
};

void TestGlSupportClick::initTestCase()
{
    // The surface has to exist before a context can be made current on it. If a check fails here,
    // Qt Test runs none of the test functions.
    m_surface.create();
    QVERIFY(m_view.create());
    QVERIFY(m_view.makeCurrent(&m_surface));
}

void TestGlSupportClick::cleanupTestCase()
{
    m_view.doneCurrent();
}

void TestGlSupportClick::init()
{
    // The settings are one shared object that outlives each test, so changes to tilt, bracing,
    // base style or shape would otherwise reach the next one. With bracing off, a support standing
    // on the plate has exactly five records.
    TevkSupportParam* p = TevkSupportParam::Instance();
    p->setCurrentTouchHeadRate(0.5f, false);
    p->setSupportTouchPointRadius(0.3f, false);
    p->setSupportHeadLength(1.8f, false);
    p->setSupportBodyRadius(1.0f, false);
    p->setFootHeight(1.0f, false);
    p->setTiltAngle(0.0f, false);
    p->setBaseStyle(TevkSupportParam::Linear);
    p->setSupportShape(TevkSupportParam::Plus);
    p->setHasConn(false);
    // A context test that stopped early may have left no context current, while nothingAdded
    // expects to find this one.
    QVERIFY(m_view.makeCurrent(&m_surface));
}

void TestGlSupportClick::downwardFace_data()
{
    QTest::addColumn<int>("baseStyle");
    QTest::addColumn<int>("footShape");
    // The test selects Octagon for both rows: with the Linear base the foot still reports shape 0,
    // with point feet it takes the selected shape.
    QTest::newRow("raft") << int(TevkSupportParam::Linear) << 0;
    QTest::newRow("point feet") << int(TevkSupportParam::Point) << int(TevkSupportParam::Octagon);
}

void TestGlSupportClick::downwardFace()
{
    QFETCH(int, baseStyle);
    QFETCH(int, footShape);
    TevkSupportParam::Instance()->setBaseStyle(TevkSupportParam::BaseStyle(baseStyle));
    TevkSupportParam::Instance()->setSupportShape(TevkSupportParam::Octagon);
    const auto model = pickableInstance(boxMesh({-5, -5, 10}, {5, 5, 20}));
    Editing e;
    // Variables rather than temporaries, because the call may rewrite the normal. Straight down is
    // already steeper than the 30 degree minimum, so here it must come back unchanged.
    QVector3D point(1, 2, 10), normal(0, 0, -1);
    e.supports.onAddSupport(model.data(), point, normal, &m_view);

    QCOMPARE(e.stack.count(), 1);
    const auto r = e.records(model.data());
    QCOMPARE(typesOf(r),
             (QVector<int>{Record::TopTouch, Record::TopHead, Record::TopJoint, Record::Body, Record::Foot}));
    verifyChain(r);
    QCOMPARE(normal, QVector3D(0, 0, -1));
    // The head ends at 10 - 1.8 = 8.2. The body runs from there to the top of the 1 high foot, so
    // its length is 7.2.
    const QVector3D headEnd(1, 2, 10 - 1.8f);
    QVERIFY(near(r[0]->startPoint, point));
    QCOMPARE(r[0]->upRadius, 0.3f);
    QVERIFY(near(r[1]->endPoint, headEnd));
    QCOMPARE(r[1]->length, 1.8f);
    // The tip radius is the touch radius times the head rate: 0.3 * 0.5 = 0.15.
    QCOMPARE(r[1]->upRadius, 0.15f);
    QCOMPARE(r[1]->downRadius, 1.0f);
    QVERIFY(near(r[2]->startPoint, headEnd));
    QVERIFY(near(r[3]->startPoint, headEnd));
    QVERIFY(near(r[3]->endPoint, {1, 2, 1}));
    QVERIFY(near(r[3]->direction, {0, 0, -1}));
    QVERIFY(qAbs(r[3]->length - (headEnd.z() - 1.0f)) < 1e-4f);
    // The foot starts 0.001 above the body's end. The default tolerance of 0.001 could not tell
    // 1.001 from 1, hence the tighter one.
    QVERIFY(near(r[4]->startPoint, {1, 2, 1.001f}, 1e-5f));
    QVERIFY(near(r[4]->endPoint, {1, 2, 0}, 1e-5f));
    QCOMPARE(r[4]->shape, footShape);
    QCOMPARE(r[4]->baseStyle, baseStyle);

    // The support exists only through its step.
    e.stack.undo();
    QVERIFY(e.supports.getSupportsByInstance(model.data())->isEmpty());
    e.stack.redo();
    QCOMPARE(e.supports.getSupportsByInstance(model.data())->size(), 5);
}

void TestGlSupportClick::headAtLeastThirtyDegreesDown_data()
{
    QTest::addColumn<QVector3D>("normal");
    QTest::addColumn<float>("headDegrees");
    const float ten = qDegreesToRadians(10.0f), sixty = qDegreesToRadians(60.0f);
    QTest::newRow("vertical wall") << QVector3D(1, 0, 0) << 30.0f;
    QTest::newRow("10 degrees down") << QVector3D(std::cos(ten), 0, -std::sin(ten)) << 30.0f;
    // This normal points about 27 degrees upward and is 2.24 long, so the head must be turned down
    // to 30 degrees and its length must not scale with the normal.
    QTest::newRow("upward slope, not unit") << QVector3D(2, 0, 1) << 30.0f;
    // Steeper than the minimum, so the head keeps the direction of the normal.
    QTest::newRow("60 degrees down") << QVector3D(std::cos(sixty), 0, -std::sin(sixty)) << 60.0f;
}

void TestGlSupportClick::headAtLeastThirtyDegreesDown()
{
    QFETCH(QVector3D, normal);
    QFETCH(float, headDegrees);
    // The wall at x = 5 reaches down to the plate. A head at 30 degrees ends at about x = 6.56, z
    // = 9.1, beside the block, which leaves the body a free way down to a foot.
    const auto model = pickableInstance(boxMesh({-5, -5, 0}, {5, 5, 20}));
    Editing e;
    QVector3D point(5, 0, 10);
    QVector3D given = normal;
    e.supports.onAddSupport(model.data(), point, given, &m_view);
    QCOMPARE(e.stack.count(), 1);
    const auto r = e.records(model.data());
    QCOMPARE(r.size(), 5);
    QVERIFY2(qAbs(degreesBelow(r[1]->startPoint, r[1]->endPoint) - headDegrees) < 0.01f,
             qPrintable(QString::number(degreesBelow(r[1]->startPoint, r[1]->endPoint))));
    // Away from the wall, and the caller's normal follows the head.
    QVERIFY(r[1]->endPoint.x() > 5.0f);
    QVERIFY(near(given.normalized(), (r[1]->endPoint - r[1]->startPoint).normalized(), 1e-4f));
    // Holds for the normal of length 2.24 as well; an unnormalised direction would put the head's
    // end about 4.02 away.
    QVERIFY(qAbs(r[1]->endPoint.distanceToPoint(point) - 1.8f) < 1e-4f);
}

void TestGlSupportClick::footLeansAwayFromTheModel()
{
    const auto model = pickableInstance(boxMesh({-10, -10, 10}, {10, 10, 20}));
    QVector<float> footX;
    for (const float tilt : {0.0f, 10.0f}) {
        TevkSupportParam::Instance()->setTiltAngle(tilt, false);
        // A fresh manager for each tilt, so that the records are those of this one support.
        Editing e;
        QVector3D point(3, 0, 10), normal(0, 0, -1);
        e.supports.onAddSupport(model.data(), point, normal, &m_view);
        const auto r = e.records(model.data());
        QCOMPARE(r.size(), 5);
        footX.append(r[4]->endPoint.x());
        // The body meets the foot wherever the foot went.
        QVERIFY(near(r[3]->endPoint, {r[4]->endPoint.x(), r[4]->endPoint.y(), 1}));
        QVERIFY(qAbs(r[3]->length - r[3]->startPoint.distanceToPoint(r[3]->endPoint)) < 1e-4f);
    }
    // Without tilt the foot stands under the clicked x. The tilted offset is taken over the whole
    // height of the head's end above the plate, 10 - 1.8 = 8.2, which puts the foot at about x =
    // 4.446.
    QVERIFY(qAbs(footX[0] - 3.0f) < 1e-4f);
    // 10 degrees over a drop of 7.2 to the plate.
    QVERIFY2(qAbs(footX[1] - (3.0f + 8.2f * std::tan(qDegreesToRadians(10.0f)))) < 0.01f,
             qPrintable(QString::number(footX[1])));
}

void TestGlSupportClick::endsOnTheModelBelow()
{
    TevkSupportParam::Instance()->setHasConn(true);
    // An overhang above a lower block.
    const auto model = pickableInstance(joined(boxMesh({-5, -5, 0}, {5, 5, 5}), boxMesh({-8, -8, 15}, {8, 8, 20})));
    Editing e;
    QVector3D point(0, 0, 15), normal(0, 0, -1);
    e.supports.onAddSupport(model.data(), point, normal, &m_view);
    QCOMPARE(e.stack.count(), 1);
    const auto r = e.records(model.data());
    // Below the body the chain mirrors its top, with joint, head and touch point in place of a
    // foot, so it has seven records instead of five.
    QCOMPARE(typesOf(r), (QVector<int>{Record::TopTouch, Record::TopHead, Record::TopJoint, Record::Body,
                                       Record::BottomJoint, Record::BottomHead, Record::BottomTouch}));
    verifyChain(r);
    const QSharedPointer<Record>&body = r[3], &joint = r[4], &head = r[5], &touch = r[6];
    QVERIFY2(qAbs(touch->startPoint.z() - 5.0f) < 1e-3f, qPrintable(QString::number(touch->startPoint.z())));
    // The height must match the top of the lower block closely, but sideways the touch point may
    // lie up to 1 from the clicked point.
    QVERIFY(QVector2D(touch->startPoint.x(), touch->startPoint.y()).length() < 1.0f);
    QVERIFY(near(head->startPoint, touch->startPoint));
    // The bottom head starts on the model at 5 and ends above it at 6.8, yet its direction points
    // down. Direction therefore cannot be taken as end minus start here.
    QVERIFY(near(head->direction, {0, 0, -1}));
    QVERIFY(near(head->endPoint, touch->startPoint + QVector3D(0, 0, 1.8f)));
    QCOMPARE(head->upRadius, 0.15f);
    QVERIFY(near(joint->startPoint, head->endPoint));
    QVERIFY(near(body->endPoint, head->endPoint));
    QVERIFY(qAbs(body->length - body->startPoint.distanceToPoint(body->endPoint)) < 1e-4f);
    // Nothing is braced to a support standing on the model.
    QVERIFY(body->connections.isEmpty());
}

// Each row breaks one condition for a support. For the row inside the model, the head would end at
// 20 - 1.8 = 18.2, within the box from 10 to 20.
void TestGlSupportClick::nothingAdded_data()
{
    QTest::addColumn<QVector3D>("point");
    QTest::addColumn<QVector3D>("normal");
    QTest::addColumn<bool>("withInstance");
    // The head's end 0.2 above the plate, less than the body radius.
    QTest::newRow("too low") << QVector3D(0, 0, 2) << QVector3D(0, 0, -1) << true;
    // The head's end inside the model: the hit test finds the ray starting inside.
    QTest::newRow("inside the model") << QVector3D(0, 0, 20) << QVector3D(0, 0, -1) << true;
    QTest::newRow("no normal") << QVector3D(0, 0, 10) << QVector3D() << true;
    // The point lies on the underside and the normal is valid, so only the null instance can be
    // the reason to refuse.
    QTest::newRow("no instance") << QVector3D(0, 0, 10) << QVector3D(0, 0, -1) << false;
}

void TestGlSupportClick::nothingAdded()
{
    QFETCH(QVector3D, point);
    QFETCH(QVector3D, normal);
    QFETCH(bool, withInstance);
    const auto model = pickableInstance(boxMesh({-5, -5, 10}, {5, 5, 20}));
    Editing e;
    e.supports.onAddSupport(withInstance ? model.data() : nullptr, point, normal, &m_view);
    // A refused click must not leave an empty step that the user would have to undo.
    QCOMPARE(e.stack.count(), 0);
    QVERIFY(e.supports.getAllSupports().isEmpty());
    // The context current before the click has to be current again after a refusal too, wherever
    // the call gave up.
    QCOMPARE(QOpenGLContext::currentContext(), &m_view);
}

void TestGlSupportClick::bracingToTheNeighbour()
{
    const auto model = pickableInstance(boxMesh({-10, -10, 10}, {10, 10, 20}));
    Editing e;
    QVector3D first(0, 0, 10), down(0, 0, -1);
    e.supports.onAddSupport(model.data(), first, down, &m_view);
    QCOMPARE(e.records(model.data()).size(), 5);
    // Keeps the record itself, so the checks after undo and redo look at the same object. Index 3
    // is the body in the order touch, head, joint, body, foot.
    const QSharedPointer<Record> firstBody = e.records(model.data())[3];

    // Turned on only after the first support, so that any brace must come from the second click.
    TevkSupportParam::Instance()->setHasConn(true);
    QVector3D second(6, 0, 10);
    e.supports.onAddSupport(model.data(), second, down, &m_view);
    QCOMPARE(e.stack.count(), 2);
    const auto all = e.records(model.data());
    // Nodes are listed in the order they were added: the first five belong to the first support,
    // then come the second chain and its braces.
    const QVector<QSharedPointer<Record>> added = all.mid(5);
    QVERIFY2(added.size() > 5, "no braces");
    QCOMPARE(added[4]->type, int(Record::Foot));
    const QSharedPointer<Record> body = added[3];
    QVector<QSharedPointer<Record>> braces;
    for (int i = 5; i < added.size(); ++i) {
        QCOMPARE(added[i]->type, int(Record::Connection));
        // A brace refers to its two bodies by raw pointer, while a body lists its braces by shared
        // pointer.
        QVERIFY(added[i]->connectedParts.contains(body.data()));
        QVERIFY(added[i]->connectedParts.contains(firstBody.data()));
        braces.append(added[i]);
    }
    QCOMPARE(firstBody->connections, braces);

    // Undo takes the whole support, braces and their links on the neighbour included.
    e.stack.undo();
    QCOMPARE(e.records(model.data()).size(), 5);
    QVERIFY(firstBody->connections.isEmpty());
    e.stack.redo();
    QCOMPARE(e.records(model.data()).size(), all.size());
    // Shared pointers compare by address, so redo has to bring back the very same brace records in
    // the same order, not equal copies.
    QCOMPARE(firstBody->connections, braces);
}

void TestGlSupportClick::contextAfterTheClick_data()
{
    QTest::addColumn<QString>("before");
    QTest::newRow("the view's") << "view";
    QTest::newRow("another") << "other";
    QTest::newRow("none") << "none";
}

// Whatever context was current before a click, on whatever surface, must be current again
// afterwards, even if it is not the one handed to the manager. The row for the view relies on
// init() having made that context current.
void TestGlSupportClick::contextAfterTheClick()
{
    QFETCH(QString, before);
    QOffscreenSurface otherSurface;
    otherSurface.create();
    QOpenGLContext other;
    QVERIFY(other.create());
    if (before == "other")
        QVERIFY(other.makeCurrent(&otherSurface));
    else if (before == "none")
        m_view.doneCurrent();
    // Null in the row without a context; the click must then leave none current. The surface is
    // noted as well, because the same context could come back current on a different one.
    QOpenGLContext* const current = QOpenGLContext::currentContext();
    QSurface* const surface = current ? current->surface() : nullptr;

    const auto model = pickableInstance(boxMesh({-5, -5, 10}, {5, 5, 20}));
    Editing e;
    // Twice: what the hit test makes is made once and used again.
    for (int click = 1; click <= 2; ++click) {
        // The clicks land at x = -3 and x = 3, so the second support does not coincide with the
        // first.
        QVector3D point(-3.0f + 6.0f * float(click - 1), 0, 10), normal(0, 0, -1);
        e.supports.onAddSupport(model.data(), point, normal, &m_view);
        QCOMPARE(e.stack.count(), click);
        QCOMPARE(QOpenGLContext::currentContext(), current);
        if (current)
            QCOMPARE(current->surface(), surface);
    }
    // The view's context still works after the others have been left.
    QVERIFY(m_view.makeCurrent(&m_surface));
    QVector3D point(0, 3, 10), normal(0, 0, -1);
    e.supports.onAddSupport(model.data(), point, normal, &m_view);
    QCOMPARE(e.stack.count(), 3);
}

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// below, after the definition, or its meta-object code would be missing at link time.
TEVK_TEST_MAIN(TestGlSupportClick)
#include "tst_gl_support_click.moc"
