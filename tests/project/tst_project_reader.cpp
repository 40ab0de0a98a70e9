#include "TevkCreateSupportStrategy.h"
#include "TevkGeneralSupportFactory1.h"
#include "TevkGroup.h"
#include "TevkModelData.h"
#include "TevkModelInstance.h"
#include "TevkModelLoader.h"
#include "TevkSceneImporter.h"
#include "TevkSceneImporterCore.h"
#include "TevkSupportBase.h"
#include "TevkSupportBody.h"
#include "TevkSupportFoot.h"
#include "TevkSupportHead.h"
#include "TevkSupportInstance.h"
#include "TevkSupportJoint.h"
#include "TevkTestEnv.h"
#include "TevkTouchSupportInstance.h"
#include "helper_bare_factory.h"
#include "helper_scene_log.h"
#include "helper_scene_zip.h"

#include <QElapsedTimer>
#include <QtTest>

#include <cmath>

using Node = TevkSupportTreeData;

namespace {

// Reads the archive; status -1 when it read, else the thrown status.
struct Read
{
    TevkSceneImporter::SceneRecord scene;
    QVector<TevkSupportTreeDataList> supports;
    int status = -1;
};

Read readBytes(const QByteArray& bytes, const std::atomic_bool* cancel = nullptr)
{
    Read read;
    TevkSceneImporter importer;
    importer.setCancelSource(cancel);
    try {
        read.scene = importer.readSceneBytes(bytes, QStringLiteral("test.tevk"));
        read.supports = importer.supportRecords();
    } catch (TevkModelLoader::LoaderStatus status) {
        read.status = int(status);
    }
    return read;
}

Read readDocument(const QByteArray& document)
{
    return readBytes(SceneZip::zip(document));
}

QByteArray segment(double ratio, int height, int resin, const QByteArray& extra = QByteArray())
{
    return "<Segment ResinType=\"" + QByteArray::number(resin) + "\" Ratio=\"" + QByteArray::number(ratio) +
           "\" Thickness=\"0.05\" Exposure=\"2\" Height=\"" + QByteArray::number(height) + "\" " + extra + "/>";
}

bool fuzzyEqual(const QVector3D& a, const QVector3D& b)
{
    return (a - b).length() < 1e-4f;
}

// The records of one type, in list order.
TevkSupportTreeDataList ofType(const TevkSupportTreeDataList& nodes, int type)
{
    TevkSupportTreeDataList found;
    for (const auto& node : nodes) {
        if (node->type == type)
            found.append(node);
    }
    return found;
}

QByteArray support(const QByteArray& inner)
{
    return "<Support>" + inner + "</Support>";
}

// A grounded support of index i whose inner elements can be changed.
QByteArray grounded(int index, const QByteArray& radius = "0.4", const QByteArray& topPoint = "x=\"1\" y=\"1\" z=\"9\"",
                    const QByteArray& footShape = "Foot")
{
    return support("<TopPoint " + topPoint +
                   "/><BottomPoint x=\"1\" y=\"1\" z=\"0\"/><TopNormal x=\"0\" y=\"0\" z=\"1\"/>"
                   "<BottomNormal x=\"0\" y=\"0\" z=\"-1\"/><Length top=\"1\" bottom=\"0.5\"/>"
                   "<Penetration top=\"0.6\"/><Radius mid=\"" +
                   radius + "\"/><AttachShape mid=\"Body\" bottom=\"" + footShape + "\"/><Index>" +
                   QByteArray::number(index) + "</Index>");
}

// n stand-alone bodies standing one on the other, each continuing into the next: support i into
// i + 1 (the order generation numbers them in), or into i - 1 when descending.
QByteArray chainDocument(int n, bool descending = false)
{
    QByteArray supports;
    supports.reserve(n * 170);
    for (int i = 0; i < n; ++i) {
        const int z = descending ? i : n - i;
        supports += "<Support><TopPoint x=\"0\" y=\"0\" z=\"" + QByteArray::number(z + 1) +
                    "\"/><BottomPoint x=\"0\" y=\"0\" z=\"" + QByteArray::number(z) +
                    "\"/><Radius mid=\"0.4\"/><Index>" + QByteArray::number(i) + "</Index>";
        const int next = descending ? i - 1 : i + 1;
        if (next >= 0 && next < n)
            supports += "<Next>" + QByteArray::number(next) + "</Next>";
        supports += "</Support>";
    }
    return SceneZip::document("<Supports>" + supports + "</Supports>");
}

// n grounded supports with a head, side by side: four parts each, and a foot.
QByteArray headsDocument(int n)
{
    QByteArray supports;
    supports.reserve(n * 420);
    for (int i = 0; i < n; ++i) {
        const QByteArray x = QByteArray::number(i % 300), y = QByteArray::number(i / 300);
        supports += "<Support><TopPoint x=\"" + x + "\" y=\"" + y + "\" z=\"9\"/><BottomPoint x=\"" + x + "\" y=\"" +
                    y +
                    "\" z=\"0\"/><TopNormal x=\"0\" y=\"0\" z=\"1\"/><BottomNormal x=\"0\" y=\"0\" z=\"-1\"/>"
                    "<Length top=\"1\" bottom=\"0.5\"/><Penetration top=\"0.6\"/><Radius mid=\"0.4\"/>"
                    "<AttachShape mid=\"Body\" bottom=\"Foot\"/><Index>" +
                    QByteArray::number(i * 5 + 3) + "</Index></Support>";
    }
    return SceneZip::document("<Supports>" + supports + "</Supports>");
}

// The system's factory, which raises a cancel flag when it builds its first body.
class CancellingFactory : public TevkGeneralSupportFactory1
{
public:
    explicit CancellingFactory(std::atomic_bool& cancel) : m_cancel(cancel) {}
    QSharedPointer<TevkSupportBody> createSupportBodyInstance(TevkSupportParam::SupportShape shape,
                                                              QVector3D startPoint, QVector3D endPoint,
                                                              float radius) override
    {
        ++bodies;
        m_cancel.store(true);
        return TevkGeneralSupportFactory1::createSupportBodyInstance(shape, startPoint, endPoint, radius);
    }
    int bodies = 0;

private:
    std::atomic_bool& m_cancel;
};

} // namespace

class TestProjectReader : public QObject
{
    Q_OBJECT
private slots:
    void versions_data();
    void versions();
    void rotationByVersion();
    void models();
    void mirror_data();
    void mirror();
    void hostilePlacementsDropTheirObject_data();
    void hostilePlacementsDropTheirObject();
    void currentRanges();
    void legacyRanges_data();
    void legacyRanges();
    void legacyInfillByVersion_data();
    void legacyInfillByVersion();
    void supportChains();
    void baseFallbackSkipsUnsetPoints();
    void nextCycleDropped();
    void braceLoopDropped();
    void badSupportsDropped_data();
    void badSupportsDropped();
    void hostileRangesAreDropped_data();
    void hostileRangesAreDropped();
    void nonFiniteGeometryIsDropped();
    void failures_data();
    void archiveRefusalsInPlainWords_data();
    void archiveRefusalsInPlainWords();
    void failures();
    void truncatedDocumentIsDamaged();
    void entryExpansionCapped();
    void canceled();
    void longChainsLinkInLinearTime_data();
    void longChainsLinkInLinearTime();
    void longChainIsFreedWithoutRecursion();
    void canceledWhileBuildingParts();
    void partsJoinTheirGroupInLinearTime();
    void partsKeepTheirDrawingOrder();
    void supportCountIsCapped();
    void declaredSizeIsNotTrusted();
    void recordsThatDeflateWellStillOpen();
    void fuzzFixtures_data();
    void fuzzFixtures();
};

