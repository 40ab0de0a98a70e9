/*
 * Builds support records and model instances by hand, turns the records into support parts, saves
 * them as a scene and reads the scene back to see what survived. The records go through a support
 * strategy and factory to become parts, then a snapshot fills the write information, the exporter
 * writes the file and the importer returns the scene. Comparison is made on text descriptions of
 * records, on links between them and, for the largest plate, on the saved document itself. A
 * snapshot has to be taken before the exporter runs, and the support parts have to be built before
 * the snapshot.
 */
#include "TevkCreateSupportStrategy.h"
#include "TevkGeneralSupportFactory1.h"
#include "TevkModelData.h"
#include "TevkModelInstance.h"
#include "TevkModelLoader.h"
#include "TevkSceneExporter.h"
#include "TevkSceneImporter.h"
#include "TevkSceneSnapshot.h"
#include "TevkSupportBase.h"
#include "TevkSupportBody.h"
#include "TevkSupportFoot.h"
#include "TevkSupportHead.h"
#include "TevkSupportInstance.h"
#include "TevkSupportJoint.h"
#include "TevkSupportParam.h"
#include "TevkTestEnv.h"
#include "TevkTouchSupportInstance.h"
#include "helper_bare_factory.h"

#include <QTemporaryDir>
#include <QtTest>

#include <quazip/quazipfile.h>

using Node = QSharedPointer<TevkSupportTreeData>;
using Type = TevkSupportTreeData::SupportDataType;

namespace {

// The indices are read in threes, one triangle each, and refer to positions in vertices. Both
// arrays are copied into shared containers, so the literals passed by the callers may go away
// after the call.
QSharedPointer<TevkModelData> mesh(const QVector<QVector3D>& vertices, const QVector<unsigned int>& indices)
{
    auto data = QSharedPointer<TevkModelData>::create();
    data->setVertexArray(QSharedPointer<QVector<QVector3D>>::create(vertices));
    data->setIndiceArray(QSharedPointer<QVector<unsigned int>>::create(indices));
    return data;
}

// The mesh is attached as a child and not copied here, so two instances given the same data share
// one mesh; wholePlate relies on this to get two models from three instances. The euler angles are
// degrees about x, y and z, so {0, 0, 45} is a 45 degree turn about z.
QSharedPointer<TevkModelInstance> instance(const QSharedPointer<TevkModelData>& data, const QVector3D& position,
                                           const QVector3D& euler, const QVector3D& scale, const QString& unit,
                                           int mirror)
{
    auto placed = QSharedPointer<TevkModelInstance>::create();
    placed->addChild(data);
    placed->setPosition(position);
    placed->setAttitude(QQuaternion::fromEulerAngles(euler));
    placed->setScale(scale);
    placed->setValueUnit(unit);
    placed->setMirrorFlag(mirror);
    return placed;
}

// Support records as generation leaves them, every form the file knows.
class Records
{
public:
    // Holds a shared pointer to every record that add makes, in the order of the calls. Braces
    // refer to their bodies through plain pointers, so the list has to stay alive while those
    // pointers are in use.
    TevkSupportTreeDataList list;

