// The job preview as the slicer asks for it while it runs: rendered on a later turn of the event
// loop, written away from the GUI thread, and dropped cleanly when its job or its view is gone.
#include "TevkTestEnv.h"

#include "helper_supports.h"

#include "TevkExportSlice.h"
#include "TevkLogCapture.h"
#include "TevkModelData.h"
#include "TevkModelInstance.h"
#include "TevkModelInstanceManager.h"
#include "TevkPreviewWriters.h"
#include "TevkWorldView.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>

namespace {
using Entry = TevkModelInstanceManager::InstanceEntry;

void addCube(TevkWorldView& view, float side)
{
    const TestMesh mesh = boxMesh({-side / 2, -side / 2, 0}, {side / 2, side / 2, side});
    auto entry = QSharedPointer<Entry>::create();
    entry->instance = pickableInstance(mesh, QVector3D());
    auto normals = QSharedPointer<QVector<QVector3D>>::create();
    for (int i = 0; i + 2 < mesh.second.size(); i += 3) {
        const QVector3D a = mesh.first[int(mesh.second[i])], b = mesh.first[int(mesh.second[i + 1])],
                        c = mesh.first[int(mesh.second[i + 2])];
        const QVector3D normal = QVector3D::crossProduct(b - a, c - a).normalized();
        *normals << normal << normal << normal;
    }
    entry->instance->getChild(0).dynamicCast<TevkModelData>()->setNormalArray(normals);
    entry->name = QStringLiteral("cube.stl");
    view.getModelInstanceManager()->addInstanceEntryListWithoutLocation({entry});
}

// The picture has the model in it: pixels neither the background nor white.
bool showsAModel(const QImage& image)
{
    const QRgb background = QColor(234, 234, 234).rgb(), white = QColor(Qt::white).rgb();
    int n = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) {
            const QRgb c = image.pixel(x, y) | 0xff000000u;
            n += c != background && c != white;
        }
    return n > 100;
}
} // namespace

class TestGlPreviewHandover : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void requestOnALaterTurn_data();
    void requestOnALaterTurn();
    void twoRequestsTwoTurns();
    void viewClosedWhilePending();
    void viewClosedWhileWriting();
    void preparedPictureIsWrittenOnce();

private:
    TevkWorldView* m_view = nullptr;
    QTemporaryDir m_dir;
};

void TestGlPreviewHandover::init()
{
    m_view = new TevkWorldView;
    m_view->resize(640, 480);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view));
    QTRY_VERIFY(m_view->isValid());
}

void TestGlPreviewHandover::cleanup()
{
    delete m_view;
    m_view = nullptr;
}

void TestGlPreviewHandover::requestOnALaterTurn_data()
{
    QTest::addColumn<bool>("model");
    QTest::addColumn<QString>("ending"); // what happens to the job before the turn comes
    QTest::addColumn<bool>("written");
    QTest::addColumn<QString>("warning"); // the log line's start, when one is expected
    QTest::newRow("written") << true << "" << true << "";
    QTest::newRow("job cancelled: its folder removed") << true << "removed" << false << "";
    QTest::newRow("no model: not rendered") << false << "" << false << "Preview picture not rendered";
    QTest::newRow("unwritable: warned by the writer")
        << true << "blocked" << false << "Preview picture could not be written";
}

void TestGlPreviewHandover::requestOnALaterTurn()
{
    QFETCH(bool, model);
    QFETCH(QString, ending);
    QFETCH(bool, written);
    QFETCH(QString, warning);
    if (model)
        addCube(*m_view, 10);
    const QString folder = m_dir.filePath(QTest::currentDataTag());
    QVERIFY(QDir().mkpath(folder));
    const QString request = folder + "/preview.png.part";
    const QString preview = folder + "/preview.png";
    TevkLogCapture log;
    m_view->onPreviewRequested(request);
    // Nothing is rendered or written inside the request: the window goes on first.
    QVERIFY(m_view->previewsPending());
    QVERIFY(!QFileInfo::exists(preview));
    QVERIFY(!QFileInfo::exists(request));
    QVERIFY(log.lines(QtWarningMsg).isEmpty());
    if (ending == "removed")
        QVERIFY(QDir(folder).removeRecursively());
    else if (ending == "blocked")
        QVERIFY(QDir().mkpath(request + "/inside")); // a folder where the picture would go
    QTRY_VERIFY(!m_view->previewsPending());
    if (written) {
        QTRY_VERIFY(QFileInfo::exists(preview));
        QVERIFY(!QFileInfo::exists(request));
        const QImage image(preview);
        QCOMPARE(image.size(), QSize(600, 450));
        QVERIFY(showsAModel(image));
    } else if (!warning.isEmpty()) {
        QTRY_VERIFY(log.has(QtWarningMsg, {warning, request}));
        QVERIFY(!QFileInfo::exists(preview));
    } else {
        // A job that ended wants no picture: nothing rendered, nothing written, no warning.
        QVERIFY(log.has(QtInfoMsg, {"dropped", request}));
        QVERIFY(!QFileInfo::exists(folder));
        QVERIFY(log.lines(QtWarningMsg).isEmpty());
    }
    if (ending == "blocked")
        QVERIFY(QFileInfo(request).isDir());
}