void TestProjectReader::versions_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("isNew");
    QTest::newRow("0.9.9.9") << "0.9.9.9" << true;
    QTest::newRow("0.9.9.0") << "0.9.9.0" << true;
    QTest::newRow("0.10.0.0") << "0.10.0.0" << true;
    QTest::newRow("2.6.1.11") << "2.6.1.11" << true;
    QTest::newRow("abc") << "abc" << true;
    QTest::newRow("0.9.8.99") << "0.9.8.99" << false;
    QTest::newRow("0.8") << "0.8" << false;
    QTest::newRow("empty") << "" << false;
}

void TestProjectReader::versions()
{
    QFETCH(QString, version);
    QFETCH(bool, isNew);
    QCOMPARE(TevkSceneImporterCore::checkNewVersion(version), isNew);
}

void TestProjectReader::rotationByVersion()
{
    // Newer files store Euler angles, older ones rotations about the fixed axes: the two agree
    // about a single axis and differ for a combined rotation.
    auto attitude = [](const QByteArray& rotation, const QByteArray& version) {
        const Read read = readDocument(
            SceneZip::document("<Transform><Rotation " + rotation + "/></Transform>", QByteArray(), version));
        return read.status == -1 ? read.scene.models.at(0).objects.at(0).instance->getAttitude() : QQuaternion();
    };
    const QQuaternion single = QQuaternion::fromEulerAngles(30, 0, 0);
    QVERIFY(qFuzzyCompare(attitude("x=\"30\" y=\"0\" z=\"0\"", "2.6.1.11"), single));
    QVERIFY(qFuzzyCompare(attitude("x=\"30\" y=\"0\" z=\"0\"", "0.9.8.99"), single));
    const QQuaternion newer = attitude("x=\"30\" y=\"40\" z=\"50\"", "2.6.1.11");
    const QQuaternion older = attitude("x=\"30\" y=\"40\" z=\"50\"", "0.9.8.99");
    QVERIFY(qFuzzyCompare(newer, QQuaternion::fromEulerAngles(30, 40, 50)));
    // Older: X first, then Y, then Z about the fixed axes.
    const QQuaternion fixedAxes = QQuaternion::fromAxisAndAngle(0, 0, 1, 50) *
                                  QQuaternion::fromAxisAndAngle(0, 1, 0, 40) *
                                  QQuaternion::fromAxisAndAngle(1, 0, 0, 30);
    const QVector3D probe(1, 2, 3);
    QVERIFY(fuzzyEqual(older.rotatedVector(probe), fixedAxes.rotatedVector(probe)));
    QVERIFY(!fuzzyEqual(older.rotatedVector(probe), newer.rotatedVector(probe)));
}

void TestProjectReader::models()
{
    const Read read = readBytes(SceneZip::zip(SceneZip::fixture("two_models.xml")));
    QCOMPARE(read.status, -1);
    const auto& scene = read.scene;
    QVERIFY(!scene.damaged);
    QCOMPARE(scene.printerType, QStringLiteral("Tevk One"));
    QCOMPARE(scene.models.size(), 2);
    QCOMPARE(scene.models.at(0).name, QStringLiteral("cube.stl"));
    QCOMPARE(scene.models.at(0).objects.size(), 3);
    QCOMPARE(scene.models.at(1).objects.size(), 1);
    const TevkModelData* cube = scene.models.at(0).modelData.data();
    QCOMPARE(cube->getVertexArray()->size(), 4);
    QCOMPARE(*cube->getIndexArray(), (QVector<unsigned int>{0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3}));
    QCOMPARE(cube->getValueUnit(), QString());

    // Every object of a model draws the one mesh record.
    for (const auto& object : scene.models.at(0).objects) {
        QCOMPARE(object.instance->getNumChildren(), 1u);
        QCOMPARE(object.instance->getChild(0).data(), static_cast<TevkNode*>(scene.models.at(0).modelData.data()));
        QVERIFY(!object.supports);
        QVERIFY(!object.supportGroup);
    }
    const TevkModelInstance& second = *scene.models.at(0).objects.at(1).instance;
    QCOMPARE(second.getValueUnit(), QStringLiteral("inch"));
    QCOMPARE(second.getMirrorFlag(), 1);
    QCOMPARE(second.getPosition(), QVector3D(-10, 5, 0));
    QCOMPARE(second.getScale(), QVector3D(2, 2, 2));
    QVERIFY(qFuzzyCompare(second.getAttitude(), QQuaternion::fromEulerAngles(0, 90, 0)));
    QCOMPARE(scene.models.at(0).objects.at(0).instance->getPosition(), QVector3D(1.5f, 0, 0));
}

void TestProjectReader::mirror_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("flag");
    QTest::newRow("TRUE") << QByteArray("TRUE") << 1;
    QTest::newRow("FALSE") << QByteArray("FALSE") << 0;
    QTest::newRow("true is not a number") << QByteArray("true") << 0;
    QTest::newRow("5") << QByteArray("5") << 5;
    QTest::newRow("9 keeps the axis bits") << QByteArray("9") << 1;
    QTest::newRow("-1 keeps the axis bits") << QByteArray("-1") << 7;
}

void TestProjectReader::mirror()
{
    QFETCH(QByteArray, text);
    QFETCH(int, flag);
    const Read read = readDocument(SceneZip::document("<Mirror>" + text + "</Mirror>"));
    QCOMPARE(read.status, -1);
    QCOMPARE(read.scene.models.at(0).objects.at(0).instance->getMirrorFlag(), flag);
}

void TestProjectReader::hostilePlacementsDropTheirObject_data()
{
    QTest::addColumn<QByteArray>("transform");
    QTest::newRow("translation NaN") << QByteArray("<Translation x=\"3\" y=\"nan\" z=\"1\"/>");
    QTest::newRow("translation infinite") << QByteArray("<Translation x=\"inf\" y=\"0\" z=\"0\"/>");
    QTest::newRow("translation past the float range") << QByteArray("<Translation x=\"0\" y=\"-1e308\" z=\"0\"/>");
    QTest::newRow("translation of 10 km") << QByteArray("<Translation x=\"1e7\" y=\"0\" z=\"0\"/>");
    QTest::newRow("rotation infinite") << QByteArray("<Rotation x=\"0\" y=\"inf\" z=\"0\"/>");
    QTest::newRow("rotation NaN") << QByteArray("<Rotation x=\"nan\" y=\"20\" z=\"0\"/>");
    QTest::newRow("scale 0") << QByteArray("<Scale x=\"1\" y=\"0\" z=\"1\"/>");
    QTest::newRow("scale NaN") << QByteArray("<Scale x=\"nan\" y=\"1\" z=\"1\"/>");
    QTest::newRow("scale negative") << QByteArray("<Scale x=\"1\" y=\"1\" z=\"-2\"/>");
    QTest::newRow("scale 1e30") << QByteArray("<Scale x=\"1e30\" y=\"1e30\" z=\"1e30\"/>");
}

