// The 3D page under Mesa: the camera's distance curve and wheel bounds, the layer picture and
// outlines as seen from above, the cut through the models, the picture-job layer that the slice
// viewer hands over upside down, a layer of many parts filled as its outlines' area, and a viewer
// that closes at once while a layer of very many parts is being made.
#include "TevkImageViewer.h"
#include "TevkSlice3DViewer.h"
#include "TevkSliceView.h"
#include "helper_loaded_model.h"
#include "helper_slice_jobs.h"

#include "TevkSliceLayer.h"
#include "TevkSliceLayerMaker.h"
#include "TevkTestEnv.h"
#include "TevkTestScreens.h"
#include "TevkWorldViewTransfrom.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSemaphore>
#include <QSlider>
#include <QSurfaceFormat>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>

using namespace SliceJobs;

namespace {
// Looking straight down: x to the right, y up the screen; 1000 units away a 400 px high widget
// shows about 286 mm, the plate centre a quarter of the height above the bottom edge.
struct TopView
{
    TopView()
    {
        viewer.resize(400, 400);
        viewer.setPrinterType(QStringLiteral("TORVU C")); // 192 x 120 mm
        viewer.show();
        exposed = QTest::qWaitForWindowExposed(&viewer);
        viewer.camera()->setAttitude(QQuaternion());
    }
    QPoint pixel(double xMm, double yMm) const
    {
        const double mmPerPixel = double(viewer.frustumHeight()) / viewer.height();
        return QPoint(int(viewer.width() / 2 + xMm / mmPerPixel), int(viewer.height() * 0.75 - yMm / mmPerPixel));
    }
    QColor at(double xMm, double yMm)
    {
        const QImage frame = viewer.grabFramebuffer();
        return frame.pixelColor(pixel(xMm, yMm) * frame.width() / viewer.width());
    }
    TevkSlice3DViewer viewer{nullptr};
    bool exposed = false;
};

// The layer colour (0, 163, 164) drawn nearly opaque.
bool isLayerColour(const QColor& c)
{
    return c.red() < 40 && qAbs(c.green() - 163) < 30 && qAbs(c.blue() - 164) < 30;
}

QString describe(const QColor& c)
{
    return QStringLiteral("(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

// A plate of `n` x `n` square holes of `hole` mm, `pitch` apart, centred on the plate: one outline
// around and the holes turned the other way, as the slicer cuts them.
QVector<QPolygonF> perforatedPlate(int n, double pitch, double hole)
{
    const double side = n * pitch;
    QVector<QPolygonF> layer{square(-side / 2, -side / 2, side)};
    layer.reserve(n * n + 1);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            QPolygonF h =
                square(-side / 2 + (i + 0.5) * pitch - hole / 2, -side / 2 + (j + 0.5) * pitch - hole / 2, hole);
            std::reverse(h.begin(), h.end());
            layer.append(h);
        }
    return layer;
}

// Holds the layer maker's thread until released, so that a test can look at the window while a
// layer is still being made, whatever the machine's speed. The semaphore outlives a test that
// fails before the maker reaches the hold.
struct MakerHold
{
    MakerHold()
    {
        QMetaObject::invokeMethod(
            TevkSliceLayerMaker::instance(), [released = released] { released->acquire(); }, Qt::QueuedConnection);
    }
    ~MakerHold() { release(); }
    void release()
    {
        if (!done)
            released->release();
        done = true;
    }
    std::shared_ptr<QSemaphore> released = std::make_shared<QSemaphore>();
    bool done = false;
};

void sendWheel(QWidget* w, int delta)
{
    const QPoint at = w->rect().center();
    QWheelEvent event(at, w->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &event);
}
} // namespace

class TestGlSlice3DViewer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void distanceCurve_data();
    void distanceCurve();
    void wheelStopsAtTheBounds();
    void pictureLayer();
    void outlinesKeepTheirHoles();
    void overlappingOutlinesAreTheirUnion();
    void modelsAreCutAtTheLayer();
    void mouseTurnsAndPans();
    void viewerHandsPictureLayersUpsideDown();
    void layerOfManyPartsIsItsArea();
    void escapeClosesWhileALayerIsDrawn();
};

