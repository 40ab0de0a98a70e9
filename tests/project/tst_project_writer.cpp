// The project file writer: the document it writes (checked against a golden file and by reading
// the written XML back), the mapping of support chains to elements, and above all that a save
// never costs the previous file: cancelled, refused and failing writes leave it byte-identical.
//
// Regenerate the golden file after an intended format change, from the build folder:
//     TEVK_REGENERATE_GOLDEN=1 QT_QPA_PLATFORM=offscreen tests/project/project_tst_project_writer goldenFile

#include "TevkModelData.h"
#include "TevkModelInstance.h"
#include "TevkProgressHandler.h"
#include "TevkSceneExporter.h"
#include "TevkSceneInfoManager.h"
#include "TevkSceneSnapshot.h"
#include "TevkSupportInstance.h"
#include "TevkSupportTreeData.h"
#include "TevkTestEnv.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest/QtTest>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>

#include <functional>
#include <memory>

namespace {

using Node = QSharedPointer<TevkSupportTreeData>;

// The arrays are copied into new shared vectors, so two calls with the same numbers still give two
// separate models. The indices are zero-based, three to a triangle, as the written v1, v2 and v3
// attributes show later.
QSharedPointer<TevkModelData> meshOf(const QVector<QVector3D>& vertices, const QVector<unsigned int>& indices)
{
    auto model = QSharedPointer<TevkModelData>::create();
    model->setVertexArray(QSharedPointer<QVector<QVector3D>>::create(vertices));
    model->setIndiceArray(QSharedPointer<QVector<unsigned int>>::create(indices));
    return model;
}

// One vertex on each axis with a different distance, so a swapped axis or a wrong vertex order
// shows up in the written text.
QSharedPointer<TevkModelData> triangleMesh()
{
    return meshOf({{1.5f, 0.0f, 0.0f}, {0.0f, 2.0f, 0.0f}, {0.0f, 0.0f, 3.0f}}, {0, 1, 2});
}

// n vertices along a line and a triangle fan over them.
QSharedPointer<TevkModelData> bigMesh(int n)
{
    // The vertices are laid out in rows of a hundred by integer division: vertex 250 is at (50, 2,
    // 0).
    QVector<QVector3D> vertices(n);
    for (int i = 0; i < n; ++i)
        vertices[i] = QVector3D(float(i % 100), float(i / 100), 0.0f);
    QVector<unsigned int> indices;
    // All triangles share vertex 0. The bound leaves n - 2 of them, so 300 vertices give 298
    // triangles, and an n below 3 gives none.
    for (int i = 1; i + 1 < n; ++i)
        indices << 0u << unsigned(i) << unsigned(i + 1);
    return meshOf(vertices, indices);
}

// Creates a new instance per call but keeps the given model, so passing one model twice gives two
// objects over one mesh. Mirror, scale and rotation stay at their defaults until a test sets them.
QSharedPointer<TevkModelInstance> placed(const QSharedPointer<TevkModelData>& model, const QVector3D& position,
                                         const QString& unit = QStringLiteral("millimeter"))
{
    auto instance = QSharedPointer<TevkModelInstance>::create();
    instance->addChild(model);
    instance->setPosition(position);
    instance->setValueUnit(unit);
    return instance;
}

// An instance's support list as the support manager keeps it: one scene part per node, numbered
// by its place in the list.
struct Supports
{
    // The list exists from the start, even with nothing in it. An empty list and no list at all
    // give different output: the first still writes a Supports element, the second writes none.
    Supports() : list(new QList<QSharedPointer<TevkSupportInstance>>) {}
    spSupportInstanceList list;

    // Builds the tree node and its scene part together. Fields without a parameter, such as shape,
    // basePoints and connectedParts, keep their defaults, and the tests set them on the returned
    // node afterwards.
    Node add(int type, const QVector3D& start = {}, const QVector3D& end = {}, float up = 1.0f, float down = 1.0f)
    {
        auto node = Node::create();
        node->type = type;
        node->startPoint = start;
        node->endPoint = end;
        node->upRadius = up;
        node->downRadius = down;
        // Touch points and joints start and end at the same place. Normalizing that zero vector is
        // well defined in Qt and gives the zero vector again.
        node->direction = (end - start).normalized();
        node->length = 0.5f;
        auto part = QSharedPointer<TevkSupportInstance>::create();
        part->setTreeRelation(node);
        // Read before the append, so the number equals the place the part is about to take: 0 for
        // the first. Tests rely on this when they expect fixed Index, Next and Connections values.
        part->setIndex(list->size());
        // Node and part refer to each other. The writer needs this way round to find the index of
        // a neighbouring node, and a node without it cannot be named in the file.
        node->supportInstance = part;
        list->append(part);
        return node;
    }
    // Sets both directions. A node has one next, which a second call for the same upper node
    // replaces, but a list of predecessors, whose first entry matters: it decides whether a body
    // is covered by a head or gets an element of its own.
    static void link(const Node& upper, const Node& lower)
    {
        upper->next = lower;
        lower->previous.append(upper);
    }
    // Touch point, head, joint and body from z down to z - 5; the body is returned.
    Node headChain(float x, float z, float touchRadius = 0.3f, float headRadius = 0.15f)
    {
        // The four parts take consecutive indices from the current list size: 0 to 3 in an empty
        // list, with the body at 3, and 4 to 7 for a second chain. The default radii give a tip
        // rate of 0.15 / 0.3, written as head type 5.
        Node touch = add(TevkSupportTreeData::TopTouch, {x, 0, z}, {x, 0, z}, touchRadius, touchRadius);
        Node head = add(TevkSupportTreeData::TopHead, {x, 0, z}, {x, 0, z - 1}, headRadius, 0.2f);
        Node joint = add(TevkSupportTreeData::TopJoint, {x, 0, z - 1}, {x, 0, z - 1});
        Node body = add(TevkSupportTreeData::Body, {x, 0, z - 1}, {x, 0, z - 5}, 0.4f, 0.4f);
        link(touch, head);
        link(head, joint);
        link(joint, body);
        return body;
    }
    Node foot(const Node& body)
    {
        // Continues straight down from the body's end. For headChain(2, 10) the body ends at z = 5
        // and the foot at z = 4.
        Node foot = add(TevkSupportTreeData::Foot, body->endPoint, body->endPoint - QVector3D(0, 0, 1), 0.5f, 0.8f);
        // Differs from the 0.5 that add() gives the other parts, so a test can tell the foot's
        // length from the head's.
        foot->length = 0.7f;
        link(body, foot);
        return foot;
    }
};

// Fields not set here keep the defaults of SliceSegment. The ratios run from 0 at the bottom to 1
// at the top, and neighbouring ranges share a border.
SliceSegment range(double down, double up, int height = 5)
{
    SliceSegment s;
    s.downRatio = down;
    s.upRatio = up;
    s.height = height;
    return s;
}

// The entry of the archive; empty when the archive is not one entry "scene.info".
QByteArray entryOf(const QString& path, QString* why = nullptr)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip)) {
        if (why)
            *why = "not a zip archive";
        return {};
    }
    const QStringList names = zip.getFileNameList();
    // Comparing the whole list rejects a renamed entry as well as a second one beside it.
    if (names != QStringList{"scene.info"}) {
        if (why)
            *why = "entries: " + names.join(", ");
        return {};
    }
    QuaZipFile entry(path, "scene.info");
    if (!entry.open(QIODevice::ReadOnly))
        return {};
    return entry.readAll();
}

// A parse error is reported as a warning and not as a test failure. The failing is left to the
// caller's own checks on the elements it expects.
QDomDocument documentOf(const QString& path)
{
    QDomDocument doc;
    QString error;
    if (!doc.setContent(entryOf(path), &error))
        qWarning() << "unreadable document:" << error;
    return doc;
}