void TestProjectReader::hostilePlacementsDropTheirObject()
{
    // The first object has the hostile value and supports; the second is sound. The first is
    // left out with its supports, the file says so once, and the second loads as it is.
    QFETCH(QByteArray, transform);
    QByteArray document =
        SceneZip::document("<Transform>" + transform + "</Transform><Supports>" + grounded(1) + "</Supports>");
    document.replace("</Object></Objects>", "</Object><Object><Transform><Translation x=\"3\" y=\"4\" z=\"0\"/>"
                                            "<Scale x=\"2\" y=\"2\" z=\"2\"/></Transform></Object></Objects>");
    SceneLog::Capture log;
    const Read read = readDocument(document);
    QCOMPARE(read.status, -1);
    QVERIFY(read.scene.dropped);
    QCOMPARE(read.scene.models.size(), 1);
    QCOMPARE(read.scene.models.at(0).objects.size(), 1);
    const TevkModelInstance& kept = *read.scene.models.at(0).objects.at(0).instance;
    QCOMPARE(kept.getPosition(), QVector3D(3, 4, 0));
    QCOMPARE(kept.getScale(), QVector3D(2, 2, 2));
    QVERIFY(read.supports.size() == 1 && read.supports.at(0).isEmpty());
    QCOMPARE(log.lines(QtWarningMsg).size(), 1);
    QVERIFY(log.has(QtWarningMsg, {"test.tevk", "an object whose"}));

    // Alone in its model, the object takes the model with it; the file still opens.
    const Read alone = readDocument(SceneZip::document("<Transform>" + transform + "</Transform>"));
    QCOMPARE(alone.status, -1);
    QVERIFY(alone.scene.dropped);
    QVERIFY(alone.scene.models.isEmpty());
}

void TestProjectReader::currentRanges()
{
    // The current list wins over the legacy one.
    const Read read = readBytes(SceneZip::zip(SceneZip::fixture("two_models.xml")));
    QCOMPARE(read.status, -1);
    const auto& segments = read.scene.segments;
    QCOMPARE(segments.size(), 2);
    QCOMPARE(read.scene.selectedSegment, 1);
    QCOMPARE(segments.at(0).upRatio, 0.5);
    QCOMPARE(segments.at(1).downRatio, 0.5);
    QCOMPARE(segments.at(1).ledPower, 200);
    QCOMPARE(segments.at(1).height, 8);
    QCOMPARE(segments.at(1).offsetX, 1.05f);
    QVERIFY(segments.at(1).pause && segments.at(1).jvx);
    QCOMPARE(segments.at(1).preferenceName, QStringLiteral("Default"));

    // Offsets out of band read as neutral, a missing LED power as 0, and a selection past the
    // list as none.
    const Read odd = readDocument(SceneZip::document(
        QByteArray(),
        "<NewSegments Selected=\"7\"><NewSegment UpRatio=\"0.5\" Thickness=\"0.05\" OffsetX=\"1.2\" "
        "OffsetY=\"0.5\"/><NewSegment DownRatio=\"0.5\" UpRatio=\"1\" Thickness=\"0.05\" OffsetX=\"nan\"/>"
        "</NewSegments>"));
    QCOMPARE(odd.status, -1);
    QCOMPARE(odd.scene.segments.size(), 2);
    QCOMPARE(odd.scene.selectedSegment, -1);
    QCOMPARE(odd.scene.segments.at(0).offsetX, 1.0f);
    QCOMPARE(odd.scene.segments.at(0).offsetY, 1.0f);
    QCOMPARE(odd.scene.segments.at(0).ledPower, 0);
    QCOMPARE(odd.scene.segments.at(1).offsetX, 1.0f);

    const Read unselected = readDocument(
        SceneZip::document(QByteArray(), "<NewSegments><NewSegment UpRatio=\"1\" Thickness=\"0.1\"/></NewSegments>"));
    QCOMPARE(unselected.scene.selectedSegment, 0);
}

void TestProjectReader::legacyRanges_data()
{
    QTest::addColumn<QByteArray>("selected");
    QTest::addColumn<int>("expected");
    QTest::newRow("selected 1: the upper range") << QByteArray("Selected=\"1\"") << 1;
    QTest::newRow("selected 2: the lower range") << QByteArray("Selected=\"2\"") << 0;
    QTest::newRow("selected -1: none") << QByteArray("Selected=\"-1\"") << -1;
    QTest::newRow("selected 7: names none") << QByteArray("Selected=\"7\"") << -1;
    QTest::newRow("no selection: one past the list") << QByteArray() << -1;
    QTest::newRow("selected at the int limit") << QByteArray("Selected=\"-2147483648\"") << -1;
}

void TestProjectReader::legacyRanges()
{
    QFETCH(QByteArray, selected);
    QFETCH(int, expected);
    const QByteArray slice = "<Segments " + selected + ">" + segment(1, 600, 1) +
                             segment(0.4, 255, 2, "LEDPower=\"100\" JVX=\"1\"") + segment(0, -15, 3) +
                             "</Segments><NewSegments Selected=\"0\"/>";
    const Read read = readDocument(SceneZip::document(QByteArray(), slice));
    QCOMPARE(read.status, -1);
    const auto& segments = read.scene.segments;
    QCOMPARE(segments.size(), 2);
    QCOMPARE(read.scene.selectedSegment, expected);
    // Bottom range first: [0, 0.4] with the third entry's values, [0.4, 1] with the second's.
    QCOMPARE(segments.at(0).downRatio, 0.0);
    QCOMPARE(segments.at(0).upRatio, 0.4);
    QCOMPARE(segments.at(0).resinType, 3);
    QCOMPARE(segments.at(0).height, -1);
    QCOMPARE(segments.at(0).ledPower, 250);
    QVERIFY(!segments.at(0).jvx);
    QCOMPARE(segments.at(1).downRatio, 0.4);
    QCOMPARE(segments.at(1).upRatio, 1.0);
    QCOMPARE(segments.at(1).resinType, 2);
    QCOMPARE(segments.at(1).height, 25);
    QCOMPARE(segments.at(1).ledPower, 100);
    QVERIFY(segments.at(1).jvx);
    QCOMPARE(segments.at(1).offsetX, 1.0f);

    // One range in the legacy list is no range at all.
    const Read single = readDocument(SceneZip::document(QByteArray(), "<Segments Selected=\"1\">" + segment(1, 250, 1) +
                                                                          segment(0, 250, 1) + "</Segments>"));
    QVERIFY(single.scene.segments.isEmpty());
    QCOMPARE(single.scene.selectedSegment, -1);
}

void TestProjectReader::legacyInfillByVersion_data()
{
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<QByteArray>("hollowing");
    QTest::addColumn<int>("infill");
    QTest::newRow("1.1.9, switch on") << QByteArray("1.1.9") << QByteArray("Hollowing=\"1\"") << 0;
    QTest::newRow("1.1.9, switch off") << QByteArray("1.1.9") << QByteArray("Hollowing=\"20\"") << 10;
    QTest::newRow("1.15.0 reads as 1.15") << QByteArray("1.15.0") << QByteArray("Hollowing=\"20\"") << 10;
    QTest::newRow("1.1.9, missing") << QByteArray("1.1.9") << QByteArray() << 10;
    QTest::newRow("1.2") << QByteArray("1.2") << QByteArray("Hollowing=\"20\"") << 20;
    QTest::newRow("2.6.1.11") << QByteArray("2.6.1.11") << QByteArray("Hollowing=\"20\"") << 20;
    QTest::newRow("2.6.1.11, missing") << QByteArray("2.6.1.11") << QByteArray() << 0;
}