void TestGlSlice3DViewer::initTestCase()
{
    // As the program starts: a stencil for the layer outline, depth for the models.
    QSurfaceFormat format;
    format.setVersion(2, 1);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    QSurfaceFormat::setDefaultFormat(format);
}

void TestGlSlice3DViewer::distanceCurve_data()
{
    QTest::addColumn<float>("distance");
    QTest::addColumn<float>("height");
    QTest::newRow("1000") << 1000.0f << 285.714f;
    QTest::newRow("100") << 100.0f << 2.857f;
    QTest::newRow("farthest") << 3500.0f << 3500.0f;
    QTest::newRow("nearest") << 18.0f << 0.0926f;
}

void TestGlSlice3DViewer::distanceCurve()
{
    QFETCH(float, distance);
    QFETCH(float, height);
    QVERIFY(qAbs(TevkSlice3DViewer::cameraDistanceGammaFilter(distance) - height) < height * 1e-3f);
}

void TestGlSlice3DViewer::wheelStopsAtTheBounds()
{
    TopView v;
    const float start = v.viewer.cameraDistance();
    sendWheel(&v.viewer, 120);
    QCOMPARE(v.viewer.cameraDistance(), start - 15.0f);
    QCOMPARE(v.viewer.frustumHeight(), TevkSlice3DViewer::cameraDistanceGammaFilter(start - 15.0f));
    for (int i = 0; i < 400; ++i)
        sendWheel(&v.viewer, 120);
    QCOMPARE(v.viewer.cameraDistance(), 18.0f);
    for (int i = 0; i < 400; ++i)
        sendWheel(&v.viewer, -120);
    QCOMPARE(v.viewer.cameraDistance(), 3500.0f);
}

void TestGlSlice3DViewer::pictureLayer()
{
    TopView v;
    QVERIFY(v.exposed);
    const QColor plateLeft = v.at(-48, 30);
    const QColor plateRight = v.at(48, -30);
    QVERIFY(v.viewer.layer()->getImage().isNull());
    // Left half white, right half black; the top left quarter grey 128.
    QImage picture(384, 240, QImage::Format_Grayscale8);
    picture.fill(0);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 192; ++x)
            picture.setPixel(x, y, y < 120 ? qRgb(128, 128, 128) : qRgb(255, 255, 255));
    v.viewer.setImage(picture, 1.5f);
    QCOMPARE(v.viewer.clipPlane(), QVector4D(0, 0, -1, 1.5f));
    // The picture's first row lies along the far edge (+y): grey above, white below, on the left.
    const QColor white = v.at(-48, -30);
    QVERIFY2(isLayerColour(white), qPrintable(describe(white)));
    const QColor grey = v.at(-48, 30);
    QVERIFY2(!isLayerColour(grey) && grey != plateLeft, qPrintable(describe(grey)));
    // Black is fully transparent: the plate shows as it was.
    const QColor black = v.at(48, -30);
    QVERIFY2(qAbs(black.red() - plateRight.red()) <= 3 && qAbs(black.green() - plateRight.green()) <= 3,
             qPrintable(describe(black) + " vs " + describe(plateRight)));
    // A missing layer picture fills the whole plate in the layer colour.
    v.viewer.setImage(QImage(), 2.0f);
    QVERIFY2(isLayerColour(v.at(48, -30)), qPrintable(describe(v.at(48, -30))));
}

void TestGlSlice3DViewer::outlinesKeepTheirHoles()
{
    TopView v;
    const auto square3 = [](float x0, float y0, float side, float z) {
        return QVector<QVector3D>{{x0, y0, z}, {x0 + side, y0, z}, {x0 + side, y0 + side, z}, {x0, y0 + side, z}};
    };
    const auto reversed = [](QVector<QVector3D> outline) {
        std::reverse(outline.begin(), outline.end());
        return outline;
    };
    // A ring (its hole turned the other way, as the slicer cuts a hole), a lone square, and a line.
    v.viewer.setLayerPolygons({square3(-40, -20, 40, 1),
                               reversed(square3(-30, -10, 20, 1)),
                               square3(20, -20, 10, 1),
                               {{30, 30, 1}, {50, 30, 1}}},
                              1.0f);
    QCOMPARE(v.viewer.clipPlane(), QVector4D(0, 0, -1, 1.0f));
    QVERIFY2(isLayerColour(v.at(-35, 0)), qPrintable(describe(v.at(-35, 0))));
    QVERIFY2(!isLayerColour(v.at(-20, 0)), qPrintable(describe(v.at(-20, 0))));
    QVERIFY(isLayerColour(v.at(25, -15)));
    QVERIFY(!isLayerColour(v.at(40, 30)));
    QVERIFY(!isLayerColour(v.at(60, -40)));
}

