// Snapshot pictures of the models: the report's three views, the job's preview and the report's
// overview of the whole plate. Rendered off screen with the view's context; models only.
#include "TevkWorldView.h"

#include "TevkComputeInstanceBoundVistor.h"
#include "TevkExportSlice.h"
#include "TevkGroup.h"
#include "TevkMessageCollection.h"
#include "TevkModelInstance.h"
#include "TevkModelInstanceManager.h"
#include "TevkPreviewWriters.h"
#include "TevkPrinterPropertyManager.h"
#include "TevkPrinterType.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkRenderSceneVistor.h"
#include "TevkWorldViewPrivate.h"

#include <QFile>
#include <QFileInfo>
#include <QOpenGLFramebufferObject>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <utility>

namespace {
constexpr int kSnapshotWidth = 600;
constexpr int kSnapshotHeight = 450;
constexpr float kSnapshotAspect = 4.0f / 3.0f;
// A picture's turn is a timer, not a posted call: the event loop lets other timers (animations, a
// heartbeat) run only once it has no posted events left, so a chain of posted pictures would hold
// them for all the pictures together.
constexpr int kPictureTurnMs = 1;

struct SnapshotCamera
{
    QVector3D eyeOffset; // from the models' centre
    QVector3D up;
    int firstExtent;  // axis index of the framed width
    int secondExtent; // axis index of the framed height
    float margin;
};

bool cameraOf(TevkWorldView::ViewType type, SnapshotCamera& camera)
{
    switch (type) {
    case TevkWorldView::FrontViewImage:
        camera = {QVector3D(0, -1000, 0), QVector3D(0, 0, 1), 0, 2, 1.2f};
        return true;
    case TevkWorldView::TopViewImage:
        camera = {QVector3D(0, 0, 1000), QVector3D(0, 1, 0), 0, 1, 1.2f};
        return true;
    case TevkWorldView::SideViewImage:
        camera = {QVector3D(-1000, 0, 0), QVector3D(0, 0, 1), 1, 2, 1.2f};
        return true;
    case TevkWorldView::OverallViewImage:
        camera = {QVector3D(500, 800, 500), QVector3D(0, 0, 1), 1, 2, 2.0f};
        return true;
    }
    return false;
}

// The instances as children of a group outside the drawn tree, for one render.
void fillGroup(TevkGroup& group, const QVector<QSharedPointer<TevkModelInstance>>& instances)
{
    group.removeChildren(0, int(group.getNumChildren()));
    for (const QSharedPointer<TevkModelInstance>& instance : instances)
        group.addChild(instance);
}

// A job without a preview is valid; a broken picture is not. Nothing is left behind, and a job
// that ended meanwhile gets no picture and no folder back.
void writePreviewOrWarn(const QImage& image, const QString& path)
{
    switch (TevkExportSlice::writePreview(image, path)) {
    case TevkExportSlice::PreviewWrite::Written:
        break;
    case TevkExportSlice::PreviewWrite::Dropped:
        qInfo().noquote() << QStringLiteral("Preview picture dropped, its job has ended: %1").arg(path);
        break;
    case TevkExportSlice::PreviewWrite::Failed:
        QFile::remove(path);
        qWarning().noquote() << QStringLiteral("Preview picture could not be written: %1").arg(path);
        break;
    }
}

// Hands the picture to the writers, or says why it goes nowhere.
void queuePreviewWrite(const QImage& image, const QString& path)
{
    if (!TevkPreviewWriters::start([image, path] { writePreviewOrWarn(image, path); }))
        qInfo().noquote() << QStringLiteral("Preview picture dropped, the program is ending: %1").arg(path);
}

void drawHexagon(QPainter& painter, const QPointF& centre)
{
    static const QPointF corners[] = {{40, 0}, {20, 34}, {-19, 34}, {-40, 0}, {-20, -34}, {19, -34}, {40, 0}};
    QPolygonF hexagon;
    for (const QPointF& corner : corners)
        hexagon << centre + corner;
    painter.drawPolygon(hexagon);
}
} // namespace

QImage TevkWorldView::renderSnapshot(TevkGroup& group, const QMatrix4x4& projection, const QMatrix4x4& modelView, int w,
                                     int h)
{
    if (!context() || !d->pickedProgram)
        return {};
    makeCurrent();
    QOpenGLFramebufferObjectFormat format;
    format.setAttachment(QOpenGLFramebufferObject::Depth);
    format.setSamples(4);
    QOpenGLFramebufferObject framebuffer(w, h, format);
    if (!framebuffer.isValid() || !framebuffer.bind())
        return {};
    glViewport(0, 0, w, h);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    TevkRenderSceneVistor& render = *d->renderVisitor;
    render.reset();
    render.pushProjectionMatrix(projection);
    render.pushModelViewMatrix(modelView);
    group.accept(render);
    render.popModelViewMatrix();
    render.popProjectionMatrix();
    render.ClearAllStateSet();
    framebuffer.release();
    const QImage image = framebuffer.toImage();
    glViewport(0, 0, width(), height());
    return image;
}