void TestProjectReader::legacyInfillByVersion()
{
    QFETCH(QByteArray, version);
    QFETCH(QByteArray, hollowing);
    QFETCH(int, infill);
    const QByteArray slice = "<Segments Selected=\"-1\">" + segment(1, 0, 0) + segment(0.5, 0, 0) +
                             segment(0, 0, 0, hollowing) + "</Segments>";
    const Read read = readDocument(SceneZip::document(QByteArray(), slice, version));
    QCOMPARE(read.status, -1);
    QCOMPARE(read.scene.segments.size(), 2);
    QCOMPARE(read.scene.segments.at(0).infill, infill);
}

void TestProjectReader::supportChains()
{
    const Read read = readBytes(SceneZip::zip(SceneZip::fixture("supports.xml")));
    QCOMPARE(read.status, -1);
    QCOMPARE(read.supports.size(), 1);
    const TevkSupportTreeDataList& nodes = read.supports.at(0);

    // 4 + 1 (head chain with foot), 4 (head chain continuing), 2 (body with foot), 4 + 3 (ends on
    // the model), 1 brace, 1 little support, 1 base.
    QCOMPARE(nodes.size(), 21);
    QVector<int> types;
    for (const auto& node : nodes)
        types.append(node->type);
    QCOMPARE(types, (QVector<int>{1, 2, 3, 4, 5, 1, 2, 3, 4, 4, 5, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11}));

    // The grounded chain: touch radius half the penetration, head tip half of that (HeadType 5).
    const auto& touch = nodes.at(0);
    const auto& head = nodes.at(1);
    const auto& joint = nodes.at(2);
    const auto& body = nodes.at(3);
    const auto& foot = nodes.at(4);
    QCOMPARE(touch->startPoint, QVector3D(2, 2, 10));
    QCOMPARE(touch->upRadius, 0.3f);
    QCOMPARE(head->upRadius, 0.15f);
    QCOMPARE(head->downRadius, 0.4f);
    QCOMPARE(head->endPoint, QVector3D(2, 2, 9));
    QCOMPARE(head->length, 1.0f);
    QCOMPARE(joint->startPoint, QVector3D(2, 2, 9));
    QCOMPARE(body->startPoint, QVector3D(2, 2, 9));
    QCOMPARE(body->endPoint, QVector3D(2, 2, 0.5f));
    QCOMPARE(body->direction, QVector3D(0, 0, -1));
    QCOMPARE(body->length, 8.5f);
    QCOMPARE(body->shape, 2);
    QCOMPARE(foot->startPoint, QVector3D(2, 2, 0.5f));
    QCOMPARE(foot->endPoint, QVector3D(2, 2, 0));
    QCOMPARE(foot->baseStyle, 2);
    QCOMPARE(foot->shape, 0); // laid into the stored base by the build
    QCOMPARE(touch->getNext(), head);
    QCOMPARE(head->getNext(), joint);
    QCOMPARE(joint->getNext(), body);
    QCOMPARE(body->getNext(), foot);
    QCOMPARE(foot->previous, (QVector<QSharedPointer<Node>>{body}));

    // Support 7 continues into support 8.
    const auto& continuing = nodes.at(8);
    const auto& lower = nodes.at(9);
    QCOMPARE(continuing->getNext(), lower);
    QVERIFY(lower->previous.contains(continuing));

    // The chain that ends on the model.
    const auto& lowerJoint = nodes.at(15);
    const auto& lowerHead = nodes.at(16);
    const auto& lowerTouch = nodes.at(17);
    QCOMPARE(nodes.at(14)->getNext(), lowerJoint);
    QCOMPARE(lowerJoint->startPoint, QVector3D(2, 6, 4.8f));
    QCOMPARE(lowerHead->startPoint, QVector3D(2, 6, 4));
    QCOMPARE(lowerHead->endPoint, QVector3D(2, 6, 4.8f));
    QCOMPARE(lowerHead->length, 0.8f);
    QCOMPARE(lowerTouch->startPoint, QVector3D(2, 6, 4));
    QCOMPARE(lowerTouch->upRadius, 0.3f);

    // The brace joins the bodies of 3 and 8, in the stored order, and both bodies hold it.
    const auto& brace = nodes.at(18);
    QCOMPARE(brace->connectedParts, (QVector<Node*>{body.data(), lower.data()}));
    QVERIFY(body->connections.contains(brace));
    QVERIFY(lower->connections.contains(brace));
    QCOMPARE(brace->length, QVector3D(4, 0, -2).length());
    QCOMPARE(brace->upRadius, 0.3f);

    const auto& little = nodes.at(19);
    QCOMPARE(little->shape, 2);
    QCOMPARE(little->upRadius, 0.2f);

    const auto& base = nodes.at(20);
    QCOMPARE(base->baseStyle, 2);
    QCOMPARE(base->upRadius, 1.2f);
    QCOMPARE(base->length, 0.8f);
    QCOMPARE(base->basePoints, (QVector<QVector3D>{QVector3D(2, 2, 0), QVector3D(6, 2, 0)}));

    // Every record came back as parts: one each, three for the little support, and the stored
    // base laid under the two feet.
    const auto& object = read.scene.models.at(0).objects.at(0);
    QVERIFY(object.supports);
    QVERIFY(object.supportGroup);
    QCOMPARE(object.supports->size(), 23);
    for (int i = 0; i < object.supports->size(); ++i)
        QCOMPARE(object.supports->at(i)->index(), i);
    QCOMPARE(touch->getSupportInstance()->treeRelation(), touch);
    QCOMPARE(object.supports->last()->treeRelation()->type, int(Node::Base));
    QCOMPARE(object.supports->last()->treeRelation()->baseStyle, 2);
}

void TestProjectReader::baseFallbackSkipsUnsetPoints()
{
    // A Foundation without Info takes the lower ends at height 0; touch points and joints have
    // none, and their unset (0, 0, 0) must not become a base point.
    const Read read = readDocument(SceneZip::document("<Supports>" + grounded(1) +
                                                      "</Supports><Foundation/><Foundation><Data x=\"9\" y=\"9\" "
                                                      "z=\"0\"/></Foundation>"));
    QCOMPARE(read.status, -1);
    const auto bases = ofType(read.supports.at(0), Node::Base);
    QCOMPARE(bases.size(), 2);
    QCOMPARE(bases.at(0)->basePoints, (QVector<QVector3D>{QVector3D(1, 1, 0)}));
    QCOMPARE(bases.at(1)->basePoints, (QVector<QVector3D>{QVector3D(9, 9, 0), QVector3D(1, 1, 0)}));
    QCOMPARE(bases.at(0)->baseStyle, 4);
    QCOMPARE(bases.at(0)->length, 0.5f);
    QCOMPARE(bases.at(0)->upRadius, 1.0f);
}