void TestGlSlice3DViewer::overlappingOutlinesAreTheirUnion()
{
    // Bodies that overlap or touch give outlines of the same turn that overlap: the layer is their
    // union, as the printer exposes it (non-zero), not a hole where they overlap.
    TopView v;
    QVERIFY(v.exposed);
    const auto square3 = [](float x0, float y0, float side, float z) {
        return QVector<QVector3D>{{x0, y0, z}, {x0 + side, y0, z}, {x0 + side, y0 + side, z}, {x0, y0 + side, z}};
    };
    v.viewer.setLayerPolygons({square3(-40, -20, 30, 1), square3(-25, -5, 30, 1)}, 1.0f);
    for (const QPointF& at : {QPointF(-35, -15), QPointF(-20, 0), QPointF(-15, 5), QPointF(0, 20)})
        QVERIFY2(isLayerColour(v.at(at.x(), at.y())), qPrintable(describe(v.at(at.x(), at.y()))));
    QVERIFY(!isLayerColour(v.at(0, -15)));
}

void TestGlSlice3DViewer::modelsAreCutAtTheLayer()
{
    TopView v;
    const QColor empty = v.at(0, 0);
    // A box floating from 5 to 10 mm over the plate centre.
    QSharedPointer<TevkModelInstance> model = loadedModel(boxMesh(QVector3D(-10, -10, 5), QVector3D(10, 10, 10)));
    v.viewer.setSlicedInst({model, QSharedPointer<TevkModelInstance>()});
    QCOMPARE(v.viewer.modelCount(), 1);
    // Before any layer everything is drawn.
    const QColor whole = v.at(0, 0);
    QVERIFY2(whole != empty, qPrintable(describe(whole)));
    // A layer below the model: nothing of it is printed yet.
    v.viewer.setLayerPolygons({}, 2.0f);
    QCOMPARE(v.at(0, 0), empty);
    // Half way up: cut open, its inside shows in red.
    v.viewer.setLayerPolygons({}, 7.5f);
    const QColor cut = v.at(0, 0);
    QVERIFY2(cut.red() > cut.blue() + 30, qPrintable(describe(cut)));
    v.viewer.setLayerPolygons({}, 20.0f);
    QCOMPARE(v.at(0, 0), whole);
    v.viewer.setSlicedInst({});
    QCOMPARE(v.viewer.modelCount(), 0);
}