// Lists direct children in document order and keeps duplicates, so comparing the result checks the
// order and the number of elements as well as their presence.
QStringList childNames(const QDomElement& element)
{
    QStringList names;
    for (QDomElement e = element.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        names << e.tagName();
    return names;
}

// Searches the whole document at any depth and matches the full tag name: "Segment" finds neither
// "Segments" nor "NewSegment".
QList<QDomElement> elements(const QDomDocument& doc, const QString& tag)
{
    QList<QDomElement> all;
    const QDomNodeList list = doc.elementsByTagName(tag);
    for (int i = 0; i < list.size(); ++i)
        all << list.at(i).toElement();
    return all;
}

QString attrs(const QDomElement& e, const QStringList& names)
{
    QStringList values;
    for (const QString& name : names)
        values << e.attribute(name, "<none>");
    return values.join(' ');
}

// A missing file and an empty file both read as empty, so the files that must survive a failed
// save are given some content first.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces what the file held and counts a short write as a failure. It also serves as a probe for
// whether a folder accepts new files.
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Passes bytes on to the zip entry until its budget is spent, then reports a write error, as a
// full disk would.
class FailingDevice : public QIODevice
{
public:
    // Opens itself, because QIODevice refuses writes on a closed device. The target must already
    // be open and must outlive this object, which does not own it.
    FailingDevice(QIODevice* target, qint64 budget) : m_target(target), m_budget(budget) { open(QIODevice::WriteOnly); }

protected:
    // Required by QIODevice. The device is opened for writing, so reading just reports an error.
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        // A chunk that would pass the budget is refused whole and not counted. With a budget of
        // 4000 and 3900 written, 200 bytes fail but a later 50 still go through, so the writer has
        // to remember the first error and cannot go by the last write alone.
        if (m_written + size > m_budget)
            return -1;
        m_written += size;
        return m_target->write(data, size);
    }

private:
    QIODevice* m_target;
    qint64 m_budget;
    qint64 m_written = 0;
};

// One progress call, with the handler's step and step count as they stood at that moment. The
// handler changes them later, so they have to be copied.
struct Report
{
    int step;
    int stepCount;
    float fraction;
};

// Keeps the step reports and ignores update(). The callback lets a test act from inside a running
// write, on the thread that is writing.
class RecordingHandler : public TevkProgressHandler
{
public:
    void update(float) override {}
    void stepUpdate(float fraction) override
    {
        reports.append({step, stepCount, fraction});
        // Runs after the report is stored, so a report that triggers a cancel is itself in the
        // list.
        if (onReport)
            onReport();
    }
    QVector<Report> reports;
    std::function<void()> onReport;
};

// The writer with its seams in use: an optional write budget and a recording progress handler.
class ProbedExporter : public TevkSceneExporter
{
public:
    qint64 budget = -1; // -1: no limit
    std::function<void()> onReport;
    // Null until a write asks for a handler, then the latest one. Tests read it after the write
    // has returned, so the exporter has to keep the handler alive beyond the end of the write.
    RecordingHandler* handler = nullptr;

protected:
    QIODevice* outputDevice(QIODevice* entry) override
    {
        // A budget of 0 is a real limit that refuses the first byte. Negative values turn the
        // limit off and leave the output path as it is in the plain exporter.
        if (budget < 0)
            return entry;
        // The device stays owned here and the caller gets a borrowed pointer. The next call
        // destroys it and starts a new budget count.
        m_device = std::make_unique<FailingDevice>(entry, budget);
        return m_device.get();
    }
    TevkProgressHandler* createProgressHandler() override
    {
        handler = new RecordingHandler;
        // Copied when the handler is made: changing onReport on the exporter later affects the
        // next handler, not one already in use.
        handler->onReport = onReport;
        return handler;
    }

private:
    std::unique_ptr<FailingDevice> m_device;
};

// Has to be created before the write it watches, since a spy sees just the signals sent after it
// is attached. The counts add up over several writes with the same exporter.
struct Outcome
{
    explicit Outcome(TevkSceneExporter& exporter)
        : finished(&exporter, &TevkSceneExporter::writeFileFinished),
          prepared(&exporter, &TevkSceneExporter::prepareSceneFileFinished),
          canceled(&exporter, &TevkSceneExporter::writeFileCanceled),
          failed(&exporter, &TevkSceneExporter::writeFileFailed)
    {
    }
    QSignalSpy finished, prepared, canceled, failed;
    // Comparing all four counts as one string also catches a signal that should not have come,
    // such as a finish after a cancel, and shows all of them when the test fails.
    QString summary() const
    {
        return QString("finished %1 prepared %2 canceled %3 failed %4")
            .arg(finished.count())
            .arg(prepared.count())
            .arg(canceled.count())
            .arg(failed.count());
    }
};

// Carries no models, height ranges or cancel token. Models come in through
// TevkSceneSnapshot::take, ranges and token are set directly by the tests that need them.
TevkDB::TevkSceneWriteInfo requestFor(const QString& path)
{
    TevkDB::TevkSceneWriteInfo info;
    info.path = path;
    info.printerType = "Tevk-One";
    return info;
}

// Without the last argument the record has no support list, and its object is written without a
// Supports element.
TevkDB::TevkModelInstanceWithSupports record(const QSharedPointer<TevkModelInstance>& instance, const QString& name,
                                             const spSupportInstanceList& supports = {})
{
    TevkDB::TevkModelInstanceWithSupports r;
    r.instance = instance;
    r.name = name;
    r.supports = supports;
    return r;
}

QString goldenPath()
{
    // The folder macro has to be a string literal, because it is joined to the rest of the path at
    // compile time.
    return QStringLiteral(TEVK_FIXTURES_DIR "/project/golden.tevk");
}

} // namespace

// Qt Test runs the private slots in the order declared here. A slot ending in _data runs first and
// supplies the rows for the test of the same name, which then runs once per row.
class TestProjectWriter : public QObject
{
    Q_OBJECT
private slots:
    void goldenFile();
    void meshesAndObjects();
    void groundedHeadChain();
    void chainsThatContinueOrEndOnTheModel();
    void bracesLittleSupportsAndBases();
    void headTypeAndExactTip_data();
    void headTypeAndExactTip();
    void writesTheSceneAsItWasWhenAsked();
    void brokenChainsAreLeftOut_data();
    void brokenChainsAreLeftOut();
    void heightRanges_data();
    void heightRanges();
    void progressPerMesh();
    void cancelDuringVertices_data();
    void cancelDuringVertices();
    void cancelWhileQueued_data();
    void cancelWhileQueued();
    void unwritableTarget_data();
    void unwritableTarget();
    void writeErrorKeepsTheOldFile_data();
    void writeErrorKeepsTheOldFile();
    void savingReplacesTheOldFile();
    void saveOnTheWorkerThread();
};

// The plate of the golden file: one triangle placed at (1.5, 0, 0), one grounded support with a
// base 1.5 mm thick, and one height range of lift height 25, selected.
static TevkDB::TevkSceneWriteInfo goldenRequest(const QString& path, Supports& supports)
{
    TevkDB::TevkSceneWriteInfo info = requestFor(path);
    supports.foot(supports.headChain(0.5f, 3.0f));
    Node base = supports.add(TevkSupportTreeData::Base);
    base->length = 1.5f;
    base->upRadius = 8.0f;
    base->baseStyle = 2;
    base->basePoints = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}};
    // Taken once the support list is complete, because the request keeps the plate as it is at
    // this call. The height ranges are not part of the snapshot and can follow.
    TevkSceneSnapshot::take({record(placed(triangleMesh(), {1.5f, 0, 0}), "triangle.stl", supports.list)}, info);
    SliceSegment s = range(0.0, 1.0, 25);
    info.segments << s;
    info.selectedSegment = 0;
    return info;
}