void TestProjectReader::nextCycleDropped()
{
    // 1 continues into 2 and 2 into 1: the second link would make each own the other.
    QByteArray chains;
    for (int i : {1, 2}) {
        chains += support("<TopPoint x=\"0\" y=\"0\" z=\"9\"/><BottomPoint x=\"0\" y=\"0\" z=\"5\"/>"
                          "<Radius mid=\"0.4\"/><Index>" +
                          QByteArray::number(i) + "</Index><Next>" + QByteArray::number(3 - i) + "</Next>");
    }
    chains += support("<TopPoint x=\"0\" y=\"0\" z=\"9\"/><BottomPoint x=\"0\" y=\"0\" z=\"5\"/>"
                      "<Radius mid=\"0.4\"/><Index>4</Index><Next>4</Next>");
    QWeakPointer<Node> watched;
    {
        const Read read = readDocument(SceneZip::document("<Supports>" + chains + "</Supports>"));
        QCOMPARE(read.status, -1);
        const auto bodies = ofType(read.supports.at(0), Node::Body);
        QCOMPARE(bodies.size(), 3);
        QCOMPARE(bodies.at(0)->getNext(), bodies.at(1));
        QVERIFY(bodies.at(1)->previous.contains(bodies.at(0)));
        QVERIFY(!bodies.at(1)->getNext());
        QVERIFY(bodies.at(0)->previous.isEmpty());
        QVERIFY(!bodies.at(2)->getNext());
        QVERIFY(bodies.at(2)->previous.isEmpty());
        watched = bodies.at(0);
    }
    // Nothing but the lists held the records: no ring of owners keeps them alive.
    QVERIFY(watched.isNull());
}

void TestProjectReader::braceLoopDropped()
{
    // A brace that names itself as an end, and one that joins a body said to continue into it.
    const QByteArray rod =
        "<TopPoint x=\"0\" y=\"0\" z=\"4\"/><BottomPoint x=\"3\" y=\"0\" z=\"2\"/><Radius mid=\"0.3\"/>";
    const QByteArray supports = grounded(1) +
                                support(rod + "<Index>5</Index><Connections index1=\"5\" index2=\"1\"/>") +
                                support("<TopPoint x=\"0\" y=\"0\" z=\"9\"/><BottomPoint x=\"0\" y=\"0\" z=\"5\"/>"
                                        "<Radius mid=\"0.4\"/><Index>2</Index><Next>6</Next>") +
                                support(rod + "<Index>6</Index><Connections index1=\"2\" index2=\"1\"/>");
    QWeakPointer<Node> watched;
    {
        const Read read = readDocument(SceneZip::document("<Supports>" + supports + "</Supports>"));
        QCOMPARE(read.status, -1);
        const auto braces = ofType(read.supports.at(0), Node::Connection);
        QCOMPARE(braces.size(), 2);
        QCOMPARE(braces.at(0)->connectedParts.size(), 1);
        QVERIFY(braces.at(0)->connections.isEmpty());
        // A chain continues into a body only: body 2's link into the brace is dropped, so the
        // brace owns nothing and may join both bodies.
        const auto bodies = ofType(read.supports.at(0), Node::Body);
        QCOMPARE(bodies.size(), 2);
        QVERIFY(!bodies.at(1)->getNext());
        QVERIFY(braces.at(1)->previous.isEmpty());
        QCOMPARE(braces.at(1)->connectedParts, (QVector<Node*>{bodies.at(1).data(), bodies.at(0).data()}));
        QVERIFY(read.scene.dropped);
        watched = braces.at(1);
    }
    QVERIFY(watched.isNull());
}

void TestProjectReader::badSupportsDropped_data()
{
    QTest::addColumn<QByteArray>("object");
    QTest::addColumn<int>("kept");
    const QByteArray good = grounded(1);
    QTest::newRow("sound") << "<Supports>" + good + "</Supports>" << 5;
    QTest::newRow("foot laid into a base")
        << "<Supports>" + grounded(1, "0.4", "x=\"1\" y=\"1\" z=\"9\"", "") + "</Supports>" << 5;
    QTest::newRow("point not finite") << "<Supports>" + good + grounded(2, "0.4", "x=\"inf\" y=\"1\" z=\"9\"") +
                                             "</Supports>"
                                      << 0;
    QTest::newRow("radius 0") << "<Supports>" + good + grounded(2, "0") + "</Supports>" << 0;
    QTest::newRow("radius negative") << "<Supports>" + good + grounded(2, "-0.4") + "</Supports>" << 0;
    QTest::newRow("radius beyond float") << "<Supports>" + good + grounded(2, "1e300") + "</Supports>" << 0;
    // Read as 0 once, which passed every check.
    QTest::newRow("point beyond float") << "<Supports>" + good + grounded(2, "0.4", "x=\"1\" y=\"1e39\" z=\"9\"") +
                                               "</Supports>"
                                        << 0;
    QTest::newRow("radius beyond double") << "<Supports>" + good + grounded(2, "1e400") + "</Supports>" << 0;
    QTest::newRow("touch radius 0") << "<Supports>" +
                                           support("<TopPoint x=\"1\" y=\"1\" z=\"9\"/><Length top=\"1\"/>"
                                                   "<Penetration top=\"12\"/><Radius mid=\"0.4\"/>") +
                                           "</Supports>"
                                    << 0;
    QTest::newRow("base style 0") << "<Supports>" + good +
                                         "</Supports><Foundation><Info BaseType=\"0\" BaseThickness=\"1\" "
                                         "BaseDiameter=\"1\"/><Data x=\"1\" y=\"1\" z=\"0\"/></Foundation>"
                                  << 0;
    QTest::newRow("base style 9 is full") << "<Supports>" + good +
                                                 "</Supports><Foundation><Info BaseType=\"9\" BaseThickness=\"1\" "
                                                 "BaseDiameter=\"1\"/><Data x=\"1\" y=\"1\" z=\"0\"/></Foundation>"
                                          << 6;
    QTest::newRow("base thickness 0") << "<Supports>" + good +
                                             "</Supports><Foundation><Info BaseType=\"2\" BaseThickness=\"0\" "
                                             "BaseDiameter=\"1\"/><Data x=\"1\" y=\"1\" z=\"0\"/></Foundation>"
                                      << 0;
    QByteArray points;
    for (int i = 0; i <= TevkSceneImporterCore::kMaxBasePoints; ++i)
        points += "<Data x=\"" + QByteArray::number(i) + "\" y=\"0\" z=\"0\"/>";
    QTest::newRow("10001 base points")
        << "<Supports>" + good +
               "</Supports><Foundation><Info BaseType=\"2\" BaseThickness=\"1\" BaseDiameter=\"1\"/>" + points +
               "</Foundation>"
        << 0;
}

