// Snapshot pictures of the view: the report's three views and overview, and the job preview that
// a real slicer on its worker thread asks the view for.
#include "TevkTestEnv.h"

#include "helper_supports.h"

#include "SliderInfo.h"
#include "TevkLogCapture.h"
#include "TevkMessageCollection.h"
#include "TevkModelData.h"
#include "TevkModelInstance.h"
#include "TevkModelInstanceManager.h"
#include "TevkOSWrapperFunctions.h"
#include "TevkPrinterPropertyManager.h"
#include "TevkPrinterType.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkSliceWoker.h"
#include "TevkWorldView.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <QTimer>
#include <quazip.h>
#include <quazipfile.h>

namespace {
using Entry = TevkModelInstanceManager::InstanceEntry;

// Must equal the view's clear colour exactly: modelPixels() and the corner checks compare whole
// RGB values, so with another shade the entire background would count as model.
const QColor kBackground(234, 234, 234);

// The view's manager takes the entry, and the returned pointer is only borrowed from that entry's
// instance. The callers here ignore it.
TevkModelInstance* addCube(TevkWorldView& view, float side, const QVector3D& at, const QString& name)
{
    // Centred in x and y and standing on z = 0, so "at" is the middle of the footprint. Side 10 at
    // (-30, 20, 0) covers x -35 to -25, y 15 to 25 and z 0 to 10.
    const TestMesh mesh = boxMesh({-side / 2, -side / 2, 0}, {side / 2, side / 2, side});
    auto entry = QSharedPointer<Entry>::create();
    entry->instance = pickableInstance(mesh, at);
    // One normal a triangle corner, as the loader leaves a mesh for drawing.
    auto normals = QSharedPointer<QVector<QVector3D>>::create();
    // Steps through the index list a triangle at a time. An incomplete triple at the end is
    // skipped.
    for (int i = 0; i + 2 < mesh.second.size(); i += 3) {
        const QVector3D a = mesh.first[int(mesh.second[i])], b = mesh.first[int(mesh.second[i + 1])],
                        c = mesh.first[int(mesh.second[i + 2])];
        // The direction follows the winding of a, b, c. The three copies appended next keep the
        // normals in step with the indices, not with the shared vertices.
        const QVector3D normal = QVector3D::crossProduct(b - a, c - a).normalized();
        *normals << normal << normal << normal;
    }
    // Child 0 has to be the TevkModelData; for another type the cast gives null and the call would
    // go through it.
    entry->instance->getChild(0).dynamicCast<TevkModelData>()->setNormalArray(normals);
    entry->name = name;
    view.getModelInstanceManager()->addInstanceEntryListWithoutLocation({entry});
    return entry->instance.data();
}

// Pixels that are neither the background nor white: the models.
int modelPixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // rgb() ignores alpha, so colour alone decides. The match is exact: a blended edge
            // pixel such as (240, 240, 240) counts as model.
            if (c.rgb() != kBackground.rgb() && c.rgb() != QColor(Qt::white).rgb())
                ++n;
        }
    return n;
}

// Gives an empty array when the archive or the entry cannot be opened, which then fails to load as
// an image in the caller.
QByteArray zipEntry(const QString& zipPath, const QString& name)
{
    QuaZipFile file(zipPath, name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// An archive that cannot be opened gives an empty list, so the caller's contains() check fails
// instead of reading a closed archive.
QStringList zipEntries(const QString& path)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip))
        return {};
    return zip.getFileNameList();
}

// The first layer is half as thick as the rest: 0.5 gives 0.25. The caller passes 10.0 as
// modelHeight to match its cube of side 10.
SliderInfo oneSegment(double thickness, double modelHeight)
{
    SliceSegment segment;
    segment.upRatio = 1.0;
    segment.thickness = thickness;
    segment.infill = 10;
    segment.exposure = 2.0f;
    segment.cooldown = 1;
    segment.speed = 3;
    segment.height = 5;
    SliderInfo info;
    info.segments = {segment};
    info.firstLayerHeight = thickness * 0.5;
    info.modelHeight = modelHeight;
    return info;
}
} // namespace