QImage TevkWorldView::spawnViewImage(ViewType type)
{
    const QVector<QSharedPointer<TevkModelInstance>> instances = d->instanceManager->getAllInstance();
    SnapshotCamera camera;
    // Without a model there is nothing to frame: no picture rather than one of a zero frame.
    if (instances.isEmpty() || !cameraOf(type, camera))
        return {};
    fillGroup(*d->threeViewGroup, instances);
    TevkComputeInstanceBoundVistor bounds;
    d->threeViewGroup->accept(bounds);
    const TevkBoundingBoxf box = bounds.getBoundingBox();
    const QVector3D extent = box.maximum() - box.minimum();
    const QVector3D centre = box.center();
    QMatrix4x4 modelView;
    modelView.lookAt(centre + camera.eyeOffset, centre, camera.up);

    const float k = camera.margin;
    // A flat model (zero height in a side view) still gets a frame: a millimetre at least.
    const float a = qMax(extent[camera.firstExtent], 1.0f);
    const float b = qMax(extent[camera.secondExtent], 1.0f);
    QMatrix4x4 projection;
    if (a / b > kSnapshotAspect)
        projection.ortho(-a * k / 2, a * k / 2, -(a / kSnapshotAspect) * k / 2, (a / kSnapshotAspect) * k / 2, -500,
                         5000);
    else
        projection.ortho(-kSnapshotAspect * b * k / 2, kSnapshotAspect * b * k / 2, -b * k / 2, b * k / 2, -500, 5000);
    const QImage image = renderSnapshot(*d->threeViewGroup, projection, modelView, kSnapshotWidth, kSnapshotHeight);
    // The models keep one parent: the instance container.
    fillGroup(*d->threeViewGroup, {});
    return image;
}

QImage TevkWorldView::spawnOverview()
{
    const TevkPrinterProperty reference =
        TevkPrinterPropertyManager::getInstance()->getPrinterProperty(TevkPrinterType::TORVU);
    const QString type = TevkPrinterTypeMgr::getInstance()->getPrinterType();
    const TevkPrinterProperty property = TevkPrinterPropertyManager::getInstance()->getPrinterProperty(type);
    const int referenceX = reference.resolutionX(), referenceY = reference.resolutionY();
    const QVector3D area = property.computeBuildArea();
    const int pixelsX = property.resolutionX(), pixelsY = property.resolutionY();

    QImage result(referenceX + 100, referenceY + 100, QImage::Format_RGBA8888);
    result.fill(Qt::white);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPen framePen(Qt::gray, 2, Qt::SolidLine);
    const QBrush frameBrush(QColor(247, 247, 255), Qt::SolidPattern);
    painter.setPen(framePen);
    painter.setBrush(frameBrush);
    painter.drawRoundedRect(QRectF(0, 0, result.width(), result.height()), 80, 80);

    QMatrix4x4 modelView;
    modelView.lookAt(QVector3D(0, 0, 1000), QVector3D(0, 0, 0), QVector3D(0, 1, 0));
    QMatrix4x4 projection;
    projection.ortho(-area.x() / 2, area.x() / 2, -area.y() / 2, area.y() / 2, -500, 1500);
    const QVector<QSharedPointer<TevkModelInstance>> instances = d->instanceManager->getAllInstance();
    fillGroup(*d->overViewGroup, instances);
    QImage plate = renderSnapshot(*d->overViewGroup, projection, modelView, pixelsX, pixelsY);
    fillGroup(*d->overViewGroup, {});
    if (plate.isNull()) {
        qWarning().noquote()
            << QStringLiteral("Overview: the plate of %1 x %2 pixels could not be rendered").arg(pixelsX).arg(pixelsY);
        plate = QImage(pixelsX, pixelsY, QImage::Format_RGBA8888);
        plate.fill(QColor::fromRgbF(0.917, 0.917, 0.917));
    }

    if (area.x() > 0) {
        QPainter labels(&plate);
        labels.setPen(Qt::black);
        QFont font(QStringLiteral("Calibri"));
        font.setPixelSize(40);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 5);
        labels.setFont(font);
        const float pixelsPerMm = float(pixelsX) / area.x();
        for (const QSharedPointer<TevkModelInstance>& instance : instances) {
            const QString text = QFileInfo(d->instanceManager->getInstanceNameByInstance(instance.data())).fileName();
            const TevkBoundingBoxf box = instance->getBoundingBox();
            const float x = text.size() * 40 * -0.3f + (box.xMax + box.xMin) / 2 * pixelsPerMm + (pixelsX - 1) / 2;
            const float y = (pixelsY - 1) / 2 - box.yMin * pixelsPerMm + 40;
            labels.drawText(QPointF(x, y), text);
        }
    }

    const float aspect = float(pixelsX) / float(qMax(pixelsY, 1));
    QSizeF fitted;
    if (aspect > float(referenceX) / float(referenceY))
        fitted = QSizeF(referenceX, referenceX / aspect);
    else
        fitted = QSizeF(referenceY * aspect, referenceY);
    const QRectF target((result.width() - fitted.width()) / 2, (result.height() - fitted.height()) / 2, fitted.width(),
                        fitted.height());
    painter.drawImage(target, plate, QRectF(0, 0, pixelsX, pixelsY));

    const int w = result.width(), h = result.height();
    for (const QPointF& corner : {QPointF(95, 95), QPointF(95, h - 95), QPointF(w - 95, 95), QPointF(w - 95, h - 95)})
        drawHexagon(painter, corner);
    painter.drawImage(QRectF(w - 300, h - 200, 300, 200), QImage(QStringLiteral(":/image/tray.png")),
                      QRectF(0, 0, 204, 134));
    painter.end();
    return result;
}