void TestProjectReader::badSupportsDropped()
{
    QFETCH(QByteArray, object);
    QFETCH(int, kept);
    // The second object is sound and keeps its supports whatever happens to the first.
    QByteArray document = SceneZip::document(object);
    document.replace("</Object></Objects>",
                     "</Object><Object><Supports>" + grounded(1) + "</Supports></Object></Objects>");
    SceneLog::Capture log;
    const Read read = readDocument(document);
    QCOMPARE(read.status, -1);
    QCOMPARE(read.scene.models.at(0).objects.size(), 2);
    QCOMPARE(read.supports.size(), 2);
    QCOMPARE(read.supports.at(0).size(), kept);
    QCOMPARE(read.supports.at(1).size(), 5);
    // The user is told when supports were left out, and the log says it once, naming the file.
    QCOMPARE(read.scene.dropped, kept == 0);
    QCOMPARE(log.lines(QtWarningMsg).size(), kept == 0 ? 1 : 0);
    if (kept == 0)
        QVERIFY(log.has(QtWarningMsg, {"test.tevk", "the supports of an object"}));
}

void TestProjectReader::hostileRangesAreDropped_data()
{
    QTest::addColumn<QByteArray>("slice");
    const QByteArray lower = "<NewSegment DownRatio=\"0\" UpRatio=\"0.5\" Thickness=\"0.05\" Exposure=\"2\"/>";
    auto upper = [](const QByteArray& values) { return "<NewSegment DownRatio=\"0.5\" " + values + "/>"; };
    auto list = [&](const QByteArray& values) {
        return "<NewSegments Selected=\"1\">" + lower + upper(values) + "</NewSegments>";
    };
    QTest::newRow("thickness 1e-300") << list("UpRatio=\"1\" Thickness=\"1e-300\" Exposure=\"2\"");
    QTest::newRow("thickness -1") << list("UpRatio=\"1\" Thickness=\"-1\" Exposure=\"2\"");
    QTest::newRow("thickness NaN") << list("UpRatio=\"1\" Thickness=\"nan\" Exposure=\"2\"");
    QTest::newRow("thickness of 5 mm") << list("UpRatio=\"1\" Thickness=\"5\" Exposure=\"2\"");
    QTest::newRow("exposure NaN") << list("UpRatio=\"1\" Thickness=\"0.05\" Exposure=\"nan\"");
    QTest::newRow("exposure beyond float") << list("UpRatio=\"1\" Thickness=\"0.05\" Exposure=\"1e39\"");
    QTest::newRow("exposure negative") << list("UpRatio=\"1\" Thickness=\"0.05\" Exposure=\"-3\"");
    QTest::newRow("up ratio 1e308") << list("UpRatio=\"1e308\" Thickness=\"0.05\" Exposure=\"2\"");
    QTest::newRow("down above up") << list("UpRatio=\"0.25\" Thickness=\"0.05\" Exposure=\"2\"");
    QTest::newRow("pixel shrink infinite") << list("UpRatio=\"1\" Thickness=\"0.05\" PixelShrink=\"-inf\"");
    // The legacy list, by the same rules.
    QTest::newRow("legacy thickness 0") << "<Segments Selected=\"-1\">" + segment(1, 0, 0) + segment(0.5, 0, 0) +
                                               segment(0, 0, 0).replace("0.05", "0") + "</Segments>";
}

void TestProjectReader::hostileRangesAreDropped()
{
    QFETCH(QByteArray, slice);
    SceneLog::Capture log;
    const Read read = readDocument(SceneZip::document(QByteArray(), slice));
    QCOMPARE(read.status, -1);
    // The list goes whole: a range left out would leave a part of the model without one.
    QVERIFY(read.scene.segments.isEmpty());
    QCOMPARE(read.scene.selectedSegment, -1);
    QVERIFY(read.scene.dropped);
    QCOMPARE(read.scene.models.size(), 1);
    QCOMPARE(log.lines(QtWarningMsg).size(), 1);
    QVERIFY(log.has(QtWarningMsg, {"test.tevk", "height ranges"}));
}

void TestProjectReader::nonFiniteGeometryIsDropped()
{
    // Four triangles; vertex 3 is NaN, vertex 4 past the float range (once read as 0): the two
    // triangles that use them go, the rest keep their corners.
    QByteArray document = SceneZip::document(QByteArray());
    document.replace("<Vertex x=\"0\" y=\"1\" z=\"0\"/></Vertexes>",
                     "<Vertex x=\"0\" y=\"1\" z=\"0\"/><Vertex x=\"nan\" y=\"0\" z=\"0\"/>"
                     "<Vertex x=\"0\" y=\"0\" z=\"1e308\"/><Vertex x=\"0\" y=\"0\" z=\"1\"/></Vertexes>");
    document.replace("<Triangle v1=\"0\" v2=\"1\" v3=\"2\"/>",
                     "<Triangle v1=\"0\" v2=\"1\" v3=\"2\"/><Triangle v1=\"0\" v2=\"3\" v3=\"2\"/>"
                     "<Triangle v1=\"4\" v2=\"1\" v3=\"2\"/><Triangle v1=\"0\" v2=\"2\" v3=\"5\"/>");
    SceneLog::Capture log;
    const Read read = readDocument(document);
    QCOMPARE(read.status, -1);
    QVERIFY(read.scene.dropped);
    const TevkModelData& mesh = *read.scene.models.at(0).modelData;
    QCOMPARE(*mesh.getVertexArray(), (QVector<QVector3D>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
    QCOMPARE(*mesh.getIndexArray(), (QVector<unsigned int>{0, 1, 2, 0, 2, 3}));
    QCOMPARE(log.lines(QtWarningMsg).size(), 1);
    QVERIFY(log.has(QtWarningMsg, {"test.tevk", "2 triangles"}));

    // A model with no finite triangle left is no model; the file still opens.
    QByteArray none = SceneZip::document(QByteArray());
    none.replace("<Vertex x=\"0\" y=\"0\" z=\"0\"/>", "<Vertex x=\"inf\" y=\"0\" z=\"0\"/>");
    const Read empty = readDocument(none);
    QCOMPARE(empty.status, -1);
    QVERIFY(empty.scene.dropped);
    QVERIFY(empty.scene.models.isEmpty());
}

void TestProjectReader::failures_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray sound = SceneZip::fixture("two_models.xml");
    QTest::newRow("plain XML") << sound;
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("entry not XML") << SceneZip::zip("PK this is not a document at all");
    QTest::newRow("XML without Scene") << SceneZip::zip("<?xml version=\"1.0\"?><Project><Resource/></Project>");
    QTest::newRow("archive cut short") << SceneZip::zip(sound).left(200);
    QByteArray pastVertices = sound;
    pastVertices.replace("<Triangle v1=\"1\" v2=\"2\" v3=\"3\"/>", "<Triangle v1=\"1\" v2=\"2\" v3=\"4\"/>");
    QTest::newRow("index past the vertices") << SceneZip::zip(pastVertices);
    // A corner that is not a vertex number is damage too, not vertex 0.
    for (const char* triangle : {"<Triangle v1=\"1\" v2=\"2\" v3=\"x\"/>", "<Triangle v1=\"1\" v2=\"2\" v3=\"-1\"/>",
                                 "<Triangle v1=\"1\" v2=\"\" v3=\"3\"/>"}) {
        QByteArray bad = sound;
        bad.replace("<Triangle v1=\"1\" v2=\"2\" v3=\"3\"/>", triangle);
        QTest::newRow(triangle) << SceneZip::zip(bad);
    }
    QTest::newRow("empty Objects") << SceneZip::zip(
        SceneZip::document(QByteArray()).replace("<Objects><Object></Object></Objects>", "<Objects></Objects>"));
    QTest::newRow("empty vertex list") << SceneZip::zip(
        SceneZip::document(QByteArray())
            .replace("<Vertex x=\"0\" y=\"0\" z=\"0\"/><Vertex x=\"1\" y=\"0\" z=\"0\"/>"
                     "<Vertex x=\"0\" y=\"1\" z=\"0\"/>",
                     ""));
    QTest::newRow("model without triangles") << SceneZip::zip(
        SceneZip::document(QByteArray()).replace("<Triangles><Triangle v1=\"0\" v2=\"1\" v3=\"2\"/></Triangles>", ""));
}

void TestProjectReader::failures()
{
    QFETCH(QByteArray, bytes);
    const Read read = readBytes(bytes);
    QCOMPARE(read.status, int(TevkModelLoader::LoadFailed));
}

void TestProjectReader::archiveRefusalsInPlainWords_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason"); // after the file's name
    const QByteArray whole = SceneZip::zip(SceneZip::fixture("two_models.xml"));
    // No zip signature at the start and no end record: something else altogether.
    QTest::newRow("plain XML") << SceneZip::fixture("two_models.xml") << "not a project file.";
    QByteArray noise(4096, '\0');
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919 + 13) % 251);
    QTest::newRow("random bytes") << noise << "not a project file.";
    QTest::newRow("empty file") << QByteArray() << "the file is empty.";
    // A project whose end never arrived: the signature there, the end record missing or short.
    QTest::newRow("archive cut short") << whole.left(200) << "the project is cut off.";
    QTest::newRow("archive cut in half") << whole.left(whole.size() / 2) << "the project is cut off.";
    QTest::newRow("end record short") << whole.left(whole.size() - 10) << "the project is cut off.";
    // The end record whole, but pointing past the file for the list of contents.
    QTest::newRow("list of contents damaged")
        << QByteArray(whole).replace(whole.size() - 22 + 16, 4, QByteArray("\xff\xff\xff\x7f", 4))
        << "the project is damaged: its list of contents does not read.";
    QTest::newRow("archive with nothing in it")
        << QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0') << "not a project file: an archive with nothing in it.";
}