// QtTest runs init() and cleanup() around each test row, so each row has a fresh view.
// TevkMessageCollection is a single shared instance and outlives the views, so tests that must
// tell new values from old ones set it first.
class TestGlInteractSnapshot : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void threeViews_data();
    void threeViews();
    void noModelNoPicture();
    void reportCollectsPicturesAndSize();
    void picturesAfterASliceComeOnLaterTurns_data();
    void picturesAfterASliceComeOnLaterTurns();
    void viewClosedWhilePicturesPending();
    void overviewLabelsFileNames();
    void previewInTheSlicedJob_data();
    void previewInTheSlicedJob();
    void unwritablePreviewWarns();

private:
    // Null outside a running test. A test that deletes the view itself must set this to null, or
    // cleanup() would delete it twice.
    TevkWorldView* m_view = nullptr;
};

void TestGlInteractSnapshot::initTestCase()
{
    TevkPrinterTypeMgr::getInstance()->updatePrinterType(TevkPrinterType::TORVU_C);
}

void TestGlInteractSnapshot::init()
{
    m_view = new TevkWorldView;
    // Deliberately unlike the 600 x 450 of the pictures, so a plain grab of the window would fail
    // the size checks.
    m_view->resize(640, 480);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view));
    // The image is thrown away; the call is there to have one frame drawn before the test starts.
    m_view->grabFramebuffer();
}

void TestGlInteractSnapshot::cleanup()
{
    delete m_view;
    m_view = nullptr;
}

void TestGlInteractSnapshot::threeViews_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("front") << int(TevkWorldView::FrontViewImage);
    QTest::newRow("top") << int(TevkWorldView::TopViewImage);
    QTest::newRow("side") << int(TevkWorldView::SideViewImage);
    QTest::newRow("overall") << int(TevkWorldView::OverallViewImage);
}

void TestGlInteractSnapshot::threeViews()
{
    QFETCH(int, type);
    addCube(*m_view, 10, QVector3D(-30, 20, 0), "a.stl");
    addCube(*m_view, 20, QVector3D(40, -10, 0), "b.stl");
    const QImage image = m_view->spawnViewImage(TevkWorldView::ViewType(type));
    QCOMPARE(image.size(), QSize(600, 450));
    // The models fill the frame within the margin: the middle shows a model in the selection
    // blue (shaded, so blue leads), the corners the background.
    const int pixels = modelPixels(image);
    // The limit is 5400 of 270000 pixels, two percent of the picture.
    QVERIFY2(pixels > 600 * 450 / 50, qPrintable(QString::number(pixels)));
    bool blue = false;
    // Every third pixel both ways, 200 x 150 samples, is enough to find a patch of model, and the
    // loops stop at the first hit.
    for (int y = 0; y < image.height() && !blue; y += 3)
        for (int x = 0; x < image.width() && !blue; x += 3) {
            const QColor c = image.pixelColor(x, y);
            // Compares channels instead of an exact colour because shading changes it. (100, 120,
            // 200) passes, since 200 is above 130 and 120; a grey never does, its channels being
            // equal.
            blue = c.rgb() != kBackground.rgb() && c.blue() > c.red() + 30 && c.blue() > c.green();
        }
    QVERIFY(blue);
    for (const QPoint corner : {QPoint(0, 0), QPoint(599, 0), QPoint(0, 449), QPoint(599, 449)})
        QCOMPARE(image.pixelColor(corner).rgb(), kBackground.rgb());
    // The models are back in one group only.
    QCOMPARE(m_view->getModelInstanceManager()->getAllInstance().first()->getNumParents(), 1u);
    // The view still paints and picks afterwards.
    m_view->grabFramebuffer();
}

void TestGlInteractSnapshot::noModelNoPicture()
{
    for (int type = 0; type <= 3; ++type)
        QVERIFY(m_view->spawnViewImage(TevkWorldView::ViewType(type)).isNull());
    // A new, empty folder, so a file found at the path could only come from the call below.
    QTemporaryDir dir;
    const QString path = dir.filePath("preview.png");
    TevkLogCapture log;
    m_view->onSaveOverview(path);
    QVERIFY(!QFileInfo::exists(path));
    QVERIFY(log.has(QtWarningMsg, {path}));
}