void TestGlPreviewHandover::twoRequestsTwoTurns()
{
    // A slice replaced by the next one while its request waits: each folder gets its own picture,
    // one render per turn of the loop.
    addCube(*m_view, 10);
    QStringList previews;
    for (const QString& name : {QStringLiteral("first"), QStringLiteral("second")}) {
        QVERIFY(QDir().mkpath(m_dir.filePath(name)));
        previews << m_dir.filePath(name + "/preview.png");
        m_view->onPreviewRequested(m_dir.filePath(name + "/preview.png.part"));
    }
    // Turn the loop once at a time, each time letting the writer finish whatever the turn handed
    // it before the next turn may come.
    const auto writtenSoon = [](const QString& path) {
        QElapsedTimer waited;
        waited.start();
        while (!QFileInfo::exists(path) && waited.elapsed() < 3000)
            QThread::msleep(5);
        return QFileInfo::exists(path);
    };
    QElapsedTimer clock;
    clock.start();
    bool first = false;
    while (!first && clock.elapsed() < 20000) {
        QThread::msleep(5); // the turn's timer is due
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        first = writtenSoon(previews.first());
    }
    QVERIFY(first);
    // The first picture exists and no turn has come since: exactly the second request waits.
    QVERIFY(m_view->previewsPending());
    QVERIFY(!QFileInfo::exists(previews.last()));
    QTRY_VERIFY(!m_view->previewsPending());
    QTRY_VERIFY(QFileInfo::exists(previews.last()));
}

void TestGlPreviewHandover::viewClosedWhilePending()
{
    addCube(*m_view, 10);
    const QString request = m_dir.filePath("pending/preview.png.part");
    QVERIFY(QDir().mkpath(QFileInfo(request).absolutePath()));
    m_view->onPreviewRequested(request);
    m_view->close();
    delete m_view;
    m_view = nullptr;
    // The turn that would have rendered it comes and goes: no picture into a dead context.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    QVERIFY(!QFileInfo::exists(QFileInfo(request).absolutePath() + "/preview.png"));
}

void TestGlPreviewHandover::viewClosedWhileWriting()
{
    // The picture is the view's no longer once rendered: its writing outlives the view. The
    // writer is kept busy until the view is gone, so the write surely is still to come then.
    addCube(*m_view, 10);
    const QString request = m_dir.filePath("writing/preview.png.part");
    const QString preview = QFileInfo(request).absolutePath() + "/preview.png";
    QVERIFY(QDir().mkpath(QFileInfo(request).absolutePath()));
    QSemaphore gate;
    {
        const auto open = qScopeGuard([&gate] { gate.release(); });
        QVERIFY(TevkPreviewWriters::start([&gate] { gate.acquire(); }));
        m_view->onPreviewRequested(request);
        QTRY_VERIFY(!m_view->previewsPending());
        delete m_view;
        m_view = nullptr;
        QTest::qWait(100);
        QVERIFY(!QFileInfo::exists(preview));
    }
    QTRY_VERIFY(QFileInfo::exists(preview));
    QVERIFY(showsAModel(QImage(preview)));
}

void TestGlPreviewHandover::preparedPictureIsWrittenOnce()
{
    // Prepared as the slice starts, the picture is what the request gets, even with the plate
    // emptied since: no render in the request's time. The next request renders anew.
    addCube(*m_view, 10);
    m_view->preparePreview();
    m_view->getModelInstanceManager()->removeAllInstanceEntryList();
    QVERIFY(QDir().mkpath(m_dir.filePath("prepared")));
    const QString request = m_dir.filePath("prepared/preview.png.part");
    TevkLogCapture log;
    m_view->onPreviewRequested(request);
    QVERIFY(!m_view->previewsPending());
    const QString preview = QFileInfo(request).absolutePath() + "/preview.png";
    QTRY_VERIFY(QFileInfo::exists(preview));
    QVERIFY(showsAModel(QImage(preview)));

    QVERIFY(QDir().mkpath(m_dir.filePath("again")));
    const QString again = m_dir.filePath("again/preview.png.part");
    m_view->onPreviewRequested(again);
    QVERIFY(m_view->previewsPending());
    QTRY_VERIFY(log.has(QtWarningMsg, {"Preview picture not rendered", again}));
}

TEVK_TEST_MAIN(TestGlPreviewHandover)
#include "tst_gl_preview_handover.moc"