// What the user is told of a file that does not open as a project names what the file is in
// plain words, never the zip library's.
void TestProjectReader::archiveRefusalsInPlainWords()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    SceneLog::Capture log;
    TevkSceneImporterCore::Scene scene;
    QCOMPARE(TevkSceneImporterCore::readBuffer(bytes, TevkReadControl(), &scene), TevkReadControl::Status::Failed);
    QCOMPARE(log.lines(QtCriticalMsg), QStringList{"Loading Error: <buffer> " + reason});
}

void TestProjectReader::truncatedDocumentIsDamaged()
{
    // Cut inside the second model: the first loads, the broken one does not, and the result
    // says so.
    const QByteArray sound = SceneZip::fixture("two_models.xml");
    const int cut = sound.indexOf("<Model name=\"sheet.obj\">") + 120;
    const Read read = readBytes(SceneZip::zip(sound.left(cut)));
    QCOMPARE(read.status, -1);
    QVERIFY(read.scene.damaged);
    QCOMPARE(read.scene.models.size(), 1);
    QCOMPARE(read.scene.models.at(0).objects.size(), 3);
    QCOMPARE(read.scene.printerType, QStringLiteral("Tevk One"));

    const Read whole = readBytes(SceneZip::zip(sound));
    QVERIFY(!whole.scene.damaged);
}

void TestProjectReader::entryExpansionCapped()
{
    // A few kB that inflate past what any project holds are refused, not read to the end.
    QByteArray bomb = "<?xml version=\"1.0\"?><Scene Version=\"2.6.1.11\"><Resource>";
    bomb += QByteArray("<Fonts/>").repeated(3 << 20);
    bomb += "</Resource></Scene>";
    const QByteArray packed = SceneZip::zip(bomb);
    QVERIFY(packed.size() < bomb.size() / 100);
    const Read read = readBytes(packed);
    QCOMPARE(read.status, int(TevkModelLoader::LoadFailed));
}

void TestProjectReader::canceled()
{
    std::atomic_bool cancel{true};
    const Read read = readBytes(SceneZip::zip(SceneZip::fixture("two_models.xml")), &cancel);
    QCOMPARE(read.status, int(TevkModelLoader::LoadCanceled));
}

void TestProjectReader::longChainsLinkInLinearTime_data()
{
    QTest::addColumn<bool>("descending");
    QTest::newRow("ascending") << false;
    QTest::newRow("descending") << true;
}

void TestProjectReader::longChainsLinkInLinearTime()
{
    // 40 000 supports in one chain: checking each link by walking every record above it took
    // minutes. Linked once, in linear time, it takes well under a second; the bound leaves room
    // for a busy machine.
    QFETCH(bool, descending);
    constexpr int n = 40000;
    const QByteArray bytes = SceneZip::zip(chainDocument(n, descending));
    QElapsedTimer timer;
    timer.start();
    TevkSceneImporterCore::Scene scene;
    QCOMPARE(TevkSceneImporterCore::readBuffer(bytes, TevkReadControl(), &scene), TevkReadControl::Status::Ok);
    const qint64 elapsed = timer.elapsed();
    QVERIFY(!scene.dropped);
    const TevkSupportTreeDataList& records = scene.models.at(0).objects.at(0).supports;
    QCOMPARE(records.size(), n);
    // The whole chain hangs together, top to bottom.
    QSharedPointer<Node> node = records.at(descending ? n - 1 : 0);
    int length = 1;
    while ((node = node->getNext()))
        ++length;
    QCOMPARE(length, n);
    QVERIFY2(elapsed < 10000, qPrintable(QStringLiteral("%1 ms").arg(elapsed)));
}

void TestProjectReader::longChainIsFreedWithoutRecursion()
{
    // Each record owns the one above it: freeing the lowest once freed the next inside its own
    // destructor, one frame per record, and a chain of 200 000 overflowed the stack.
    constexpr int n = 400000;
    QSharedPointer<Node> lowest = QSharedPointer<Node>::create();
    QSharedPointer<Node> held; // a record in the middle that something else still holds
    QWeakPointer<Node> top;
    QWeakPointer<Node> belowHeld;
    {
        QSharedPointer<Node> upper = lowest;
        for (int i = 1; i < n; ++i) {
            auto above = QSharedPointer<Node>::create();
            above->next = upper;
            upper->previous.append(above);
            if (i == n / 2 - 1)
                belowHeld = upper;
            if (i == n / 2)
                held = above;
            // A brace on some of them, owned by its body, is freed with it.
            if (i % 1000 == 0)
                above->connections.append(QSharedPointer<Node>::create());
            upper = above;
        }
        top = upper;
    }
    lowest.reset();
    QVERIFY(belowHeld.isNull());
    // What is still held keeps everything it owns.
    QVERIFY(held);
    QVERIFY(!top.isNull());
    int above = 0;
    for (QSharedPointer<Node> node = held; !node->previous.isEmpty(); node = node->previous.first())
        ++above;
    QCOMPARE(above, n - n / 2 - 1);
    held.reset();
    QVERIFY(top.isNull());
}