void TestProjectWriter::goldenFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("plate.tevk");
    Supports supports;
    TevkSceneExporter exporter;
    Outcome outcome(exporter);
    // A direct call on the test's own thread: the write is complete and the signals are counted
    // when it returns.
    exporter.onWriteSceneFile(goldenRequest(path, supports));
    QCOMPARE(outcome.summary(), QString("finished 1 prepared 0 canceled 0 failed 0"));
    QVERIFY(!QFile::exists(path + ".tmp"));

    // Copying does not overwrite an existing file, so the old golden file goes first. In such a
    // run the comparison at the end holds by itself, and the literal checks in between are what
    // still tests the writer.
    if (qEnvironmentVariableIsSet("TEVK_REGENERATE_GOLDEN")) {
        QFile::remove(goldenPath());
        QVERIFY(QFile::copy(path, goldenPath()));
    }

    // The container: one entry, deflated.
    QuaZip zip(path);
    QVERIFY(zip.open(QuaZip::mdUnzip));
    QCOMPARE(zip.getEntriesCount(), 1);
    QVERIFY(zip.goToFirstFile());
    QuaZipFileInfo64 info;
    QVERIFY(zip.getCurrentFileInfo(&info));
    QCOMPARE(info.name, QString("scene.info"));
    // Method 8 is deflate in the zip format; 0 would mean stored without compression.
    QCOMPARE(int(info.method), 8);
    QVERIFY(info.compressedSize < info.uncompressedSize);
    zip.close();

    const QByteArray written = entryOf(path);
    QVERIFY(written.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Scene Version=\"2.6.1.11\">"));
    // Checks the text itself, which reading the XML back would not show: six decimals for
    // vertices, plain numbers for transforms, two decimals for the base. The selected range is 0
    // in NewSegments but 1 in Segments, and lift height 25 is written as 250 there.
    for (const char* expected :
         {"<Vertex x=\"1.500000\" y=\"0.000000\" z=\"0.000000\"/>", "<Translation x=\"1.5\" y=\"0\" z=\"0\"/>",
          "BaseThickness=\"1.50\"", "<NewSegments Selected=\"0\">", "<Segments Selected=\"1\">", "Height=\"250\"",
          "\n    <Metadata>\n        <Printer PrinterType=\"Tevk-One\"/>"}) {
        QVERIFY2(written.contains(expected), expected);
    }
    // The trailing blank keeps "<Segments " out of the count, and "<NewSegment " does not match
    // either. One height range gives two entries, because the old list has an extra one at its
    // head.
    QCOMPARE(written.count("<Segment "), 2);

    // Everything else as the golden file has it (the archive's time stamp differs run to run).
    QString why;
    const QByteArray golden = entryOf(goldenPath(), &why);
    // Stops with the reason when the golden file is missing or malformed, before the comparison
    // prints a whole document as the difference.
    QVERIFY2(!golden.isEmpty(), qPrintable(why));
    QCOMPARE(QString::fromUtf8(written), QString::fromUtf8(golden));
}

void TestProjectWriter::meshesAndObjects()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("plate.tevk");
    // The same model object goes into two records, with the other model between them, so the
    // writer has to bring its instances together across the list.
    auto shared = triangleMesh();
    auto other = meshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 1, 2, 0, 2, 3});
    auto mirrored = placed(shared, {1, 2, 3});
    // Flags can be combined. X and Z together are written as the single number 5.
    mirrored->setMirrorFlag(TevkModelInstance::MirrorX | TevkModelInstance::MirrorZ);
    // A different value per axis, all of them exact in binary, so the text has no rounding noise
    // and a mixed-up axis is noticed.
    mirrored->setScale({2.0f, 0.5f, 1.25f});
    mirrored->setAttitude(QQuaternion::fromEulerAngles(30.0f, 45.0f, 60.0f));
    Supports empty;

    TevkDB::TevkSceneWriteInfo info = requestFor(path);
    TevkSceneSnapshot::take({record(mirrored, "first"), record(placed(other, {}), "other"),
                             record(placed(shared, {5, 0, 0}, "inch"), "second", empty.list)},
                            info);
    TevkSceneExporter exporter;
    Outcome outcome(exporter);
    exporter.onWriteSceneFile(info);
    QCOMPARE(outcome.finished.count(), 1);

    const QDomDocument doc = documentOf(path);
    const QDomElement scene = doc.documentElement();
    QCOMPARE(childNames(scene), (QStringList{"Metadata", "Resource"}));
    // The height ranges follow the models inside Resource.
    QCOMPARE(childNames(scene.firstChildElement("Resource")), (QStringList{"Models", "Slice"}));
    QCOMPARE(childNames(scene.firstChildElement("Resource").firstChildElement("Slice")), QStringList());
    const QList<QDomElement> models = elements(doc, "Model");
    QCOMPARE(models.size(), 2);
    // The shared mesh is written once, named after its first instance, with both objects.
    const QDomElement sharedModel = models[0].attribute("name") == "first" ? models[0] : models[1];
    // Looked up by name because the order of the Model elements is left open. The name "second"
    // appears on no model: the later instance adds just an object.
    QCOMPARE(sharedModel.attribute("name"), QString("first"));
    QCOMPARE(childNames(sharedModel), (QStringList{"Meshes", "Objects"}));
    QCOMPARE(sharedModel.elementsByTagName("Vertex").size(), 3);
    QCOMPARE(sharedModel.elementsByTagName("Triangle").size(), 1);
    const QDomElement otherModel = sharedModel == models[0] ? models[1] : models[0];
    // The second triangle of the other mesh, to show that indices count from zero within their own
    // mesh.
    QCOMPARE(attrs(otherModel.elementsByTagName("Triangle").at(1).toElement(), {"v1", "v2", "v3"}), QString("0 2 3"));

    // Steps through the direct children whatever their tag, so a stray element inside Objects
    // would raise the count checked below.
    const QList<QDomElement> objects = [&] {
        QList<QDomElement> list;
        for (QDomElement o = sharedModel.firstChildElement("Objects").firstChildElement(); !o.isNull();
             o = o.nextSiblingElement())
            list << o;
        return list;
    }();
    QCOMPARE(objects.size(), 2);
    // The list ends at Transform because this record came without a support list.
    QCOMPARE(childNames(objects[0]), (QStringList{"Unit", "Mirror", "Transform"}));
    QCOMPARE(objects[0].firstChildElement("Unit").text(), QString("millimeter"));
    QCOMPARE(objects[0].firstChildElement("Mirror").text(), QString("5"));
    const QDomElement transform = objects[0].firstChildElement("Transform");
    QCOMPARE(childNames(transform), (QStringList{"Translation", "Rotation", "Scale"}));
    QCOMPARE(attrs(transform.firstChildElement("Translation"), {"x", "y", "z"}), QString("1 2 3"));
    QCOMPARE(attrs(transform.firstChildElement("Scale"), {"x", "y", "z"}), QString("2 0.5 1.25"));
    const QDomElement rotation = transform.firstChildElement("Rotation");
    // The angles went in as a quaternion and come back as degrees. The comparison allows about one
    // part in 10^12, so any float noise from the conversion has to be gone from the written text.
    QCOMPARE(rotation.attribute("x").toDouble(), 30.0);
    QCOMPARE(rotation.attribute("y").toDouble(), 45.0);
    QCOMPARE(rotation.attribute("z").toDouble(), 60.0);
    // An empty support list still gives its element, with no base after it.
    QCOMPARE(childNames(objects[1]), (QStringList{"Unit", "Mirror", "Transform", "Supports"}));
    QCOMPARE(objects[1].firstChildElement("Unit").text(), QString("inch"));
    QVERIFY(!objects[1].firstChildElement("Supports").hasChildNodes());
}

// The order for a support that begins at a head and stands on a foot. HeadType comes before
// AngleFactor here; an element that has just a lower head carries it after Grounded.
static const QStringList kHeadElementOrder{"TopPoint",    "BottomPoint", "TopNormal",   "BottomNormal", "HeadType",
                                           "AngleFactor", "Length",      "Penetration", "Radius",       "Type",
                                           "Grounded",    "AttachShape", "Index"};