void TestGlSlice3DViewer::mouseTurnsAndPans()
{
    TopView v;
    TevkWorldViewTransfrom* camera = v.viewer.camera().data();
    const QQuaternion attitude = camera->getAttitude();
    const QVector3D position = camera->getPosition();
    QTest::mousePress(&v.viewer, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    QMouseEvent left(QEvent::MouseMove, QPointF(150, 130), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&v.viewer, &left);
    QCOMPARE(camera->getAttitude(), attitude);
    QCOMPARE(camera->getPosition(), position);

    QTest::mousePress(&v.viewer, Qt::MiddleButton, Qt::NoModifier, QPoint(100, 100));
    QMouseEvent middle(QEvent::MouseMove, QPointF(140, 100), Qt::NoButton, Qt::MiddleButton, Qt::NoModifier);
    QApplication::sendEvent(&v.viewer, &middle);
    // The scene follows the cursor: 40 pixels of the 400 px wide, 286 mm wide view.
    const float expected = 40.0f * v.viewer.frustumWidth() / 400.0f;
    QVERIFY2(qAbs(camera->getPosition().x() - position.x() - expected) < 0.05f,
             qPrintable(QString::number(camera->getPosition().x())));

    QTest::mousePress(&v.viewer, Qt::RightButton, Qt::NoModifier, QPoint(100, 100));
    QMouseEvent right(QEvent::MouseMove, QPointF(130, 100), Qt::NoButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(&v.viewer, &right);
    QVERIFY(!qFuzzyCompare(camera->getAttitude(), attitude));
}

void TestGlSlice3DViewer::viewerHandsPictureLayersUpsideDown()
{
    QTemporaryDir dir;
    const QString job = dir.path() + QStringLiteral("/part.kcode");
    // Top half white: the rows near row 0.
    QImage picture(384, 240, QImage::Format_Grayscale8);
    picture.fill(0);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 384; ++x)
            picture.setPixel(x, y, qRgb(255, 255, 255));
    QVERIFY(writePackage(job, {{QStringLiteral("1.png"), png(picture)}, {QStringLiteral("2.png"), png(picture)}}));
    TevkTestScreens::applyTheme();
    TevkSliceView view(nullptr);
    view.resize(1024, 720);
    view.setSliceFileName(job);
    view.setPrinterType(QStringLiteral("TORVU C"));
    // A box beside the probed column, cut by layer 2.
    view.setSliceInstances({loadedModel(boxMesh(QVector3D(30, -10, 0), QVector3D(50, 10, 20)))});
    view.setSliceSupports({});
    LayerList layers = pictureLayers(2);
    (*layers)[1].z = 12.0f;
    view.setLayerInfo(layers);
    QCOMPARE(view.currentPage(), 1);
    QCOMPARE(view.viewButton()->text(), QStringLiteral("2D"));
    QVERIFY(view.viewButton()->isVisible() || !view.isVisible());
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTRY_VERIFY(!view.isDrawing());
    const QImage given = view.slice3DViewer()->layer()->getImage();
    QCOMPARE(given, picture.mirrored(false, true));
    // Row 0 of a job's picture is the plate's near edge (smallest y), as vector layers draw it.
    view.slice3DViewer()->camera()->setAttitude(QQuaternion());
    view.slider()->setValue(2);
    QTRY_VERIFY(!view.isDrawing());
    const QImage frame = view.slice3DViewer()->grabFramebuffer();
    const TevkSlice3DViewer* v = view.slice3DViewer();
    const double mmPerPixel = double(v->frustumHeight()) / v->height();
    const auto at = [&](double yMm) {
        return frame.pixelColor(QPoint(v->width() / 2, int(v->height() * 0.75 - yMm / mmPerPixel)) * frame.width() /
                                v->width());
    };
    QVERIFY2(isLayerColour(at(-30)), qPrintable(describe(at(-30))));
    QVERIFY2(!isLayerColour(at(30)), qPrintable(describe(at(30))));
    view.slice3DViewer()->camera()->setAttitude(TevkWorldViewTransfrom::startAttitude());
    view.slice3DViewer()->update();
    QTest::qWait(50);
    TevkTestScreens::saveScreenshot(&view, QStringLiteral("slice_viewer_3d"));
    view.viewButton()->click();
    QCOMPARE(view.currentPage(), 0);
    QCOMPARE(view.viewButton()->text(), QStringLiteral("3D"));
    QTRY_VERIFY(!view.isDrawing());
    // The 2D page takes the layer when it is turned to.
    QCOMPARE(view.imageViewer()->image(), picture);
    TevkTestScreens::saveScreenshot(&view, QStringLiteral("slice_viewer_2d"));
}

void TestGlSlice3DViewer::layerOfManyPartsIsItsArea()
{
    // 100 rings (8 mm squares around 4 mm holes, 10 mm apart) and two squares that overlap: the
    // lit pixels are the layer's area, holes open and the overlap counted once. All of it lies
    // between the plate's grid lines (every 10 mm from the centre), which are drawn over a layer
    // this low.
    QTemporaryDir dir;
    const QString job = dir.path() + QStringLiteral("/rings.kstl");
    QVector<QPolygonF> layer;
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j) {
            const double x = -49 + i * 10, y = -49 + j * 10;
            QPolygonF hole = square(x + 2, y + 2, 4);
            std::reverse(hole.begin(), hole.end());
            layer << square(x, y, 8) << hole;
        }
    layer << square(61, -39, 5) << square(63, -37, 5);
    const LayerList layers = writeVectorJob(job, 1, 2560, 1600, 75.0f, {layer}, 1);
    QVERIFY(layers && layers->size() == 1);
    TevkTestScreens::applyTheme();
    TevkSliceView view(nullptr);
    view.resize(1024, 720);
    view.setSliceFileName(job);
    view.setPrinterType(QStringLiteral("TORVU"));
    view.setSliceInstances({});
    view.setLayerInfo(layers);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTRY_VERIFY(!view.isDrawing());
    QCOMPARE(view.currentPage(), 1);
    TevkSlice3DViewer* v = view.slice3DViewer();
    v->camera()->setAttitude(QQuaternion());
    const QImage frame = v->grabFramebuffer();
    // Each pixel's share of the layer colour, read from how far its blue stands above its red
    // (164 in the layer colour, none in the grey plate, the grey outline and the background), so
    // that pixels the edges cross count by their part; less the same sum without the layer.
    const auto layerPixels = [](const QImage& image) {
        double sum = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                sum += qBound(0.0, (c.blue() - c.red()) / 164.0, 1.0);
            }
        return sum;
    };
    v->setLayerPolygons({}, layers->first().z);
    const double lit = layerPixels(frame) - layerPixels(v->grabFramebuffer());
    // Like with like: the area of the 2D page's picture of the same layer, the job's outlines as
    // the printer's grid holds them (100 x 48 + 41 mm2 as drawn, before the grid's rounding).
    view.viewButton()->click();
    QTRY_VERIFY(!view.isDrawing());
    const QImage picture = view.imageViewer()->image();
    QCOMPARE(picture.size(), QSize(2560, 1600));
    double areaMm2 = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            areaMm2 += qGray(picture.pixel(x, y)) / 255.0 * 0.075 * 0.075;
    QVERIFY2(qAbs(areaMm2 - 4841) < 4841 * 0.05, qPrintable(QString::number(areaMm2)));
    const double pixelsPerMm = double(v->height()) / double(v->frustumHeight()) * frame.width() / v->width();
    const double expected = areaMm2 * pixelsPerMm * pixelsPerMm;
    QVERIFY2(qAbs(lit - expected) < expected * 0.03,
             qPrintable(QStringLiteral("%1 lit, %2 expected").arg(lit).arg(expected)));
    // A hole's middle is open, a ring's side is lit, the overlap is lit.
    const double mmPerPixel = double(v->frustumHeight()) / v->height();
    const auto at = [&](double xMm, double yMm) {
        return frame.pixelColor(
            QPoint(int(v->width() / 2 + xMm / mmPerPixel), int(v->height() * 0.75 - yMm / mmPerPixel)) * frame.width() /
            v->width());
    };
    QVERIFY2(!isLayerColour(at(-45, -45)), qPrintable(describe(at(-45, -45))));
    QVERIFY2(isLayerColour(at(-48, -45)), qPrintable(describe(at(-48, -45))));
    QVERIFY2(isLayerColour(at(64.5, -35.5)), qPrintable(describe(at(64.5, -35.5))));
}