void TestGlInteractSnapshot::reportCollectsPicturesAndSize()
{
    addCube(*m_view, 10, QVector3D(-30, 20, 0), "a.stl");
    addCube(*m_view, 20, QVector3D(40, -10, 0), "b.stl");
    TevkMessageCollection* collection = TevkMessageCollection::getInstance();
    // The results are read right after the emit, so the view has to answer within it and not on a
    // later turn.
    emit collection->collectInfo();
    QCOMPARE(collection->frontview().size(), QSize(600, 450));
    QCOMPARE(collection->topview().size(), QSize(600, 450));
    QCOMPARE(collection->perspectiveView().size(), QSize(600, 450));
    // From -35 to 50 in x, -20 to 25 in y, 20 high.
    QVERIFY(qAbs(collection->modelLength() - 85.0f) < 1e-3f);
    // The cubes cover y 15 to 25 and -20 to 0, together 45. In x they cover -35 to -25 and 30 to
    // 50, together 85. The height is that of the taller cube.
    QVERIFY(qAbs(collection->modelWidth() - 45.0f) < 1e-3f);
    QVERIFY(qAbs(collection->modelHeight() - 20.0f) < 1e-3f);
}

void TestGlInteractSnapshot::picturesAfterASliceComeOnLaterTurns_data()
{
    QTest::addColumn<bool>("askedAgain"); // a collectInfo() without deferral before the turns come
    QTest::addColumn<bool>("lapsed");     // a turn of the loop between the deferral and collectInfo()
    QTest::newRow("on later turns") << false << false;
    QTest::newRow("asked again: at once") << true << false;
    QTest::newRow("deferral lapsed: at once") << false << true;
}

void TestGlInteractSnapshot::picturesAfterASliceComeOnLaterTurns()
{
    QFETCH(bool, askedAgain);
    QFETCH(bool, lapsed);
    addCube(*m_view, 10, QVector3D(-30, 20, 0), "a.stl");
    addCube(*m_view, 20, QVector3D(40, -10, 0), "b.stl");
    TevkMessageCollection* collection = TevkMessageCollection::getInstance();
    // The collection may still hold results of an earlier test. Emptied here, any picture or
    // length found below belongs to this request.
    collection->setFrontview({});
    collection->setTopview({});
    collection->setPerspectiveView({});
    collection->setModelLength(0);
    // Has to come before the request it defers, and in the same turn of the event loop: the lapsed
    // row shows that one turn later it no longer applies.
    m_view->deferNextReportPictures();
    if (lapsed) {
        // A zero timer started after the deferral's own fires after it.
        bool turned = false;
        QTimer::singleShot(0, this, [&turned] { turned = true; });
        QTRY_VERIFY(turned);
    }
    collection->collectApplicationInfo();
    // The sizes at once, in every case.
    QVERIFY(qAbs(collection->modelLength() - 85.0f) < 1e-3f);
    const bool atOnce = askedAgain || lapsed;
    // Holds for the asked-again row too: its first request is still deferred, and only the second
    // one below renders at once.
    if (!lapsed) {
        QVERIFY(m_view->reportPicturesPending());
        QVERIFY(collection->frontview().isNull());
    }
    if (askedAgain)
        collection->collectApplicationInfo();
    // The second request must also clear the pending one, or the pictures would be rendered twice.
    if (atOnce)
        QVERIFY(!m_view->reportPicturesPending());
    // Turns the event loop until the deferred pictures are done. In the at-once rows the condition
    // already holds and this passes immediately.
    QTRY_VERIFY(!m_view->reportPicturesPending());
    for (const QImage& image : {collection->frontview(), collection->topview(), collection->perspectiveView()}) {
        QCOMPARE(image.size(), QSize(600, 450));
        QVERIFY(modelPixels(image) > 600 * 450 / 50);
    }
}

void TestGlInteractSnapshot::viewClosedWhilePicturesPending()
{
    addCube(*m_view, 10, QVector3D(), "cube.stl");
    TevkMessageCollection* collection = TevkMessageCollection::getInstance();
    // A marker told apart by its size, 4 x 4 against 600 x 450. Its pixels are never initialised,
    // so only sizes may be compared.
    const QImage before(4, 4, QImage::Format_RGB32);
    collection->setFrontview(before);
    collection->setTopview(before);
    collection->setPerspectiveView(before);
    m_view->deferNextReportPictures();
    collection->collectApplicationInfo();
    QVERIFY(m_view->reportPicturesPending());
    m_view->close();
    delete m_view;
    // Keeps cleanup() from deleting the view a second time.
    m_view = nullptr;
    // The turns that would have rendered them come and go: no picture, no crash.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    QCOMPARE(collection->frontview().size(), before.size());
    QCOMPARE(collection->topview().size(), before.size());
    QCOMPARE(collection->perspectiveView().size(), before.size());
    // Asked again with no view left, the collection keeps what it had.
    collection->collectApplicationInfo();
    QCOMPARE(collection->frontview().size(), before.size());
}