// The Support elements written for one instance with these supports; events, when asked for,
// receives what the writer said, in order ("left out N", "finished").
static QList<QDomElement> writeSupports(const Supports& supports, const QString& dir, QStringList* events = nullptr)
{
    // The name is fixed, so a second call with the same folder replaces the first file, and the
    // elements returned belong to the latest write.
    const QString path = dir + "/supports.tevk";
    TevkDB::TevkSceneWriteInfo info = requestFor(path);
    TevkSceneSnapshot::take({record(placed(triangleMesh(), {}), "model", supports.list)}, info);
    TevkSceneExporter exporter;
    // One list for both signals keeps their order relative to each other, which separate spies
    // would lose: parts left out must be announced before the finish.
    QStringList said;
    QObject::connect(&exporter, &TevkSceneExporter::supportsLeftOut,
                     [&said](int count) { said << QString("left out %1").arg(count); });
    QObject::connect(&exporter, &TevkSceneExporter::writeFileFinished, [&said] { said << "finished"; });
    exporter.onWriteSceneFile(info);
    if (events)
        *events = said;
    return elements(documentOf(path), "Support");
}

void TestProjectWriter::groundedHeadChain()
{
    QTemporaryDir dir;
    Supports s;
    Node body = s.headChain(2.0f, 10.0f, 0.3f, 0.15f);
    s.foot(body);
    QStringList events;
    const QList<QDomElement> written = writeSupports(s, dir.path(), &events);
    QCOMPARE(events, QStringList{"finished"}); // a plain success: nothing was left out
    QCOMPARE(written.size(), 1);
    const QDomElement e = written[0];
    QCOMPARE(childNames(e), kHeadElementOrder);
    QCOMPARE(e.firstChildElement("HeadType").text(), QString("5"));
    QCOMPARE(attrs(e.firstChildElement("TopPoint"), {"x", "y", "z"}), QString("2 0 10"));
    // From z = 10 the head takes 1, the body 4 and the foot 1, which leaves 4.
    QCOMPARE(attrs(e.firstChildElement("BottomPoint"), {"x", "y", "z"}), QString("2 0 4")); // the foot's end
    QCOMPARE(attrs(e.firstChildElement("TopNormal"), {"x", "y", "z"}), QString("0 0 -1"));
    // The top value matches twice the touch radius of 0.3.
    QCOMPARE(attrs(e.firstChildElement("Penetration"), {"top", "bottom"}), QString("0.6 0.001"));
    // The head's length from add() above, the foot's own 0.7 below.
    QCOMPARE(attrs(e.firstChildElement("Length"), {"top", "bottom"}), QString("0.5 0.7"));
    // The head's lower radius, then the body's two radii. The foot's 0.5 and 0.8 do not appear.
    QCOMPARE(attrs(e.firstChildElement("Radius"), {"top", "mid", "bottom"}), QString("0.2 0.4 0.4"));
    QCOMPARE(e.firstChildElement("Type").text(), QString("0"));
    QCOMPARE(e.firstChildElement("Grounded").text(), QString("1"));
    // Top is present but empty, hence the leading blank.
    QCOMPARE(attrs(e.firstChildElement("AttachShape"), {"top", "mid", "bottom"}), QString(" Body Foot"));
    QCOMPARE(e.firstChildElement("Index").text(), QString::number(3)); // the body's index, not the head's
}

void TestProjectWriter::chainsThatContinueOrEndOnTheModel()
{
    QTemporaryDir dir;
    Supports s;
    // A tree: a body at index 0 with no predecessor continues into the body of a head chain
    // (indices 1..4), which continues into a body (5) that ends on the model through a lower
    // joint (6), lower head (7) and lower touch point (8).
    Node trunkTop = s.add(TevkSupportTreeData::Body, {0, 0, 20}, {0, 0, 15}, 0.5f, 0.6f);
    Node body = s.headChain(1.0f, 14.0f);
    Node lower = s.add(TevkSupportTreeData::Body, {1, 0, 9}, {1, 0, 6}, 0.45f, 0.5f);
    // The one part of this tree with a shape set, which makes each "_Octagon" in the output
    // traceable to it.
    lower->shape = 2;
    Node joint = s.add(TevkSupportTreeData::BottomJoint, {1, 0, 6}, {1, 0, 6});
    Node lowerHead = s.add(TevkSupportTreeData::BottomHead, {1, 0, 6}, {1, 0, 5.5f}, 0.2f, 0.3f);
    lowerHead->length = 0.9f;
    Node lowerTouch = s.add(TevkSupportTreeData::BottomTouch, {1, 0, 5.4f}, {1, 0, 5.4f}, 0.25f, 0.25f);
    // Has to come after headChain() has linked the joint. The trunk is then the second predecessor
    // and the joint stays first; the other way round the body would count as a continuation
    // instead of being covered by its head.
    Supports::link(trunkTop, body); // index 0 is continued by the body at index 4
    Supports::link(body, lower);
    Supports::link(lower, joint);
    Supports::link(joint, lowerHead);
    Supports::link(lowerHead, lowerTouch);
    // body's first predecessor is its joint, so it is covered by its head; the trunk top and the
    // lower body (whose first predecessor is a body) get elements of their own.
    QCOMPARE(body->previous.first()->type, int(TevkSupportTreeData::TopJoint));

    const QList<QDomElement> written = writeSupports(s, dir.path());
    QCOMPARE(written.size(), 3);
    const QDomElement trunk = written[0], head = written[1], ending = written[2];

    QCOMPARE(trunk.firstChildElement("Index").text(), QString("0"));
    // Next holds the list index of the body that follows, here the fourth part of the head chain.
    QCOMPARE(trunk.firstChildElement("Next").text(), QString("4"));
    QVERIFY(trunk.firstChildElement("HeadType").isNull());

    QCOMPARE(head.firstChildElement("Index").text(), QString("4"));
    QCOMPARE(head.firstChildElement("Next").text(), QString("5"));
    // Not grounded, because the body runs on into another body and not into a foot.
    QCOMPARE(head.firstChildElement("Grounded").text(), QString("0"));
    // Mid describes this body, which has no shape set. The bottom takes its shape from the
    // following body, even though it is named Foot.
    QCOMPARE(attrs(head.firstChildElement("AttachShape"), {"mid", "bottom"}), QString("Body Foot_Octagon"));

    QCOMPARE(childNames(ending),
             (QStringList{"TopPoint", "BottomPoint", "TopNormal", "BottomNormal", "AngleFactor", "Length",
                          "Penetration", "Radius", "Type", "Grounded", "HeadType", "AttachShape", "Index"}));
    QCOMPARE(ending.firstChildElement("HeadType").text(), QString("8")); // floor(10 × 0.2 / 0.25)
    QCOMPARE(attrs(ending.firstChildElement("Penetration"), {"top", "bottom"}), QString("0.5 0.0001"));
    // Taken from the lower touch point at 5.4, not from the end of the lower head at 5.5.
    QCOMPARE(attrs(ending.firstChildElement("BottomPoint"), {"x", "y", "z"}), QString("1 0 5.4"));
    // Nothing is attached at the top, so that length is 0; 0.9 is the lower head's.
    QCOMPARE(attrs(ending.firstChildElement("Length"), {"top", "bottom"}), QString("0 0.9"));
    QCOMPARE(attrs(ending.firstChildElement("AttachShape"), {"mid", "bottom"}), QString("Body_Octagon Head"));

    // A continuing body at index 0 is never named by Next: 0 is not written.
    Supports t;
    Node first = t.add(TevkSupportTreeData::Body, {0, 0, 20}, {0, 0, 15});
    Node second = t.add(TevkSupportTreeData::Body, {0, 0, 15}, {0, 0, 10});
    // Puts the lower body at place 0 and the upper one at place 1. The indices were given by add()
    // before the swap and have to be set again to match the new places.
    t.list->swapItemsAt(0, 1);
    first->getSupportInstance()->setIndex(1);
    second->getSupportInstance()->setIndex(0);
    Supports::link(first, second);
    const QList<QDomElement> pair = writeSupports(t, dir.path());
    QCOMPARE(pair.size(), 2);
    // The upper body does continue, but its follower has index 0; the lower one has no follower.
    // Neither may carry Next.
    for (const QDomElement& e : pair)
        QVERIFY(e.firstChildElement("Next").isNull());
}