void TestGlSlice3DViewer::escapeClosesWhileALayerIsDrawn()
{
    // The lattice of the field report in small: 62,500 holes in one layer, on the 2D page, whose
    // picture takes the maker a second or more. Opened as the Slice panel opens it (modal), the
    // viewer says that the layer is being drawn, and Escape closes it without waiting for it.
    QTemporaryDir dir;
    const QString job = dir.path() + QStringLiteral("/lattice.kstl");
    const LayerList layers = writeVectorJob(job, 1, 2560, 1600, 75.0f, {perforatedPlate(250, 0.3, 0.15)}, 1);
    QVERIFY(layers && layers->size() == 1);
    TevkTestScreens::applyTheme();
    QPointer<TevkSliceView> view = new TevkSliceView(nullptr);
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->resize(1024, 720);
    view->setSliceFileName(job);
    view->setPrinterType(QStringLiteral("TORVU"));
    view->setLayerInfo(layers);
    MakerHold hold;
    view->open();
    QVERIFY(QTest::qWaitForWindowExposed(view));
    QVERIFY(view->isDrawing());
    QTRY_VERIFY(view->drawingNote()->isVisible());
    QVERIFY(view->drawingNote()->text().contains(QStringLiteral("layer 1")));
    TevkTestScreens::saveScreenshot(view, QStringLiteral("slice_viewer_drawing"));
    // The maker starts on the layer; the window answers meanwhile.
    hold.release();
    QTest::keyClick(view, Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(view.isNull(), 500);
}

TEVK_TEST_MAIN(TestGlSlice3DViewer)
#include "tst_gl_slice_3d_viewer.moc"