void TestGlInteractSnapshot::overviewLabelsFileNames()
{
    // A model far left with a long path: only its file name is written under it.
    addCube(*m_view, 10, QVector3D(-40, 0, 0), "/a/very/long/folder/name/that/would/not/fit/anywhere/cube.stl");
    const QImage overview = m_view->spawnOverview();
    const TevkPrinterProperty reference =
        TevkPrinterPropertyManager::getInstance()->getPrinterProperty(TevkPrinterType::TORVU);
    // The frame is sized by TORVU although the active printer is TORVU_C, with 100 pixels added
    // each way. The fit below relies on the resulting 2560 x 1600 inner area.
    QCOMPARE(overview.size(), QSize(reference.resolutionX() + 100, reference.resolutionY() + 100));
    QCOMPARE(overview.size(), QSize(2660, 1700));
    // Where the plate picture lands in the frame, and where the model's label is in it.
    const TevkPrinterProperty own =
        TevkPrinterPropertyManager::getInstance()->getPrinterProperty(TevkPrinterType::TORVU_C);
    const QVector3D area = own.computeBuildArea();
    const double aspect = double(own.resolutionX()) / own.resolutionY();
    // Fits the plate picture into 2560 x 1600 keeping its aspect. An aspect of 2 would give 2560 x
    // 1280, one of 1.5 would give 2400 x 1600.
    const double fitW = aspect > 2560.0 / 1600.0 ? 2560.0 : 1600.0 * aspect;
    const double fitH = aspect > 2560.0 / 1600.0 ? 2560.0 / aspect : 1600.0;
    // One factor serves both axes because the fit keeps the aspect.
    const double scale = fitW / own.resolutionX();
    // Centres the picture in the whole frame: a width of 2560 leaves 50 on the left, a height of
    // 1280 would leave 210 above.
    const double left = (2660 - fitW) / 2, top = (1700 - fitH) / 2;
    // Taken from x alone and used for y as well, which assumes square pixels.
    const double pixelsPerMm = own.resolutionX() / area.x();
    // Image y grows downwards, so the cube's front edge, 5 mm from the plate's middle, lies below
    // it, and the label 20 plate pixels further down. Scale and top then turn plate pixels into
    // frame pixels.
    const double labelY = top + ((own.resolutionY() - 1) / 2 + 5 * pixelsPerMm + 20) * scale;
    const double modelX = left + (-40 * pixelsPerMm + (own.resolutionX() - 1) / 2) * scale;
    // Dark text pixels on the label's line: none farther than a short name's width from the model.
    int dark = 0, farAway = 0;
    for (int y = int(labelY - 30 * scale); y <= int(labelY + 20 * scale); ++y)
        for (int x = int(left); x < int(left + fitW); ++x) {
            const QColor c = overview.pixelColor(x, y);
            if (c.red() < 90 && c.green() < 90 && c.blue() < 90) {
                ++dark;
                // 260 plate pixels to either side leave room for "cube.stl" but not for the whole
                // path.
                if (qAbs(x - modelX) > 260 * scale)
                    ++farAway;
            }
        }
    // Without this check a missing label would pass, as there would be no dark pixel far away
    // either.
    QVERIFY2(dark > 20, qPrintable(QString::number(dark)));
    QCOMPARE(farAway, 0);
    // The frame: rounded corners stay white, the plate picture shows the model.
    QCOMPARE(overview.pixelColor(2, 2).rgb(), QColor(Qt::white).rgb());
    QVERIFY(modelPixels(overview.copy(int(left), int(top), int(fitW), int(fitH))) > 0);
}

void TestGlInteractSnapshot::previewInTheSlicedJob_data()
{
    QTest::addColumn<bool>("writable");
    QTest::newRow("written") << true;
    QTest::newRow("unwritable") << false;
}