void TestProjectWriter::bracesLittleSupportsAndBases()
{
    QTemporaryDir dir;
    Supports s;
    // The list fills in order: the first chain takes 0 to 3 with its body at 3, the second 4 to 7
    // with its body at 7, and the brace gets 8. The checks below use these numbers.
    Node a = s.headChain(0.0f, 10.0f);
    Node b = s.headChain(4.0f, 10.0f);
    Node brace = s.add(TevkSupportTreeData::Connection, {0, 0, 8}, {4, 0, 6}, 0.3f, 0.35f);
    // Plain pointers that keep nothing alive, so both bodies must still exist when the snapshot is
    // taken.
    brace->connectedParts = {a.data(), b.data()};
    Node loose = s.add(TevkSupportTreeData::Connection, {0, 0, 7}, {4, 0, 5});
    // A brace with one known end is still written, but without Connections, which needs two
    // indices.
    loose->connectedParts = {a.data()};
    Node little = s.add(TevkSupportTreeData::Little, {9, 0, 3}, {9, 0, 0}, 0.2f, 0.2f);
    little->shape = 2;
    // An earlier base with a point of its own, so it would be a valid Foundation if the later one
    // did not win.
    Node early = s.add(TevkSupportTreeData::Base);
    early->basePoints = {{5, 5, 0}};
    Node late = s.add(TevkSupportTreeData::Base);
    late->length = 2.25f;
    late->upRadius = 6.0f;
    late->baseStyle = 4;
    late->basePoints = {{1, 2, 0}, {3, 4, 0.5f}};

    const QString path = dir.filePath("braces.tevk");
    TevkDB::TevkSceneWriteInfo info = requestFor(path);
    Supports baseWithoutPoints;
    // Has a thickness but no outline, so the missing points are the reason it is not written.
    baseWithoutPoints.add(TevkSupportTreeData::Base)->length = 1.0f;
    TevkSceneSnapshot::take({record(placed(triangleMesh(), {}), "model", s.list),
                             record(placed(triangleMesh(), {}), "bare", baseWithoutPoints.list)},
                            info);
    TevkSceneExporter exporter;
    exporter.onWriteSceneFile(info);
    const QDomDocument doc = documentOf(path);

    const QList<QDomElement> written = elements(doc, "Support");
    // Bases are in the list too but do not count here, as they are written as Foundation and not
    // as Support.
    QCOMPARE(written.size(), 5); // two heads, two braces, one little support
    const QDomElement joined = written[2], single = written[3], small = written[4];
    QCOMPARE(childNames(joined),
             (QStringList{"TopPoint", "BottomPoint", "TopNormal", "BottomNormal", "AngleFactor", "Length",
                          "Penetration", "Radius", "Type", "Grounded", "AttachShape", "Index", "Connections"}));
    QCOMPARE(attrs(joined.firstChildElement("Connections"), {"index1", "index2"}), QString("3 7"));
    // The brace lies in the plane y = 0, so y is left out of both normals.
    const QVector3D top(joined.firstChildElement("TopNormal").attribute("x").toFloat(), 0,
                        joined.firstChildElement("TopNormal").attribute("z").toFloat());
    const QVector3D bottom(joined.firstChildElement("BottomNormal").attribute("x").toFloat(), 0,
                           joined.firstChildElement("BottomNormal").attribute("z").toFloat());
    QVERIFY(qFuzzyCompare(top, -bottom));
    // Two zero vectors would also pass as opposites, so a real direction is required as well.
    QVERIFY(!qFuzzyIsNull(top.length()));
    // The thicker lower radius of 0.35 appears at the top, and the upper radius of 0.3 in the
    // middle and at the bottom.
    QCOMPARE(attrs(joined.firstChildElement("Radius"), {"top", "mid", "bottom"}), QString("0.35 0.3 0.3"));
    QCOMPARE(attrs(joined.firstChildElement("Penetration"), {"top", "bottom"}), QString("0 0"));
    QCOMPARE(joined.firstChildElement("Index").text(), QString("8"));
    QVERIFY(single.firstChildElement("Connections").isNull());
    QCOMPARE(small.firstChildElement("Type").text(), QString("1"));
    // Both ends are empty, which leaves a blank on each side of the middle shape.
    QCOMPARE(attrs(small.firstChildElement("AttachShape"), {"top", "mid", "bottom"}), QString(" Body_Octagon "));

    // Only the later base of the list, and only a base with outline points, becomes the Foundation.
    const QList<QDomElement> foundations = elements(doc, "Foundation");
    QCOMPARE(foundations.size(), 1);
    QCOMPARE(childNames(foundations[0]), (QStringList{"Info", "Data", "Data"}));
    // Length becomes the thickness and upRadius goes into BaseDiameter undoubled, both with two
    // decimals.
    QCOMPARE(attrs(foundations[0].firstChildElement("Info"), {"BaseType", "BaseThickness", "BaseDiameter"}),
             QString("4 2.25 6.00"));
    QCOMPARE(attrs(foundations[0].lastChildElement("Data"), {"x", "y", "z"}), QString("3 4 0.5"));
}

void TestProjectWriter::headTypeAndExactTip_data()
{
    QTest::addColumn<float>("touch");
    QTest::addColumn<float>("tip");
    QTest::addColumn<QString>("headType");
    QTest::addColumn<QString>("exact"); // the tip attribute; empty: none
    // Rate 0.7 of touch 0.25 is 6.9999999 tenths in float: floored, it came back as 0.6.
    QTest::newRow("rate 0.7") << 0.25f << 0.7f * 0.25f << "7"
                              << "";
    QTest::newRow("rate 0.9") << 0.25f << 0.9f * 0.25f << "9"
                              << "";
    QTest::newRow("rate 0.5") << 0.3f << 0.5f * 0.3f << "5"
                              << "";
    // A rate of no whole tenth: the tenths round, the tip is kept exactly beside them.
    QTest::newRow("rate 0.75") << 0.4f << 0.75f * 0.4f << "8" << QString::number(double(0.75f * 0.4f), 'g', 9);
    // The rate is a whole 5 tenths, and the exact tip is still expected beside it.
    QTest::newRow("tip of a touch radius of seven digits")
        << 0.1234567f << 0.5f * 0.1234567f << "5" << QString::number(double(0.5f * 0.1234567f), 'g', 9);
}

void TestProjectWriter::headTypeAndExactTip()
{
    QFETCH(float, touch);
    QFETCH(float, tip);
    QFETCH(QString, headType);
    QFETCH(QString, exact);
    QTemporaryDir dir;
    Supports s;
    s.foot(s.headChain(0.0f, 10.0f, touch, tip));
    const QList<QDomElement> written = writeSupports(s, dir.path());
    QCOMPARE(written.size(), 1);
    const QDomElement type = written[0].firstChildElement("HeadType");
    QCOMPARE(type.text(), headType);
    // A missing attribute reads as an empty string, so an empty expected value also stands for no
    // attribute.
    QCOMPARE(type.attribute("tip"), exact);
    // These chains end on a foot, so there is no lower head to keep a tip for.
    QVERIFY(!type.hasAttribute("lowerTip"));
}