void TevkWorldView::deferNextReportPictures()
{
    d->deferReportPictures = true;
    // Only for the collectInfo() already on its way (queued behind this call): a later one, from
    // an upload say, reads the pictures as soon as it returns.
    QTimer::singleShot(0, this, [this] { d->deferReportPictures = false; });
}

bool TevkWorldView::reportPicturesPending() const
{
    return !d->pendingReportPictures.isEmpty();
}

bool TevkWorldView::previewsPending() const
{
    return !d->pendingPreviews.isEmpty();
}

void TevkWorldView::renderNextReportPicture()
{
    const ViewType type = ViewType(d->pendingReportPictures.takeFirst());
    TevkMessageCollection* collection = TevkMessageCollection::getInstance();
    const QImage image = spawnViewImage(type);
    if (type == FrontViewImage)
        collection->setFrontview(image);
    else if (type == TopViewImage)
        collection->setTopview(image);
    else
        collection->setPerspectiveView(image);
}

void TevkWorldView::onReportPictureTurn()
{
    d->reportPictureScheduled = false;
    if (d->pendingReportPictures.isEmpty())
        return;
    renderNextReportPicture();
    if (!d->pendingReportPictures.isEmpty()) {
        // The next one on a later turn: the window paints and answers in between.
        d->reportPictureScheduled = true;
        QTimer::singleShot(kPictureTurnMs, this, &TevkWorldView::onReportPictureTurn);
    }
}

void TevkWorldView::onCollectInfo()
{
    TevkMessageCollection* collection = TevkMessageCollection::getInstance();
    const bool defer = d->deferReportPictures;
    d->deferReportPictures = false;
    d->pendingReportPictures = {FrontViewImage, TopViewImage, SideViewImage};
    if (!defer) {
        while (!d->pendingReportPictures.isEmpty())
            renderNextReportPicture();
    } else if (!d->reportPictureScheduled) {
        d->reportPictureScheduled = true;
        QTimer::singleShot(kPictureTurnMs, this, &TevkWorldView::onReportPictureTurn);
    }
    const TevkBoundingBoxf box = d->instanceManager->getAllInstancesBoundingBox();
    const bool empty = box.xMax < box.xMin;
    collection->setModelLength(empty ? 0.0f : box.xMax - box.xMin);
    collection->setModelWidth(empty ? 0.0f : box.yMax - box.yMin);
    collection->setModelHeight(empty ? 0.0f : box.zMax - box.zMin);
}

void TevkWorldView::onCollectOverview()
{
    TevkMessageCollection::getInstance()->setOverviewImage(spawnOverview());
}

void TevkWorldView::onSaveOverview(QString path)
{
    const QImage image = spawnViewImage(OverallViewImage);
    if (image.isNull()) {
        qWarning().noquote() << QStringLiteral("Preview picture not rendered (no model or no view): %1").arg(path);
        return;
    }
    writePreviewOrWarn(image, path);
}

void TevkWorldView::preparePreview()
{
    d->preparedPreview = spawnViewImage(OverallViewImage);
}

void TevkWorldView::onPreviewRequested(QString path)
{
    if (!d->preparedPreview.isNull()) {
        // Taken once: a later request renders the plate as it is then.
        queuePreviewWrite(std::exchange(d->preparedPreview, QImage()), path);
        return;
    }
    d->pendingPreviews << path;
    if (!d->previewScheduled) {
        d->previewScheduled = true;
        QTimer::singleShot(kPictureTurnMs, this, &TevkWorldView::onPreviewTurn);
    }
}

void TevkWorldView::onPreviewTurn()
{
    d->previewScheduled = false;
    if (d->pendingPreviews.isEmpty())
        return;
    const QString path = d->pendingPreviews.takeFirst();
    if (!d->pendingPreviews.isEmpty()) {
        d->previewScheduled = true;
        QTimer::singleShot(kPictureTurnMs, this, &TevkWorldView::onPreviewTurn);
    }
    // The slicer removes its working folder when its job ends: nobody waits for this picture.
    if (!QFileInfo(QFileInfo(path).absolutePath()).isDir()) {
        qInfo().noquote() << QStringLiteral("Preview picture dropped, its job has ended: %1").arg(path);
        return;
    }
    const QImage image = spawnViewImage(OverallViewImage);
    if (image.isNull()) {
        qWarning().noquote() << QStringLiteral("Preview picture not rendered (no model or no view): %1").arg(path);
        return;
    }
    queuePreviewWrite(image, path);
}