    // Direction and length are derived from the two points: from (3, 6, 6) to (3, 6, 2) they are
    // (0, 0, -1) and 4. When both points are the same, as for touch points and joints, both come
    // out as zero, which is why the callers then set the length themselves.
    Node add(Type type, const QVector3D& start, const QVector3D& end, float up, float down, int shape = 1)
    {
        auto node = Node::create();
        node->type = type;
        node->startPoint = start;
        node->endPoint = end;
        node->upRadius = up;
        node->downRadius = down;
        node->direction = (end - start).normalized();
        node->length = start.distanceToPoint(end);
        node->shape = shape;
        list.append(node);
        return node;
    }
    // Sets both directions of the link, as the tests walk down by next and up by previous. A lower
    // record may have several upper ones, and they stay in the order of the calls; wholePlate
    // checks that order on its trunk.
    static void link(const Node& upper, const Node& lower)
    {
        upper->next = lower;
        lower->previous.append(upper);
    }
    // Touch point, head and joint above a body from z - 1 down to bottom; the body is returned.
    Node headChain(float x, float y, float z, float bottom, int shape = 1)
    {
        // With z = 10 and bottom = 3 the tip is at 10, the head ends at 9 and the body runs from 9
        // down to 3, so it is 6 long. Bottom has to lie below z - 1 for the body to point
        // downwards.
        const QVector3D tip(x, y, z), headEnd(x, y, z - 1), bodyEnd(x, y, bottom);
        Node touch = add(Type::TopTouch, tip, tip, 0.3f, 0.3f);
        touch->length = 0.3f;
        // A head points from its lower end towards the tip.
        Node head = add(Type::TopHead, tip, headEnd, 0.15f, 0.4f);
        // Replaces the downward direction that add derived from tip to head end with the upward
        // one.
        head->direction = (tip - headEnd).normalized();
        Node joint = add(Type::TopJoint, headEnd, headEnd, 0.4f, 0.4f);
        joint->length = 0.4f;
        Node body = add(Type::Body, headEnd, bodyEnd, 0.4f, 0.4f, shape);
        link(touch, head);
        link(head, joint);
        link(joint, body);
        // From the returned body, previous.first() gives the joint, the next step up the head and
        // the third the touch point. headTipsOfEveryRate and plateOfManySupports use this path to
        // change the radii of a chain already made.
        return body;
    }
    Node foot(const Node& body)
    {
        // The foot drops straight from the end of the body to z = 0, so under a body that ends at
        // 3 it is 3 long. The body's end point must therefore be final before this call.
        Node foot = add(Type::Foot, body->endPoint, QVector3D(body->endPoint.x(), body->endPoint.y(), 0), 0.4f, 0.4f);
        link(body, foot);
        return foot;
    }
    // Lower joint, lower head and lower touch point under a body that ends on the model.
    void onModel(const Node& body, const QVector3D& tip)
    {
        Node joint = add(Type::BottomJoint, body->endPoint, body->endPoint, 0.4f, 0.4f);
        joint->length = 0.4f;
        // The head is stored from its tip to the body's end, so the tip radius of 0.15 is the
        // upper radius although the tip is the lower point in space. For a body ending at z = 5
        // and a tip at z = 4, add derives an upward direction and the next line turns it to (0, 0,
        // -1).
        Node head = add(Type::BottomHead, tip, body->endPoint, 0.15f, 0.4f);
        head->direction = (tip - body->endPoint).normalized();
        Node touch = add(Type::BottomTouch, tip, tip, 0.3f, 0.3f);
        touch->length = 0.3f;
        link(body, joint);
        link(joint, head);
        link(head, touch);
    }
};

// The parts of an instance built from records the way a reload builds them.
spSupportInstanceList build(TevkModelInstance* placed, const TevkSupportTreeDataList& records)
{
    TevkCreateSupportStrategy strategy;
    strategy.setCurrentModel(placed);
    strategy.setTreeDataList(records);
    TevkGeneralSupportFactory1 factory;
    strategy.setTaskCanceled(false);
    // The strategy needs its model and records before this call, and the part list is read from it
    // afterwards.
    strategy.GenerateSupportsFromTreeData(&factory, false);
    return strategy.supportInstanceList();
}

// Collects one record per part, in the order of the parts. The list is dereferenced without a
// check, so it must not be null.
TevkSupportTreeDataList recordsOf(const spSupportInstanceList& parts)
{
    TevkSupportTreeDataList records;
    for (const auto& part : *parts)
        records.append(part->treeRelation());
    return records;
}

bool near(const QVector3D& a, const QVector3D& b)
{
    // The tolerance is an absolute distance, not a relative one, which suits the coordinates used
    // here: points 0.00005 apart match, points 0.001 apart do not.
    return (a - b).length() < 1e-4f;
}

// What a record keeps through the file, by kind: the points, radii and shape that the parts are
// built from (a touch point or joint has no lower end of its own).
QString describe(const TevkSupportTreeData& n)
{
    // Three fixed decimals hide rounding differences far below a thousandth while keeping the text
    // the same for equal records. A difference of less than that in a coordinate or radius may
    // therefore go unnoticed; headTipsOfEveryRate compares its radii exactly instead.
    auto p = [](const QVector3D& v) {
        return QStringLiteral("(%1 %2 %3)")
            .arg(double(v.x()), 0, 'f', 3)
            .arg(double(v.y()), 0, 'f', 3)
            .arg(double(v.z()), 0, 'f', 3);
    };
    QString text = QStringLiteral("%1 %2 r%3").arg(n.type).arg(p(n.startPoint)).arg(double(n.upRadius), 0, 'f', 3);
    // The listed kinds stop at the start point and upper radius. A body from (3, 6, 6) to (3, 6,
    // 2) goes on to the default branch and gains " (3.000 6.000 2.000) r0.400 s1". Direction is
    // left out for all kinds, and length for all but the base.
    switch (n.type) {
    case Type::TopTouch:
    case Type::TopJoint:
    case Type::BottomJoint:
    case Type::BottomTouch:
    case Type::Base:
        break;
    default:
        text += QStringLiteral(" %1 r%2 s%3").arg(p(n.endPoint)).arg(double(n.downRadius), 0, 'f', 3).arg(n.shape);
    }
    if (n.type == Type::Base) {
        text += QStringLiteral(" style%1 t%2").arg(n.baseStyle).arg(double(n.length), 0, 'f', 3);
        for (const QVector3D& point : n.basePoints)
            text += p(point);
    }
    return text;
}

// Sorting makes the comparison independent of the order in which parts are listed. Equal records
// keep their separate entries, so a lost or doubled record still changes the result.
QStringList describeAll(const TevkSupportTreeDataList& records)
{
    QStringList all;
    for (const auto& r : records)
        all.append(describe(*r));
    all.sort();
    return all;
}

// Returns the first record of that type starting near the point, or null. The tests therefore give
// records of one type that they look up different start points. The pointer belongs to the list
// passed in and must not outlive the records.
const TevkSupportTreeData* find(const TevkSupportTreeDataList& records, int type, const QVector3D& start)
{
    for (const auto& r : records) {
        if (r->type == type && near(r->startPoint, start))
            return r.data();
    }
    return nullptr;
}

// Only the ratios, resin type, exposure and height come from the caller; the other fields get
// fixed values that are mostly unlike one another, so that two fields swapped in the file would
// show.
SliceSegment range(double down, double up, int resin, float exposure, int height)
{
    SliceSegment s;
    s.downRatio = down;
    s.upRatio = up;
    s.resinType = resin;
    s.thickness = 0.05;
    s.exposure = exposure;
    s.cooldown = 3;
    s.pixelShrink = 0.25f;
    s.flicker = true;
    s.flickerValue = 2.5f;
    s.flickerRatio = 0.5f;
    s.ledPower = 180;
    s.speed = 4;
    s.height = height;
    s.infill = 7;
    // Makes the flag differ between the two ranges of wholePlate: height 6 gives false and height
    // 25 gives true, so a reader that gave a constant would be caught.
    s.pause = height > 10;
    s.jvx = true;
    s.offsetX = 1.05f;
    s.offsetY = 0.95f;
    return s;
}

// A failing QCOMPARE marks the test as failed but returns from this function only, so the caller
// carries on with its next range. For float and double values QCOMPARE allows a small relative
// difference.
void compareRanges(const SliceSegment& a, const SliceSegment& b)
{
    QCOMPARE(a.upRatio, b.upRatio);
    QCOMPARE(a.downRatio, b.downRatio);
    QCOMPARE(a.resinType, b.resinType);
    QCOMPARE(a.thickness, b.thickness);
    QCOMPARE(a.exposure, b.exposure);
    QCOMPARE(a.cooldown, b.cooldown);
    QCOMPARE(a.pixelShrink, b.pixelShrink);
    QCOMPARE(a.flicker, b.flicker);
    QCOMPARE(a.flickerValue, b.flickerValue);
    QCOMPARE(a.flickerRatio, b.flickerRatio);
    QCOMPARE(a.ledPower, b.ledPower);
    QCOMPARE(a.speed, b.speed);
    QCOMPARE(a.height, b.height);
    QCOMPARE(a.infill, b.infill);
    QCOMPARE(a.pause, b.pause);
    QCOMPARE(a.jvx, b.jvx);
    QCOMPARE(a.offsetX, b.offsetX);
    QCOMPARE(a.offsetY, b.offsetY);
}

// Takes the factory from the caller, so that the same one can also be handed to the importer and
// both sides are built alike.
spSupportInstanceList buildWith(TevkSupportFactory& factory, TevkModelInstance* placed,
                                const TevkSupportTreeDataList& records)
{
    TevkCreateSupportStrategy strategy;
    strategy.setCurrentModel(placed);
    strategy.setTreeDataList(records);
    strategy.GenerateSupportsFromTreeData(&factory, false);
    return strategy.supportInstanceList();
}

// Saves the instances as the workspace does (snapshot, then the writer) and answers the entry's
// document; empty when the save did not finish.
QByteArray save(const QString& path, const QVector<TevkDB::TevkModelInstanceWithSupports>& instances)
{
    TevkDB::TevkSceneWriteInfo info;
    info.path = path;
    TevkSceneSnapshot::take(instances, info);
    TevkSceneExporter exporter;
    // The spy has to exist before the write starts, since it counts only signals sent after it is
    // attached. The count is read straight after the call without running an event loop, so the
    // signal is expected during the call.
    QSignalSpy written(&exporter, &TevkSceneExporter::writeFileFinished);
    exporter.onWriteSceneFile(info);
    if (written.count() != 1)
        return {};
    QuaZipFile entry(path, QStringLiteral("scene.info"));
    // Reading through QuaZipFile gives the unpacked content of the entry, so callers compare the
    // document and not its packed bytes. An entry that cannot be opened also gives an empty
    // result.
    return entry.open(QIODevice::ReadOnly) ? entry.readAll() : QByteArray();
}

TevkDB::TevkModelInstanceWithSupports recordOf(const QSharedPointer<TevkModelInstance>& placed, const QString& name,
                                               const spSupportInstanceList& supports = {})
{
    TevkDB::TevkModelInstanceWithSupports record;
    record.instance = placed;
    record.name = name;
    record.supports = supports;
    return record;
}

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data fills the rows for
// the slot of the same name, which then runs once per row. The tests share no members, so each can
// run alone. The moc file is included at the end because this Q_OBJECT class is defined in a
// source file.
class TestProjectRoundTrip : public QObject
{
    Q_OBJECT
private slots:
    void wholePlate();
    void headTipsOfEveryRate_data();
    void headTipsOfEveryRate();
    void namesKeepTheirSpaces_data();
    void namesKeepTheirSpaces();
    void plateOfManySupports();
};

void TestProjectRoundTrip::wholePlate()
{
    // Two meshes; three instances, one mirrored and one in inches.
    auto tetra = mesh({{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {0, 0, 10.5f}}, {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3});
    auto sheet = mesh({{0, 0, 0}, {4.25f, 0, 0}, {4.25f, 4, 0}, {0, 4, 0}}, {0, 1, 2, 0, 2, 3});
    auto supported = instance(tetra, {1.5f, 2, 0}, {10, 20, 30}, {1, 1, 1}, "millimeter", 0);
    auto mirrored = instance(tetra, {-20, 5, 0}, {0, 0, 45}, {1, 1, 1}, "millimeter", TevkModelInstance::MirrorX);
    auto inches = instance(sheet, {0, -30, 0}, {0, 0, 0}, {2, 2, 2}, "inch", 0);

    // Every support form on the first instance: one on the plate, one on the model, a trunk that
    // two heads merge into, a brace, a little support, and a base.
    Records r;
    Node plate = r.headChain(2, 2, 10, 3);
    r.foot(plate);
    Node onModel = r.headChain(6, 2, 10, 5, TevkSupportParam::Octagon);
    r.onModel(onModel, {6, 2, 4});
    Node left = r.headChain(2, 6, 10, 6);
    Node right = r.headChain(4, 6, 10, 6);
    // The trunk starts at (3, 6, 6), midway between the ends of the two bodies at x = 2 and x = 4,
    // and a foot takes it from z = 2 to the plate.
    Node trunk = r.add(Type::Body, {3, 6, 6}, {3, 6, 2}, 0.4f, 0.4f);
    Records::link(left, trunk);
    Records::link(right, trunk);
    r.foot(trunk);
    Node brace = r.add(Type::Connection, {2, 2, 5}, {3, 6, 3}, 0.3f, 0.3f);
    // The order, plate support first and trunk second, is checked after reading. The brace is also
    // entered in the connections of both bodies, so the relation can be followed from either side.
    brace->connectedParts = {plate.data(), trunk.data()};
    plate->connections.append(brace);
    trunk->connections.append(brace);
    r.add(Type::Little, {8, 1, 9}, {8, 1, 7}, 0.5f, 0.5f, TevkSupportParam::Octagon);
    Node base = Node::create();
    base->type = Type::Base;
    base->baseStyle = TevkSupportParam::Linear;
    base->upRadius = 1.2f;
    base->length = 0.8f;
    r.list.append(base);
    const spSupportInstanceList parts = build(supported.data(), r.list);
    // The expected records are taken from the built parts and not from r.list, so anything the
    // build changes or fills in is part of what the reload has to match.
    const TevkSupportTreeDataList before = recordsOf(parts);

    // The two ranges meet at 0.25 and together cover 0 to 1. The second one is selected, so an
    // index that fell back to 0 would be noticed.
    QVector<SliceSegment> ranges{range(0, 0.25, 2, 3.5f, 6), range(0.25, 1, 5, 1.75f, 25)};

    QTemporaryDir dir;
    TevkDB::TevkSceneWriteInfo info;
    info.path = dir.filePath("plate.tevk");
    info.printerType = "Tevk One";
    info.segments = ranges;
    info.selectedSegment = 1;
    QVector<TevkDB::TevkModelInstanceWithSupports> instances;
    for (const auto& [placed, name, supports] :
         {std::make_tuple(supported, QString("tetra.stl"), parts),
          std::make_tuple(mirrored, QString("tetra.stl"), spSupportInstanceList()),
          std::make_tuple(inches, QString("sheet.obj"), spSupportInstanceList())}) {
        TevkDB::TevkModelInstanceWithSupports record;
        record.instance = placed;
        record.name = name;
        record.supports = supports;
        instances.append(record);
    }
    TevkSceneSnapshot::take(instances, info);
    TevkSceneExporter exporter;
    QSignalSpy written(&exporter, &TevkSceneExporter::writeFileFinished);
    exporter.onWriteSceneFile(info);
    QCOMPARE(written.count(), 1);

    TevkSceneImporter importer;
    TevkSceneImporter::SceneRecord scene;
    try {
        scene = importer.readScene(info.path);
    } catch (TevkModelLoader::LoaderStatus status) {
        QFAIL(qPrintable(QStringLiteral("read failed with %1").arg(int(status))));
    }
    QVERIFY(!scene.damaged);
    QCOMPARE(scene.printerType, QStringLiteral("Tevk One"));
    QCOMPARE(scene.selectedSegment, 1);
    QCOMPARE(scene.segments.size(), 2);
    for (int i = 0; i < 2; ++i)
        compareRanges(scene.segments.at(i), ranges.at(i));

    // The models come back in any order; each with its mesh and its objects in saving order.
    QCOMPARE(scene.models.size(), 2);
    // The two indexes add up to 1, so whichever place the tetrahedron has, the sheet is at the
    // other. If neither model had the expected name, the name checks below would fail.
    const int t = scene.models.at(0).name == "tetra.stl" ? 0 : 1;
    const auto& tetraRead = scene.models.at(t);
    const auto& sheetRead = scene.models.at(1 - t);
    QCOMPARE(tetraRead.name, QStringLiteral("tetra.stl"));
    QCOMPARE(sheetRead.name, QStringLiteral("sheet.obj"));
    QCOMPARE(*tetraRead.modelData->getVertexArray(), *tetra->getVertexArray());
    QCOMPARE(*tetraRead.modelData->getIndexArray(), *tetra->getIndexArray());
    QCOMPARE(*sheetRead.modelData->getVertexArray(), *sheet->getVertexArray());
    QCOMPARE(*sheetRead.modelData->getIndexArray(), *sheet->getIndexArray());
    QCOMPARE(tetraRead.objects.size(), 2);
    QCOMPARE(sheetRead.objects.size(), 1);

    const QVector3D probe(1, 2, 3);
    const QVector<QPair<TevkModelInstance*, TevkModelInstance*>> pairs{
        {tetraRead.objects.at(0).instance.data(), supported.data()},
        {tetraRead.objects.at(1).instance.data(), mirrored.data()},
        {sheetRead.objects.at(0).instance.data(), inches.data()}};
    for (const auto& [read, saved] : pairs) {
        QCOMPARE(read->getValueUnit(), saved->getValueUnit());
        QCOMPARE(read->getMirrorFlag(), saved->getMirrorFlag());
        QVERIFY(near(read->getPosition(), saved->getPosition()));
        QVERIFY(near(read->getScale(), saved->getScale()));
        // Rotations are compared by what they do to a vector, because a quaternion and its
        // negative describe the same rotation but differ in every component. The probe lies on no
        // main axis, so a turn about any one of them moves it.
        QVERIFY(near(read->getAttitude().rotatedVector(probe), saved->getAttitude().rotatedVector(probe)));
    }
    QVERIFY(!tetraRead.objects.at(1).supports);
    QVERIFY(!sheetRead.objects.at(0).supports);

    // The supports come back as the same parts from the same records.
    const auto& object = tetraRead.objects.at(0);
    QVERIFY(object.supports);
    QVERIFY(object.supportGroup);
    QCOMPARE(object.supports->size(), parts->size());
    const TevkSupportTreeDataList after = recordsOf(object.supports);
    // Covers the content of the records only; the links between them do not appear in the
    // descriptions and are checked separately below.
    QCOMPARE(describeAll(after), describeAll(before));
    // Each part has to belong to the instance that was read, not to the one it was saved from.
    for (const auto& part : *object.supports)
        QCOMPARE(part->instance(), object.instance.data());

    // Links: the trunk has both heads' bodies above it, the brace joins the plate support and
    // the trunk in the saved order, and the chain on the model ends in its lower touch point.
    const TevkSupportTreeData* trunkRead = find(after, Type::Body, trunk->startPoint);
    QVERIFY(trunkRead);
    QCOMPARE(trunkRead->previous.size(), 2);
    QVERIFY(near(trunkRead->previous.at(0)->startPoint, left->startPoint));
    QVERIFY(near(trunkRead->previous.at(1)->startPoint, right->startPoint));
    QCOMPARE(trunkRead->getNext()->type, int(Type::Foot));
    const TevkSupportTreeData* braceRead = find(after, Type::Connection, brace->startPoint);
    QVERIFY(braceRead);
    QCOMPARE(braceRead->connectedParts.size(), 2);
    QVERIFY(near(braceRead->connectedParts.at(0)->startPoint, plate->startPoint));
    // Compares pointers, so the brace has to refer to the very trunk record found in the list and
    // not to an equal copy.
    QCOMPARE(braceRead->connectedParts.at(1), trunkRead);
    QCOMPARE(trunkRead->connections.size(), 1);
    const TevkSupportTreeData* onModelRead = find(after, Type::Body, onModel->startPoint);
    QVERIFY(onModelRead);
    QCOMPARE(onModelRead->shape, int(TevkSupportParam::Octagon));
    QCOMPARE(onModelRead->getNext()->type, int(Type::BottomJoint));
    // Three steps down from the body pass the lower joint and the lower head and arrive at the
    // touch point.
    QCOMPARE(onModelRead->getNext()->getNext()->getNext()->type, int(Type::BottomTouch));
}

void TestProjectRoundTrip::headTipsOfEveryRate_data()
{
    QTest::addColumn<float>("rate");
    // Every rate the edit panel offers, as the support parameters take its text.
    for (const QString& text : TevkSupportParam::Instance()->supportTouchHeadTouchRate().keys())
        QTest::newRow(qPrintable(text)) << float(text.toDouble());
}

void TestProjectRoundTrip::headTipsOfEveryRate()
{
    // At every touch radius the panel's diameters give, a head whose tip is rate times the touch
    // radius (as generation and the rate edit make it) comes back with that very tip; so does a
    // lower head on the model whose rate differs from its upper head's.
    QFETCH(float, rate);
    const QVector<float> touches{0.05f, 0.1f, 0.15f, 0.2f, 0.25f, 0.3f, 0.35f, 0.4f, 0.45f, 0.5f, 0.6f, 0.75f, 1.0f};
    auto tetra = mesh({{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {0, 0, 10.5f}}, {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3});
    auto placed = instance(tetra, {}, {}, {1, 1, 1}, "millimeter", 0);
    Records r;
    QVector<QPair<QVector3D, float>> tips; // where a tip is, and its radius
    for (int i = 0; i < touches.size(); ++i) {
        const float touch = touches.at(i);
        // A spacing of 2 in x, together with y = 0 or 5, gives every tip its own position, which
        // is what lets find pick out the right head later.
        const float x = float(2 * i);
        // Grounded, and ending on the model with the lower head at the other rate end of the range.
        for (bool onModel : {false, true}) {
            const float y = onModel ? 5.0f : 0.0f;
            Node body = r.headChain(x, y, 10, 3);
            Node head = body->previous.first()->previous.first();
            Node touchPoint = head->previous.first();
            // The radii and the length of a touch point are kept equal, as headChain and onModel
            // set them, so all three change together. This has to happen before the parts are
            // built from the records.
            touchPoint->upRadius = touchPoint->downRadius = touchPoint->length = touch;
            head->upRadius = rate * touch;
            tips.append({head->startPoint, head->upRadius});
            if (!onModel) {
                r.foot(body);
                continue;
            }
            r.onModel(body, {x, y, 1});
            Node lowerHead = body->getNext()->getNext();
            Node lowerTouch = lowerHead->getNext();
            lowerTouch->upRadius = lowerTouch->downRadius = lowerTouch->length = touch;
            // The two rates add up to 1.5: at rate 0.7 and touch radius 0.3 the upper tip is 0.21
            // and the lower one 0.24. A reader that applied the upper rate to both would return
            // 0.21 for the lower one.
            lowerHead->upRadius = (1.5f - rate) * touch;
            tips.append({lowerHead->startPoint, lowerHead->upRadius});
        }
    }
    const spSupportInstanceList parts = build(placed.data(), r.list);
    QTemporaryDir dir;
    QVERIFY(!save(dir.filePath("tips.tevk"), {recordOf(placed, "tetra.stl", parts)}).isEmpty());

    TevkSceneImporter importer;
    TevkSceneImporter::SceneRecord scene;
    try {
        scene = importer.readScene(dir.filePath("tips.tevk"));
    } catch (TevkModelLoader::LoaderStatus status) {
        QFAIL(qPrintable(QStringLiteral("read failed with %1").arg(int(status))));
    }
    const TevkSupportTreeDataList after = recordsOf(scene.models.at(0).objects.at(0).supports);
    // Thirteen touch radii with one grounded tip and two on-model tips each make 39 entries. Upper
    // tips are at z = 10 and lower ones at z = 1, so trying the upper kind first cannot pick the
    // wrong head.
    for (const auto& [at, radius] : tips) {
        const TevkSupportTreeData* head = find(after, Type::TopHead, at);
        if (!head)
            head = find(after, Type::BottomHead, at);
        QVERIFY(head);
        // The radii are compared exactly, without a tolerance. The message prints nine significant
        // digits, enough to tell any two different float values apart.
        if (head->upRadius != radius)
            QFAIL(qPrintable(QStringLiteral("tip at (%1, %2, %3): %4 came back as %5")
                                 .arg(double(at.x()))
                                 .arg(double(at.y()))
                                 .arg(double(at.z()))
                                 .arg(double(radius), 0, 'g', 9)
                                 .arg(double(head->upRadius), 0, 'g', 9)));
    }
}

void TestProjectRoundTrip::namesKeepTheirSpaces_data()
{
    QTest::addColumn<QString>("name");
    // The rows hold text that a markup reader or writer may alter: runs of spaces, spaces at the
    // ends, a name of nothing else, tabs and line ends, and characters that need escaping.
    QTest::newRow("two spaces") << QString("left  right.stl");
    QTest::newRow("a long run") << QString("a") + QString(300, ' ') + QString("b.stl");
    QTest::newRow("at both ends") << QString("   padded.stl   ");
    QTest::newRow("only spaces") << QString("    ");
    QTest::newRow("tab and line end") << QString("tab\there\nand  there.obj");
    QTest::newRow("markup characters") << QString("<a & \"b\" 'c'>.stl");
    QTest::newRow("beyond ASCII") << QString::fromUtf8("Ünïcödé  模型  .3mf");
}

void TestProjectRoundTrip::namesKeepTheirSpaces()
{
    QFETCH(QString, name);
    auto sheet = mesh({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}}, {0, 1, 2});
    QTemporaryDir dir;
    const QString path = dir.filePath("named.tevk");
    // The name is only stored in the scene; the file on disk is called named.tevk in every row, so
    // characters that a file system would refuse do no harm.
    QVERIFY(!save(path, {recordOf(instance(sheet, {}, {}, {1, 1, 1}, "millimeter", 0), name)}).isEmpty());
    TevkSceneImporter importer;
    try {
        const TevkSceneImporter::SceneRecord scene = importer.readScene(path);
        QCOMPARE(scene.models.size(), 1);
        QCOMPARE(scene.models.at(0).name, name);
    } catch (TevkModelLoader::LoaderStatus status) {
        QFAIL(qPrintable(QStringLiteral("read failed with %1").arg(int(status))));
    }
}

void TestProjectRoundTrip::plateOfManySupports()
{
    // 100 000 supports of every form: heads on the plate and on the model, trunks continuing
    // into trunks, braces, little supports and a base. The document runs to some 140 MB and
    // deflates about fifty to one, more than any ratio of the packed size would allow.
    constexpr int kSupports = 100000;
    auto tetra = mesh({{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {0, 0, 10.5f}}, {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3});
    auto placed = instance(tetra, {3, 4, 0}, {0, 0, 30}, {1, 1, 1}, "millimeter", 0);
    Records r;
    r.list.reserve(kSupports * 5);
    int count = 0;
    Node previousTrunk;
    // The loop ends on the number of supports, not on i, so a pass that adds none does not leave
    // the total short. The check on the saved document needs exactly kSupports.
    for (int i = 0; count < kSupports; ++i) {
        // Each i has its own cell in a grid 0.5 wide with 400 cells to a row: i = 401 gives x =
        // 0.5 and y = 0.5.
        const float x = float(i % 400) * 0.5f, y = float(i / 400) * 0.5f;
        switch (i % 5) {
        case 0: // grounded
            r.foot(r.headChain(x, y, 10, 3));
            ++count;
            break;
        case 1: // on the model, at rate 0.7
        {
            Node body = r.headChain(x, y, 10, 5, TevkSupportParam::Octagon);
            // headChain gives a tip of 0.15 on a touch radius of 0.3, a rate of 0.5. Here the tip
            // becomes 0.21, so the plate holds heads of two different rates.
            body->previous.first()->previous.first()->upRadius = 0.7f * 0.3f;
            r.onModel(body, {x, y, 4});
            ++count;
            break;
        }
        case 2: // a trunk standing on the trunk before it
        {
            Node trunk = r.add(Type::Body, {x, y, 8}, {x, y, 6}, 0.4f, 0.4f);
            if (previousTrunk) {
                // The new trunk is the upper one and the trunk before it the lower one, the same
                // two-way link that Records::link makes. Each new trunk lengthens a single chain
                // through the whole plate.
                trunk->next = previousTrunk;
                previousTrunk->previous.append(trunk);
            }
            previousTrunk = trunk;
            ++count;
            break;
        }
        case 3: // a brace between the last two trunks
            if (previousTrunk && !previousTrunk->previous.isEmpty()) {
                Node upper = previousTrunk->previous.first();
                Node brace = r.add(Type::Connection, upper->startPoint, previousTrunk->endPoint, 0.3f, 0.3f);
                brace->connectedParts = {upper.data(), previousTrunk.data()};
                upper->connections.append(brace);
                previousTrunk->connections.append(brace);
                ++count;
            }
            break;
        default:
            r.add(Type::Little, {x, y, 9}, {x, y, 7}, 0.5f, 0.5f, TevkSupportParam::Octagon);
            ++count;
        }
    }
    // The base is added after the loop and is not part of count, so it is not among the supports
    // counted in the document.
    Node base = Node::create();
    base->type = Type::Base;
    base->baseStyle = TevkSupportParam::Linear;
    base->upRadius = 1.2f;
    base->length = 0.8f;
    r.list.append(base);
    previousTrunk.reset();

    BareFactory factory;
    const spSupportInstanceList parts = buildWith(factory, placed.data(), r.list);
    QTemporaryDir dir;
    const QByteArray first = save(dir.filePath("many.tevk"), {recordOf(placed, "tetra.stl", parts)});
    QVERIFY(!first.isEmpty());
    QCOMPARE(first.count("<Support>"), kSupports);

    TevkSceneImporter importer;
    // The importer gets a pointer to the factory that built the saved parts. The factory is
    // declared before the importer and therefore outlives it.
    importer.setSupportFactory(&factory);
    TevkSceneImporter::SceneRecord scene;
    try {
        scene = importer.readScene(dir.filePath("many.tevk"));
    } catch (TevkModelLoader::LoaderStatus status) {
        QFAIL(qPrintable(QStringLiteral("read failed with %1").arg(int(status))));
    }
    QVERIFY(!scene.damaged);
    QVERIFY(!scene.dropped);
    const auto& object = scene.models.at(0).objects.at(0);
    QCOMPARE(object.supports->size(), parts->size());

    // Saved again, the plate that came back is the plate that went: the same document.
    const QByteArray second =
        save(dir.filePath("again.tevk"), {recordOf(object.instance, "tetra.stl", object.supports)});
    // The match is byte for byte, so the order of parts and the text of every number have to be
    // the same in both saves. Anything written that varies between saves, such as a time or the
    // path, would break it.
    QVERIFY(first == second);
    // And its records are the records saved, part for part.
    for (int i = 0; i < parts->size(); i += 997)
        QCOMPARE(describe(*object.supports->at(i)->treeRelation()), describe(*parts->at(i)->treeRelation()));
}

TEVK_TEST_MAIN(TestProjectRoundTrip)
#include "tst_project_roundtrip.moc"
