#include "TevkSliceWoker.h"

#include "TevkCollectSliceInfoVisitor.h"
#include "TevkGroup.h"
#include "TevkInfillLattice.h"
#include "TevkLayerFilter.h"
#include "TevkOSWrapperFunctions.h"
#include "TevkPrinterPropertyManager.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkProgressHandler.h"

#include <QFileInfo>
#include <QMutexLocker>

#include <algorithm>
#include <cmath>
#include <limits>

TevkSliceWoker::TevkSliceWoker(QObject* parent) : QObject(parent), m_layerFilter(new TevkLayerFilter)
{
    qRegisterMetaType<SliderInfo>("SliderInfo");
    qRegisterMetaType<SliceTaskInfo>("SliceTaskInfo");
    qRegisterMetaType<SliceTaskInfo>("TevkSliceWoker::SliceTaskInfo");
    qRegisterMetaType<TevkCancelTokens::Token>("TevkCancelTokens::Token");
    TevkPrinterTypeMgr* types = TevkPrinterTypeMgr::getInstance();
    // The type chosen before the worker existed counts too, not only later changes.
    m_printerType = types->getPrinterType();
    types->registerUpdater(this);
}

TevkSliceWoker::~TevkSliceWoker()
{
    TevkPrinterTypeMgr::getInstance()->unRegisterUpdater(this);
}

void TevkSliceWoker::setJobSettings(const TevkSliceJobSettings& settings)
{
    QMutexLocker lock(&m_sharedLock);
    m_jobSettings = settings;
}

void TevkSliceWoker::updateType(const QString& type)
{
    QMutexLocker lock(&m_sharedLock);
    m_printerType = type;
}

void TevkSliceWoker::nameChanged(const QString& name)
{
    QMutexLocker lock(&m_sharedLock);
    m_sceneName = name;
}

TevkCancelTokens::Token TevkSliceWoker::makeCancelToken()
{
    return m_tokens.make();
}

void TevkSliceWoker::cancel()
{
    m_tokens.cancelAll();
}

void TevkSliceWoker::resetEnvironment()
{
    m_cutter.reset();
}

void TevkSliceWoker::onSliderInfoChanged(SliderInfo info)
{
    m_segments = info.segments;
    m_startHeight = info.firstLayerHeight;
    m_modelHeight = info.modelHeight;
}

TevkProgressHandler* TevkSliceWoker::createProgressHandler()
{
    return TevkProgressHandler::create();
}

QString TevkSliceWoker::allocateSliceFileName()
{
    QString type, name;
    {
        QMutexLocker lock(&m_sharedLock);
        type = m_printerType;
        name = m_sceneName;
    }
    const QString extension = TevkPrinterTypeMgr::isSeriesTORVUC(type) ? ".kcode" : ".kstl";
    const QString folder = CROSS_OS_GetDirectoryFromLocationTag("TEMP_DIR");
    QString candidate = folder + "/" + name + extension;
    for (int n = 1; QFileInfo::exists(candidate); ++n)
        candidate = folder + "/" + name + "(" + QString::number(n) + ")" + extension;
    return candidate;
}

QPainterPath TevkSliceWoker::generateInfillMesh(float barWidth, int infillLevel, int fillStyle) const
{
    return TevkInfillLattice::generate(barWidth, infillLevel, fillStyle, m_modelBox);
}

void TevkSliceWoker::onSlicingModel()
{
    onSlicingModel({});
}