// The request carries what the scene was when the save was asked for: the worker writes it
// while the user goes on moving, editing and deleting.
void TestProjectWriter::writesTheSceneAsItWasWhenAsked()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("plate.tevk");
    // Built by hand instead of through meshOf(), because the test needs to keep the very vector
    // the model uses in order to change it later.
    auto vertices = QSharedPointer<QVector<QVector3D>>::create(QVector<QVector3D>{{1, 0, 0}, {0, 2, 0}, {0, 0, 3}});
    auto model = QSharedPointer<TevkModelData>::create();
    model->setVertexArray(vertices);
    model->setIndiceArray(QSharedPointer<QVector<unsigned int>>::create(QVector<unsigned int>{0, 1, 2}));
    auto instance = placed(model, {1, 2, 3});
    Supports s;
    Node body = s.headChain(0.0f, 10.0f);
    s.foot(body);
    TevkDB::TevkSceneWriteInfo info = requestFor(path);
    TevkSceneSnapshot::take({record(instance, "model", s.list)}, info);

    // The scene changes before the worker gets to the request.
    (*vertices)[0] = QVector3D(7, 7, 7);
    instance->setPosition({9, 9, 9});
    instance->setMirrorFlag(TevkModelInstance::MirrorY);
    body->upRadius = 2.5f;
    // Empties the list object that the record was given. If the request shared it, no Support
    // element would be written.
    s.list->clear();

    TevkSceneExporter exporter;
    Outcome outcome(exporter);
    exporter.onWriteSceneFile(info);
    QCOMPARE(outcome.finished.count(), 1);
    const QDomDocument doc = documentOf(path);
    // The expected values are those from before the changes: vertex, position, mirror flag, number
    // of supports and the body radius of 0.4.
    QCOMPARE(attrs(elements(doc, "Vertex").first(), {"x", "y", "z"}), QString("1.000000 0.000000 0.000000"));
    QCOMPARE(attrs(elements(doc, "Translation").first(), {"x", "y", "z"}), QString("1 2 3"));
    QCOMPARE(elements(doc, "Mirror").first().text(), QString("0"));
    const QList<QDomElement> supports = elements(doc, "Support");
    QCOMPARE(supports.size(), 1);
    QCOMPARE(supports.first().firstChildElement("Radius").attribute("mid"), QString("0.4"));
}

void TestProjectWriter::brokenChainsAreLeftOut_data()
{
    // The strings select the branch in the test below. Any text containing "lower" goes to the
    // shared branch for lower ends, so a new row has to avoid that word unless it belongs there.
    QTest::addColumn<QString>("fault");
    QTest::newRow("head without touch point") << "touch";
    QTest::newRow("touch point of radius 0") << "zero touch";
    QTest::newRow("head without joint") << "joint";
    QTest::newRow("joint without body") << "body";
    QTest::newRow("lower joint without lower head") << "lower head";
    QTest::newRow("lower touch point of radius 0") << "zero lower touch";
    QTest::newRow("brace end without scene part") << "brace end";
}

// A chain that breaks what the format expects is left out with a warning; the supports around
// it and the rest of the project are still saved.
void TestProjectWriter::brokenChainsAreLeftOut()
{
    QFETCH(QString, fault);
    QTemporaryDir dir;
    Supports s;
    s.foot(s.headChain(0.0f, 10.0f)); // intact, indices 0..4
    Node body = s.headChain(3.0f, 10.0f);
    // Walks back up from the body: joint, then head, then touch point. This chain holds indices 5
    // to 8, after the intact one.
    Node head = body->previous.first()->previous.first();
    Node joint = body->previous.first();
    Node touch = head->previous.first();
    QVector<Node> keepAlive;
    if (fault == "touch") {
        head->previous.clear();
    } else if (fault == "zero touch") {
        // The head type is the tip radius divided by this one, so zero leaves nothing to compute
        // it from.
        touch->upRadius = 0.0f;
    } else if (fault == "joint") {
        keepAlive << joint;
        head->next.clear();
    } else if (fault == "body") {
        joint->next.clear();
    } else if (fault.contains("lower")) {
        // Ends the body on a lower joint. One row stops there; the other goes on to a lower head
        // and touch point, so that the zero radius is the sole fault.
        Node lowerJoint = s.add(TevkSupportTreeData::BottomJoint);
        Supports::link(body, lowerJoint);
        if (fault == "zero lower touch") {
            Node lowerHead = s.add(TevkSupportTreeData::BottomHead);
            Node lowerTouch = s.add(TevkSupportTreeData::BottomTouch, {}, {}, 0.0f, 0.0f);
            Supports::link(lowerJoint, lowerHead);
            Supports::link(lowerHead, lowerTouch);
        }
    } else if (fault == "brace end") {
        Node brace = s.add(TevkSupportTreeData::Connection, {0, 0, 5}, {3, 0, 5});
        // Lives until the end of this branch, which covers the write. The brace holds just a plain
        // pointer to it.
        TevkSupportTreeData orphan; // a body whose scene part is gone
        brace->connectedParts = {body.data(), &orphan};
        // Also a check: Qt Test fails the test when an announced message does not arrive.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("left out"));
        QStringList events;
        const QList<QDomElement> written = writeSupports(s, dir.path(), &events);
        QCOMPARE(written.size(), 2); // both heads, no brace
        QCOMPARE(events, (QStringList{"left out 1", "finished"}));
        // Handled apart from the other rows, because here both chains are intact and two supports
        // remain instead of one.
        return;
    }
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("left out"));
    QStringList events;
    const QList<QDomElement> written = writeSupports(s, dir.path(), &events);
    QCOMPARE(written.size(), 1);
    // Index 3 is the body of the intact chain. The broken chain leaves nothing behind, not even
    // its body as an element of its own.
    QCOMPARE(written[0].firstChildElement("Index").text(), QString("3"));
    // Saved, but not the whole plate: the writer says so before it says it is done.
    QCOMPARE(events, (QStringList{"left out 1", "finished"}));
}

void TestProjectWriter::heightRanges_data()
{
    QTest::addColumn<QVector<SliceSegment>>("ranges");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("segmentsSelected");
    QTest::addColumn<QString>("newSegmentsSelected");
    QTest::addColumn<QStringList>("ratios");  // Ratio of each Segment
    QTest::addColumn<QStringList>("heights"); // Height of each Segment

    // One range gives two old entries: a head entry at ratio 1 and the range itself at its lower
    // border 0. Both carry 250, ten times the lift height of 25.
    const QVector<SliceSegment> one{range(0.0, 1.0, 25)};
    QVector<SliceSegment> three{range(0.0, 0.25, 1), range(0.25, 0.6, 2), range(0.6, 1.0, 3)};
    QTest::newRow("one range, none selected") << one << -1 << "-1"
                                              << "-1" << QStringList{"1", "0"} << QStringList{"250", "250"};
    QTest::newRow("one range selected") << one << 0 << "1"
                                        << "0" << QStringList{"1", "0"} << QStringList{"250", "250"};
    // The old list runs from the top down, the new one from the bottom up. The head entry at ratio
    // 1 takes the bottom range's height 1 as 10, then the ranges follow with 30, 20 and 10.
    // Selection 0 of three therefore becomes 3 in the old list and stays 0 in the new.
    QTest::newRow("three ranges, bottom selected")
        << three << 0 << "3"
        << "0" << QStringList{"1", "0.6", "0.25", "0"} << QStringList{"10", "30", "20", "10"};
    QTest::newRow("three ranges, top selected")
        << three << 2 << "1"
        << "2" << QStringList{"1", "0.6", "0.25", "0"} << QStringList{"10", "30", "20", "10"};
    // An index with no range behind it is written as -1 in both lists, the same as no selection.
    QTest::newRow("selection past the ranges")
        << three << 7 << "-1"
        << "-1" << QStringList{"1", "0.6", "0.25", "0"} << QStringList{"10", "30", "20", "10"};
}