void TestProjectReader::canceledWhileBuildingParts()
{
    // The flag raised once the parts are being built stops the build at its next record; it
    // was read once before the build began.
    std::atomic_bool cancel{false};
    CancellingFactory factory(cancel);
    TevkSceneImporter importer;
    importer.setCancelSource(&cancel);
    importer.setSupportFactory(&factory);
    int status = -1;
    try {
        importer.readSceneBytes(SceneZip::zip(chainDocument(200)), QStringLiteral("test.tevk"));
    } catch (TevkModelLoader::LoaderStatus thrown) {
        status = int(thrown);
    }
    QCOMPARE(status, int(TevkModelLoader::LoadCanceled));
    QCOMPARE(factory.bodies, 1);
}

void TestProjectReader::partsJoinTheirGroupInLinearTime()
{
    // Touch points are drawn before the other parts of a group, so each went to the front of the
    // group's list as it was built: a copy of the whole list per touch point. 300 000 of them
    // are built in well under a second, while the copying build needed minutes; the bound sits
    // between the two so that a machine loaded by a parallel build cannot fail it.
    constexpr int n = 300000;
    TevkSupportTreeDataList records;
    records.reserve(n);
    for (int i = 0; i < n; ++i) {
        auto touch = QSharedPointer<Node>::create();
        touch->type = Node::TopTouch;
        touch->upRadius = touch->length = 0.3f;
        records.append(touch);
    }
    BareFactory factory;
    TevkCreateSupportStrategy strategy;
    strategy.setTreeDataList(records);
    QElapsedTimer timer;
    timer.start();
    strategy.GenerateSupportsFromTreeData(&factory, false);
    const qint64 elapsed = timer.elapsed();
    QCOMPARE(int(strategy.supportContainer()->getNumChildren()), n);
    QCOMPARE(strategy.supportContainer()->getChild(0).data(),
             static_cast<TevkNode*>(strategy.supportInstanceList()->last().data()));
    QVERIFY2(elapsed < 30000, qPrintable(QStringLiteral("%1 ms").arg(elapsed)));
}

void TestProjectReader::partsKeepTheirDrawingOrder()
{
    // Added to the group at the end, the parts stand in the order one addition after the other
    // gives: the touch points, last built first, then the other parts as they were built.
    BareFactory factory;
    TevkSceneImporter importer;
    importer.setSupportFactory(&factory);
    const TevkSceneImporter::SceneRecord scene =
        importer.readSceneBytes(SceneZip::zip(headsDocument(40)), QStringLiteral("test.tevk"));
    const auto& object = scene.models.at(0).objects.at(0);
    QCOMPARE(object.supports->size(), 5 * 40);
    QVector<TevkNode*> expected;
    for (int i = object.supports->size() - 1; i >= 0; --i) {
        if (object.supports->at(i)->treeRelation()->type == Node::TopTouch)
            expected.append(object.supports->at(i).data());
    }
    for (const auto& part : *object.supports) {
        if (part->treeRelation()->type != Node::TopTouch)
            expected.append(part.data());
    }
    QVector<TevkNode*> children;
    for (const auto& child : object.supportGroup->getChildren())
        children.append(child.data());
    QCOMPARE(children, expected);
}

void TestProjectReader::supportCountIsCapped()
{
    auto read = [](int supports, int cap) {
        QBuffer buffer;
        buffer.setData(SceneZip::zip(chainDocument(supports)));
        TevkReadControl control;
        TevkSceneImporterCore core(control, QStringLiteral("test.tevk"));
        core.setMaxSupports(cap);
        TevkSceneImporterCore::Scene scene;
        return core.read(&buffer, &scene);
    };
    QCOMPARE(read(100, 100), TevkReadControl::Status::Ok);
    QCOMPARE(read(101, 100), TevkReadControl::Status::Failed);
    // Above the plates of 100 000 supports that the program saves and opens again.
    QVERIFY(TevkSceneImporterCore::kMaxSupports > 100000);
}

void TestProjectReader::declaredSizeIsNotTrusted()
{
    // 64 MB of nothing between two elements deflate to about 64 kB; the archive claims almost
    // 4 GB for them, which at 32 to 1 would allow far more than the whole.
    const QByteArray document =
        SceneZip::document(QByteArray()).replace("<Resource>", "<Resource>" + QByteArray(64 << 20, ' '));
    QByteArray bytes = SceneZip::zip(document);
    QVERIFY(bytes.size() < (1 << 20));
    bytes = SceneZip::declareCompressedSize(bytes, 0xFFFFFFF0u);
    SceneLog::Capture log;
    const Read read = readBytes(bytes);
    QCOMPARE(read.status, int(TevkModelLoader::LoadFailed));
    QVERIFY(log.has(QtCriticalMsg, {"test.tevk", "expands past"}));
}

void TestProjectReader::recordsThatDeflateWellStillOpen()
{
    // 500 000 vertices of one value take 25 MB and deflate a thousandfold: past what 32 to 1
    // of the packed size allows, but every byte of them is a vertex the file really holds.
    QByteArray document = SceneZip::document(QByteArray());
    constexpr int n = 500000;
    document.replace("<Vertex x=\"0\" y=\"1\" z=\"0\"/></Vertexes>",
                     "<Vertex x=\"0\" y=\"1\" z=\"0\"/>" +
                         QByteArray("<Vertex x=\"1.000000\" y=\"1.000000\" z=\"1.000000\"/>").repeated(n) +
                         "</Vertexes>");
    const QByteArray bytes = SceneZip::zip(document);
    QVERIFY(qint64(document.size()) > 32 * qint64(bytes.size()));
    QVERIFY(document.size() > (16 << 20));
    const Read read = readBytes(bytes);
    QCOMPARE(read.status, -1);
    QCOMPARE(read.scene.models.at(0).modelData->getVertexArray()->size(), n + 3);
}

void TestProjectReader::fuzzFixtures_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Archives as they come, and documents that the test puts into an archive as the harness does.
    for (const QString& target : {QStringLiteral("project"), QStringLiteral("project_document")}) {
        const QDir dir(QStringLiteral(TEVK_FIXTURES_DIR "/fuzz/") + target);
        for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
            if (name.endsWith(QLatin1String(".md")))
                continue;
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            QTest::newRow(qPrintable(target + '/' + name)) << (target == "project" ? bytes : SceneZip::zip(bytes));
        }
    }
}

void TestProjectReader::fuzzFixtures()
{
    // Each ends, loaded or refused, within the test's time; what loads is sound.
    QFETCH(QByteArray, bytes);
    const Read read = readBytes(bytes);
    QVERIFY(read.status == -1 || read.status == int(TevkModelLoader::LoadFailed));
    for (const auto& model : read.scene.models) {
        for (const QVector3D& v : *model.modelData->getVertexArray())
            QVERIFY(std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z()));
        for (const auto& object : model.objects) {
            const QVector3D scale = object.instance->getScale();
            QVERIFY(scale.x() > 0 && scale.y() > 0 && scale.z() > 0);
            QVERIFY(std::isfinite(object.instance->getPosition().length()));
        }
    }
    for (const SliceSegment& s : read.scene.segments)
        QVERIFY(s.thickness >= TevkSceneImporterCore::kMinThickness && std::isfinite(s.exposure));
}

TEVK_TEST_MAIN(TestProjectReader)
#include "tst_project_reader.moc"