void TevkSliceWoker::onSlicingModel(TevkCancelTokens::Token cancelToken)
{
    resetEnvironment();
    m_cancel = cancelToken ? cancelToken : m_tokens.make();
    struct Forget
    {
        TevkSliceWoker* worker;
        ~Forget()
        {
            worker->m_tokens.forget(worker->m_cancel);
            worker->m_cancel.reset();
        }
    } forget{this};
    if (isCanceled()) {
        // Canceled while it waited behind other work.
        emit sliceWorkFailed(int(WorkCanceled));
        return;
    }
    {
        // The GUI thread may change these while the task runs; the task keeps what it started with.
        QMutexLocker lock(&m_sharedLock);
        m_taskPrinterType = m_printerType;
        m_taskSceneName = m_sceneName;
        m_taskSettings = m_jobSettings;
    }
    std::unique_ptr<TevkProgressHandler> handler(createProgressHandler());
    SliceTaskInfo info;
    info.layers = QSharedPointer<QVector<LayerInfo>>::create();
    try {
        handler->title = tr("Preprocessing: ");
        spawnPreprocessLayers(handler.get());
        handler->title = tr("Slicing: ");
        handler->step = 1;
        handler->stepCount = 1;
        postprocessLayers(info, handler.get());
    } catch (WorkStatus status) {
        if (m_jobFile.isOpen()) {
            m_jobFile.close();
            m_jobFile.remove();
        }
        emit sliceWorkFailed(int(status));
        return;
    }
    emit sliceWorkFinished(info);
}

void TevkSliceWoker::spawnPreprocessLayers(TevkProgressHandler* handler)
{
    m_modelOutlines.clear();
    m_supportOutlines.clear();
    m_filteredOutlines.clear();
    m_modelBox = QRectF();
    if (!m_instanceManager || !m_instanceManager->hasInstance())
        throw WorkNothingToSlice;

    std::vector<double> starts = TevkSliceCutter::slabStarts(m_startHeight, m_modelHeight);
    if (starts.empty()) {
        m_cutter.setLayers({}, {});
        return;
    }
    m_cutter.setLayers(TevkSliceCutter::layerHeights(m_segments, m_startHeight, m_modelHeight), std::move(starts));

    TevkCollectSliceInfoVisitor collect;
    if (const QSharedPointer<TevkGroup> container = m_instanceManager->getInstanceContainerNode())
        container->accept(collect);
    const TevkCollectSliceInfoVisitor::SceneSliceInfo scene = collect.getSliceInfo();
    auto meshesOf = [](const QVector<TevkCollectSliceInfoVisitor::MeshSliceInfo>& list) {
        QVector<TevkSliceCutter::Mesh> meshes;
        for (const auto& entry : list) {
            if (entry.worldVertices && entry.halfEdges)
                meshes.append(TevkSliceCutter::Mesh{entry.worldVertices.data(), entry.halfEdges, entry.mirrored});
        }
        return meshes;
    };
    const QVector<TevkSliceCutter::Mesh> models = meshesOf(scene.modelMeshes);
    const QVector<TevkSliceCutter::Mesh> supports = meshesOf(scene.supportMeshes);

    // The lattice covers the models' box; supports do not widen it.
    float minX = std::numeric_limits<float>::max(), minY = minX;
    float maxX = std::numeric_limits<float>::lowest(), maxY = maxX;
    for (const TevkSliceCutter::Mesh& mesh : models) {
        for (const QVector3D& v : *mesh.vertices) {
            minX = std::min(minX, v.x());
            maxX = std::max(maxX, v.x());
            minY = std::min(minY, v.y());
            maxY = std::max(maxY, v.y());
        }
    }
    if (minX <= maxX)
        m_modelBox = QRectF(QPointF(minX, minY), QPointF(maxX, maxY));

    const auto canceled = [this] { return isCanceled(); };
    handler->stepCount = supports.isEmpty() ? 1 : 2;
    handler->step = 1;
    const auto progress = [handler](float fraction) { handler->stepUpdate(fraction); };
    if (m_cutter.cutMeshes(models, m_modelOutlines, progress, canceled) == TevkSliceCutter::Status::Canceled)
        throw WorkCanceled;
    if (supports.isEmpty())
        return;
    handler->step = 2;
    for (int i = 0; i < supports.size(); ++i) {
        handler->stepUpdate(float(i) / float(supports.size()));
        m_cutter.preprocessHalfEdge(supports[i], {}, i, supports.size());
        if (m_cutter.spawnPolygons(m_supportOutlines, supports[i], {}, i, supports.size(), canceled) ==
            TevkSliceCutter::Status::Canceled)
            throw WorkCanceled;
    }
}