void TestProjectWriter::heightRanges()
{
    QFETCH(QVector<SliceSegment>, ranges);
    QFETCH(int, selected);
    QFETCH(QString, segmentsSelected);
    QFETCH(QString, newSegmentsSelected);
    QFETCH(QStringList, ratios);
    QFETCH(QStringList, heights);

    QTemporaryDir dir;
    const QString path = dir.filePath("ranges.tevk");
    TevkDB::TevkSceneWriteInfo info = requestFor(path);
    // In the rows with one range, first() and last() are the same range and get all four values.
    // That is why the checks below ask the ranges for infill instead of expecting a fixed number.
    ranges.last().offsetX = 1.25f;
    ranges.last().jvx = true;
    ranges.first().infill = 7;
    ranges.first().exposure = 8.5f;
    info.segments = ranges;
    info.selectedSegment = selected;
    TevkSceneExporter exporter;
    exporter.onWriteSceneFile(info);
    const QDomDocument doc = documentOf(path);

    QCOMPARE(childNames(doc.documentElement().firstChildElement("Resource").firstChildElement("Slice")),
             (QStringList{"Segments", "NewSegments"}));
    QCOMPARE(childNames(elements(doc, "Models").first()), QStringList()); // no instances: an empty list
    QCOMPARE(elements(doc, "Segments").first().attribute("Selected"), segmentsSelected);
    QCOMPARE(elements(doc, "NewSegments").first().attribute("Selected"), newSegmentsSelected);

    const QList<QDomElement> old = elements(doc, "Segment");
    QStringList gotRatios, gotHeights;
    for (const QDomElement& e : old) {
        gotRatios << e.attribute("Ratio");
        gotHeights << e.attribute("Height");
    }
    QCOMPARE(gotRatios, ratios);
    QCOMPARE(gotHeights, heights);
    // The head entry carries the bottom range's parameters.
    QCOMPARE(attrs(old.first(), {"Exposure", "Hollowing"}), QString("8.5 7"));
    // The old entries have 15 attributes and the new ones 18, so a field added to one list must
    // not slip into the other unnoticed.
    QCOMPARE(old.first().attributes().size(), 15);
    QVERIFY(!old.first().hasAttribute("OffsetX"));

    const QList<QDomElement> current = elements(doc, "NewSegment");
    // The new list has no extra head entry: one element per range, the bottom range first.
    QCOMPARE(current.size(), ranges.size());
    QStringList names;
    const QDomNamedNodeMap map = current.last().attributes();
    QCOMPARE(map.size(), 18);
    QCOMPARE(
        attrs(current.last(), {"UpRatio", "DownRatio", "OffsetX", "OffsetY", "JVX", "Infill"}),
        QString("%1 %2 1.25 1 1 %3").arg(ranges.last().upRatio).arg(ranges.last().downRatio).arg(ranges.last().infill));
    // The new list has the lift height as it is, 25, where the old list has ten times that.
    QCOMPARE(current.first().attribute("Height"), QString::number(ranges.first().height));
}

void TestProjectWriter::progressPerMesh()
{
    QTemporaryDir dir;
    TevkDB::TevkSceneWriteInfo info = requestFor(dir.filePath("big.tevk"));
    // Two separate meshes of the same size, not one shared mesh, so the write has two steps.
    TevkSceneSnapshot::take({record(placed(bigMesh(50000), {}), "a"), record(placed(bigMesh(50000), {}), "b")}, info);
    ProbedExporter exporter;
    Outcome outcome(exporter);
    exporter.onWriteSceneFile(info);
    QCOMPARE(outcome.finished.count(), 1);

    // Per mesh: vertices at indices 20480 and 40961, then triangles at the same spacing.
    const QVector<Report>& reports = exporter.handler->reports;
    QVERIFY(reports.size() >= 4);
    QCOMPARE(reports[0].step, 1);
    QCOMPARE(reports[0].stepCount, 2);
    // Vertices fill the first half of a step: 20480 of 50000 gives 0.2048, and triangles start
    // from 0.5.
    QCOMPARE(reports[0].fraction, float(20480.0 / 50000 * 0.5));
    QCOMPARE(reports[1].fraction, float(40961.0 / 50000 * 0.5));
    QVERIFY(reports[2].fraction > 0.5f);
    QCOMPARE(reports.last().step, 2);
    QCOMPARE(exporter.handler->step, 0); // reset after the write
}

void TestProjectWriter::cancelDuringVertices_data()
{
    QTest::addColumn<bool>("prepare");
    QTest::newRow("save") << false;
    QTest::newRow("upload preparation") << true;
}

void TestProjectWriter::cancelDuringVertices()
{
    QFETCH(bool, prepare);
    QTemporaryDir dir;
    const QString path = dir.filePath("plate.tevk");
    const QByteArray old = "the previous project";
    QVERIFY(writeBytes(path, old));

    TevkSceneInfoManager* tracker = TevkSceneInfoManager::getInstance();
    // The tracker is shared by the whole process, so a state left by an earlier row is settled
    // first. The spy is attached after that, so it does not count anything this call may send.
    tracker->doSaveStuffFinished();
    tracker->onSliceInfoDirty();
    QSignalSpy closing(tracker, &TevkSceneInfoManager::saveSceneFinished);
    tracker->doSaveStuff(); // the user chose to save while closing

    ProbedExporter exporter;
    // As the workspace wires them.
    connect(&exporter, &TevkSceneExporter::writeFileFinished, tracker, &TevkSceneInfoManager::doSaveStuffFinished);
    connect(&exporter, &TevkSceneExporter::writeFileCanceled, tracker, &TevkSceneInfoManager::doSaveStuffFailed);
    // Calls cancel() from within the write itself. A mesh of 30000 vertices reaches its first
    // report at index 20480, so vertices and triangles are still to come.
    exporter.onReport = [&exporter] { exporter.cancel(); }; // at the first report, inside the vertices
    Outcome outcome(exporter);
    TevkDB::TevkSceneWriteInfo info = requestFor(path);
    TevkSceneSnapshot::take({record(placed(bigMesh(30000), {}), "big")}, info);
    if (prepare)
        exporter.onPrepareSceneFile(info);
    else
        exporter.onWriteSceneFile(info);

    QCOMPARE(outcome.summary(), QString("finished 0 prepared 0 canceled 1 failed 0"));
    // A second report would mean the writer had gone on after the cancel.
    QCOMPARE(exporter.handler->reports.size(), 1);
    QCOMPARE(fileBytes(path), old);
    QVERIFY(!QFile::exists(path + ".tmp"));
    QVERIFY(tracker->isDirty());
    QCOMPARE(closing.count(), 0);

    // The cancel belongs to that write only: the next one runs to the end and marks clean.
    exporter.onReport = nullptr;
    // The same request is sent again. It carries no cancel token, so the earlier cancel has no
    // hold on it.
    exporter.onWriteSceneFile(info);
    QCOMPARE(outcome.finished.count(), 1);
    QVERIFY(!tracker->isDirty());
    QCOMPARE(closing.count(), 0); // the close request was dropped with the cancelled save
    QCOMPARE(documentOf(path).elementsByTagName("Vertex").size(), 30000);
}

void TestProjectWriter::cancelWhileQueued_data()
{
    cancelDuringVertices_data();
}

// Ctrl+Q while the request still waits behind other work on the worker thread: it must not
// write when its turn comes, and a request sent after the cancel runs as usual.
void TestProjectWriter::cancelWhileQueued()
{
    QFETCH(bool, prepare);
    QTemporaryDir dir;
    const QString path = dir.filePath("plate.tevk");
    const QByteArray old = "the previous project";
    QVERIFY(writeBytes(path, old));

    TevkSceneExporter exporter;
    Outcome outcome(exporter);
    TevkDB::TevkSceneWriteInfo info = requestFor(path);
    TevkSceneSnapshot::take({record(placed(triangleMesh(), {}), "triangle.stl")}, info);
    // The token is taken first and cancelled before the write starts, which gives the same order
    // as a request waiting in the queue, but without a second thread.
    info.cancelToken = exporter.makeCancelToken();
    exporter.cancel();
    if (prepare)
        exporter.onPrepareSceneFile(info);
    else
        exporter.onWriteSceneFile(info);
    QCOMPARE(outcome.summary(), QString("finished 0 prepared 0 canceled 1 failed 0"));
    QCOMPARE(fileBytes(path), old);
    QVERIFY(!QFile::exists(path + ".tmp"));

    // The old token stays cancelled, so a repeated request needs a new one.
    info.cancelToken = exporter.makeCancelToken();
    exporter.onWriteSceneFile(info);
    QCOMPARE(outcome.finished.count(), 1);
    QCOMPARE(documentOf(path).elementsByTagName("Vertex").size(), 3);
}