void TestGlInteractSnapshot::previewInTheSlicedJob()
{
    QFETCH(bool, writable);
    const QString temp = CROSS_OS_GetDirectoryFromLocationTag("TEMP_DIR");
    // Files left by an earlier row must not be taken for this row's output. Subfolders stay.
    for (const QString& name : QDir(temp).entryList(QDir::Files))
        QDir(temp).remove(name);
    addCube(*m_view, 10, QVector3D(), "cube.stl");
    // Created without a parent, since moveToThread() refuses an object that has one.
    auto* worker = new TevkSliceWoker;
    worker->setModelInstanceManager(m_view->getModelInstanceManager());
    worker->updateType(TevkPrinterType::TORVU_C);
    worker->nameChanged("cube");
    TevkLogCapture log;
    QString asked;
    if (writable) {
        // The worker emits from its own thread and the view lives in this one, so the default
        // connection queues the call and the rendering happens here, while the test turns the
        // event loop.
        connect(worker, &TevkSliceWoker::savePreviewImage, m_view, &TevkWorldView::onSaveOverview);
    } else {
        // The request's folder is gone: the picture cannot be written there.
        connect(worker, &TevkSliceWoker::savePreviewImage, m_view, [this, &asked](const QString& path) {
            // Puts a folder that does not exist into the path: /x/preview.png becomes
            // /x/gone/preview.png.
            asked = QFileInfo(path).absolutePath() + "/gone/" + QFileInfo(path).fileName();
            m_view->onSaveOverview(asked);
        });
    }
    QVector<TevkSliceWoker::SliceTaskInfo> finished;
    QVector<int> failures;
    // With this as context the lambdas run in the test's thread, so the lists need no lock.
    connect(worker, &TevkSliceWoker::sliceWorkFinished, this,
            [&finished](const TevkSliceWoker::SliceTaskInfo& info) { finished << info; });
    connect(worker, &TevkSliceWoker::sliceWorkFailed, this, [&failures](int code) { failures << code; });
    QThread thread;
    worker->moveToThread(&thread);
    thread.start();
    // Both calls are queued to the worker and arrive in the order posted, so the settings are in
    // place before slicing starts. Queuing copies the argument, which needs SliderInfo to be known
    // to the meta-type system.
    QMetaObject::invokeMethod(worker, "onSliderInfoChanged", Qt::QueuedConnection,
                              Q_ARG(SliderInfo, oneSegment(0.5, 10.0)));
    QMetaObject::invokeMethod(worker, "onSlicingModel", Qt::QueuedConnection);
    // Ends on success or failure, whichever comes first. The wait also delivers the queued preview
    // request to the view; blocking without an event loop would leave it unanswered.
    QTRY_VERIFY_WITH_TIMEOUT(finished.size() + failures.size() >= 1, 30000);
    // The worker is deleted in its own thread, not from here.
    QMetaObject::invokeMethod(worker, "deleteLater", Qt::QueuedConnection);
    thread.quit();
    // The QThread is a local object and must have finished before it is destroyed.
    thread.wait();
    QCOMPARE(failures, QVector<int>{});
    // There is a first element: the wait ended with at least one result and none was a failure.
    const QString job = finished.first().fileName;
    const QStringList entries = zipEntries(job);
    // Checked in both rows, so a lost preview must not cost the job its other images.
    QVERIFY(entries.contains("1.png"));
    if (writable) {
        QVERIFY2(entries.contains("preview.png"), qPrintable(entries.join(',')));
        QImage preview;
        QVERIFY(preview.loadFromData(zipEntry(job, "preview.png")));
        QCOMPARE(preview.size(), QSize(600, 450));
        QVERIFY(modelPixels(preview) > 1000);
    } else {
        QVERIFY(!entries.contains("preview.png"));
        // A folder that is gone is a job that ended: its picture is dropped, and said so.
        QVERIFY(log.has(QtInfoMsg, {"dropped", asked}));
        QVERIFY(!QFileInfo::exists(asked));
    }
}

void TestGlInteractSnapshot::unwritablePreviewWarns()
{
    addCube(*m_view, 10, QVector3D(), "cube.stl");
    QTemporaryDir dir;
    // A folder where the picture should go: nothing can be written in its place.
    const QString path = dir.filePath("blocked.png");
    // The inner folder keeps blocked.png from being empty, so it cannot be removed the way an
    // empty folder could.
    QVERIFY(QDir().mkpath(path + "/inside"));
    TevkLogCapture log;
    m_view->onSaveOverview(path);
    QVERIFY(log.has(QtWarningMsg, {path}));
    QVERIFY(!QFileInfo::exists(dir.filePath("preview.png")));
    // The failed write must leave what stood at the path as it was.
    QVERIFY(QFileInfo(path).isDir());
}

TEVK_TEST_MAIN(TestGlInteractSnapshot)
#include "tst_gl_interact_snapshot.moc"