// Filters every layer and sums up the task. Writing the job in the printer's format (images,
// command file, description, package, or the vector file) and the print-time and automatic
// parameter lookups come with the job output; until then the task names no file.
void TevkSliceWoker::postprocessLayers(SliceTaskInfo& info, TevkProgressHandler* handler)
{
    const TevkPrinterProperty property =
        TevkPrinterPropertyManager::getInstance()->getPrinterProperty(m_taskPrinterType);
    TevkLayerFilter& filter = *m_layerFilter;
    filter.pixelSize = int(property.pixelSize());
    filter.resolutionX = property.resolutionX();
    filter.resolutionY = property.resolutionY();
    filter.fillStyle = m_taskSettings.fillStyle;
    filter.wallThickness = m_taskSettings.wallThicknessMm;

    double volume = 0.0; // mm³
    std::vector<LayerInfo> layers;
    layers.reserve(m_cutter.heights().size());
    int layer = 0;
    // Non-finite heights would never reach the top of a range (the cutter gives them no layers).
    if (!m_segments.isEmpty() && std::isfinite(m_modelHeight) && std::isfinite(m_startHeight) &&
        m_modelHeight > m_startHeight) {
        const double firstThickness = m_segments.first().thickness;
        const int interval = firstThickness > 0.0 ? int(m_modelHeight / firstThickness * 0.01) : 0;
        int counter = 0;
        double z = m_startHeight;
        for (const SliceSegment& segment : m_segments) {
            if (!(segment.thickness > 0.0))
                continue; // gets no layer, as in the cutting heights
            const QPainterPath pattern = generateInfillMesh(1.0f, segment.infill, m_taskSettings.fillStyle);
            const double top = segment.upRatio * m_modelHeight;
            while (z < top) {
                filter.infill = segment.infill;
                filter.infillPattern = pattern;
                filter.pixelShrink = segment.pixelShrink;
                filter.layerZ = z;
                filter.supportLayer = false;
                QVector<QPolygonF> outlines = filter.filterLayer(m_modelOutlines.value(layer), 0, 0);
                if (layer < m_supportOutlines.size()) {
                    filter.supportLayer = true;
                    outlines += filter.filterLayer(m_supportOutlines[layer], z, 0);
                }
                // Model and support outlines overlap where supports touch the model: the area
                // counts what is covered, once.
                const double area = TevkLayerFilter::unionArea(outlines);
                volume += segment.thickness * area;
                if (area < 1e-5 && !info.gap) {
                    info.gap = true;
                    info.gapHeight = z;
                }
                LayerInfo entry;
                entry.z = float(z);
                entry.thickness = float(segment.thickness);
                entry.cooldown = float(segment.cooldown);
                entry.exposure = segment.exposure;
                entry.liftSpeed = segment.speed;
                entry.liftHeight = segment.height;
                entry.pixelShrink = segment.pixelShrink;
                entry.flicker = segment.flicker;
                entry.flickerValue = segment.flickerValue;
                entry.flickerRatio = segment.flickerRatio;
                entry.ledPower = segment.ledPower;
                entry.pause = segment.pause;
                entry.offsetX = segment.offsetX;
                entry.offsetY = segment.offsetY;
                layers.push_back(entry);
                m_filteredOutlines.append(outlines);

                if (handler && counter >= interval) {
                    handler->update(float(z / m_modelHeight));
                    counter = 0;
                } else {
                    ++counter;
                }
                if (isCanceled())
                    throw WorkCanceled;
                ++layer;
                z += segment.thickness;
            }
        }
    }
    *info.layers = QVector<LayerInfo>(layers.begin(), layers.end());
    info.layerCount = layer;
    info.volume = float(volume / 1000.0);
    info.modelHeight = float(m_modelHeight);
    if (!TevkPrinterTypeMgr::isSeriesOne(m_taskPrinterType) && TevkPrinterTypeMgr::isSeriesTORVUC(m_taskPrinterType))
        emit savePreviewImage(CROSS_OS_GetDirectoryFromLocationTag("TEMP_DIR") + "/preview.png");
}