void TestProjectWriter::unwritableTarget_data()
{
    QTest::addColumn<QString>("where");
    QTest::newRow("missing folder") << "missing";
    QTest::newRow("folder is a file") << "file";
    QTest::newRow("read-only folder") << "read-only";
}

void TestProjectWriter::unwritableTarget()
{
    QFETCH(QString, where);
    QTemporaryDir dir;
    QString path;
    QString oldPath;
    if (where == "missing") {
        path = dir.filePath("no/such/folder/plate.tevk");
    } else if (where == "file") {
        QVERIFY(writeBytes(dir.filePath("plain"), "x"));
        path = dir.filePath("plain/plate.tevk");
    } else {
        QVERIFY(QDir(dir.path()).mkdir("locked"));
        path = dir.filePath("locked/plate.tevk");
        // Written while the folder still accepts files. The old file itself stays writable
        // afterwards; what the folder refuses is the new temporary file beside it.
        QVERIFY(writeBytes(path, "the previous project"));
        oldPath = path;
        QFile::setPermissions(dir.filePath("locked"), QFile::ReadOwner | QFile::ExeOwner);
        // Some users, root among them, are not bound by folder permissions, and the case cannot be
        // tested for them. The permissions are restored before skipping so the temporary folder
        // can be removed.
        if (writeBytes(dir.filePath("locked/probe"), "x")) {
            QFile::setPermissions(dir.filePath("locked"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QSKIP("this user writes into read-only folders");
        }
    }
    TevkDB::TevkSceneWriteInfo info = requestFor(path);
    TevkSceneSnapshot::take({record(placed(triangleMesh(), {}), "model")}, info);
    TevkSceneExporter exporter;
    Outcome outcome(exporter);
    // The anchors and the single blank fix the form of the message: no doubled blank before the
    // path and no quotation mark after it.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^Could not create zip [^ ].*plate\\.tevk\\.tmp$"));
    exporter.onWriteSceneFile(info);

    QCOMPARE(outcome.summary(), QString("finished 0 prepared 0 canceled 0 failed 1"));
    // The first argument of the first failed signal, the text meant for the user, must say
    // something.
    QVERIFY(!outcome.failed.first().first().toString().isEmpty());
    QVERIFY(!QFile::exists(path + ".tmp"));
    if (!oldPath.isEmpty()) {
        QCOMPARE(fileBytes(oldPath), QByteArray("the previous project"));
        // Without write permission the temporary folder could not delete what is inside it.
        QFile::setPermissions(dir.filePath("locked"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    } else {
        QVERIFY(!QFile::exists(path));
    }
}

void TestProjectWriter::writeErrorKeepsTheOldFile_data()
{
    QTest::addColumn<qint64>("budget");
    QTest::addColumn<bool>("prepare");
    QTest::newRow("at the first byte") << qint64(0) << false;
    QTest::newRow("inside the vertices") << qint64(4000) << false;
    QTest::newRow("inside the vertices, preparing") << qint64(4000) << true;
    // Past the last vertex and triangle: only the checks at the end can see it.
    QTest::newRow("in the height ranges") << qint64(-2) << false;
}

void TestProjectWriter::writeErrorKeepsTheOldFile()
{
    QFETCH(qint64, budget);
    QFETCH(bool, prepare);
    QTemporaryDir dir;
    const QString path = dir.filePath("plate.tevk");
    TevkDB::TevkSceneWriteInfo info = requestFor(path);
    // Large enough for the 4000 byte limit to fall among the vertices: at nearly 50 bytes a line,
    // fewer than a hundred of the 300 fit.
    TevkSceneSnapshot::take({record(placed(bigMesh(300), {}), "model")}, info);
    info.segments << range(0.0, 0.5) << range(0.5, 1.0);

    // The size of the whole document, to put the failure into its last part.
    {
        TevkSceneExporter plain;
        plain.onWriteSceneFile(info);
        const QByteArray whole = entryOf(path);
        QVERIFY(whole.size() > 2000);
        // The budget counts bytes before compression, so a position in the unpacked document can
        // be used directly. Ten bytes further lies just inside the Segments tag.
        if (budget == -2)
            budget = whole.indexOf("<Segments") + 10;
    }
    // The plain save above also provides the old project, so the comparison covers a real archive
    // down to its time stamp.
    const QByteArray old = fileBytes(path);

    ProbedExporter exporter;
    exporter.budget = budget;
    Outcome outcome(exporter);
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^Could not write .*plate\\.tevk\\.tmp$"));
    if (prepare)
        exporter.onPrepareSceneFile(info);
    else
        exporter.onWriteSceneFile(info);
    QCOMPARE(outcome.summary(), QString("finished 0 prepared 0 canceled 0 failed 1"));
    QCOMPARE(fileBytes(path), old);
    QVERIFY(!QFile::exists(path + ".tmp"));
}

void TestProjectWriter::savingReplacesTheOldFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("plate.tevk");
    QVERIFY(writeBytes(path, "the previous project"));
    // A leftover temporary file must neither stop the save nor end up in the result.
    QVERIFY(writeBytes(path + ".tmp", "left by an earlier crash"));
    TevkDB::TevkSceneWriteInfo info = requestFor(path);
    TevkSceneSnapshot::take({record(placed(triangleMesh(), {}), "model")}, info);
    TevkSceneExporter exporter;
    Outcome outcome(exporter);
    exporter.onPrepareSceneFile(info);
    QCOMPARE(outcome.summary(), QString("finished 0 prepared 1 canceled 0 failed 0"));
    QCOMPARE(elements(documentOf(path), "Vertex").size(), 3);
    QVERIFY(!QFile::exists(path + ".tmp"));

    // A target the rename cannot replace (a folder of that name): failed, not saved.
    const QString folder = dir.filePath("folder.tevk");
    QVERIFY(QDir(dir.path()).mkdir("folder.tevk"));
    // Just the target changes. The snapshot inside the request can be written again.
    info.path = folder;
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^Could not replace .*folder\\.tevk"));
    exporter.onWriteSceneFile(info);
    // The spies still hold the earlier success, so prepared remains 1 and failed is the new count.
    QCOMPARE(outcome.summary(), QString("finished 0 prepared 1 canceled 0 failed 1"));
    QVERIFY(QFileInfo(folder).isDir());
    QVERIFY(!QFile::exists(folder + ".tmp"));
}

// As the workspace runs it: the request crosses to the worker thread by a queued signal, and the
// answer comes back queued.
void TestProjectWriter::saveOnTheWorkerThread()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("plate.tevk");
    QThread worker;
    auto* exporter = new TevkSceneExporter;
    exporter->moveToThread(&worker);
    // Lets the exporter be deleted with its own thread. After the worker has finished, the pointer
    // may not be used.
    connect(&worker, &QThread::finished, exporter, &QObject::deleteLater);
    worker.start();
    QObject sender;
    QSignalSpy finished(exporter, &TevkSceneExporter::writeFileFinished);
    // The call goes by name, so the method has to be known to Qt's meta system and the request
    // type registered under exactly the name in Q_ARG.
    QMetaObject::invokeMethod(exporter, "onWriteSceneFile", Qt::QueuedConnection,
                              Q_ARG(TevkDB::TevkSceneWriteInfo, [&] {
                                  // Runs here on the test's thread before the call is posted, so
                                  // the snapshot is taken on the asking side and the worker
                                  // receives the finished request.
                                  TevkDB::TevkSceneWriteInfo info = requestFor(path);
                                  TevkSceneSnapshot::take({record(placed(triangleMesh(), {}), "model")}, info);
                                  return info;
                              }()));
    QVERIFY(finished.wait(10000));
    worker.quit();
    // A QThread must not be destroyed while it is running, so the test waits for its end before
    // the local object goes out of scope.
    QVERIFY(worker.wait(10000));
    QCOMPARE(elements(documentOf(path), "Object").size(), 1);
}

// The include after this line brings in the generated code for the test class, which is needed
// because a class with Q_OBJECT is defined in a source file here.
TEVK_TEST_MAIN(TestProjectWriter)
#include "tst_project_writer.moc"
