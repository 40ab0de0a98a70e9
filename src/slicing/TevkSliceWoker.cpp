#include "TevkSliceWoker.h"

#include "TevkAdvanceSettingModel.h"
#include "TevkCollectSliceInfoVisitor.h"
#include "TevkGroup.h"
#include "TevkInfillLattice.h"
#include "TevkLayerFilter.h"
#include "TevkOSWrapperFunctions.h"
#include "TevkPrinterPropertyManager.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkProgressHandler.h"
#include "TevkSliceConfigureModel.h"
#include "TevkSliceSettingManager.h"
#include "TevkSliceSettingModel.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMetaMethod>
#include <QMutexLocker>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace {
// A layer below this area (mm²) has no material: it is a gap, and a task of only such layers has
// nothing to print.
constexpr double kEmptyArea = 1e-5;

// Put after the percentage while an image job is exported, so that a long step says which it is.
QString exportStepName(TevkJobOutput::Step step)
{
    switch (step) {
    case TevkJobOutput::Step::Images:
        return TevkSliceWoker::tr(" - layer images");
    case TevkJobOutput::Step::Description:
        return TevkSliceWoker::tr(" - job description");
    case TevkJobOutput::Step::Packing:
        return TevkSliceWoker::tr(" - packing");
    case TevkJobOutput::Step::Finishing:
        break;
    }
    return TevkSliceWoker::tr(" - finishing: removing the working files");
}
} // namespace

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
    // Returns only once no printer-type notification is running into this worker.
    TevkPrinterTypeMgr::getInstance()->unRegisterUpdater(this);
    if (TevkModelInstanceManager* manager = m_instanceManager.data()) {
        if (manager->thread() == QThread::currentThread()) {
            manager->unRegisterSliceNameListener(this);
        } else {
            // The manager's list belongs to its thread (the worker usually ends on its own
            // thread at shutdown); only the pointer value travels, it is never used again.
            NameChangedListener* self = this;
            QPointer<TevkModelInstanceManager> target(manager);
            QMetaObject::invokeMethod(
                manager,
                [target, self] {
                    if (target)
                        target->unRegisterSliceNameListener(self);
                },
                Qt::QueuedConnection);
        }
    }
}

void TevkSliceWoker::setModelInstanceManager(TevkModelInstanceManager* manager)
{
    if (m_instanceManager == manager)
        return;
    if (m_instanceManager)
        m_instanceManager->unRegisterSliceNameListener(this);
    m_instanceManager = manager;
    if (manager)
        manager->registerSliceNameListener(this);
}

bool TevkSliceWoker::isEqualsLayerParameter(const LayerParameter& a, const LayerParameter& b)
{
    return a.thickness == b.thickness && a.cooldown == b.cooldown && a.exposure == b.exposure &&
           a.liftHeight == b.liftHeight && a.liftSpeed == b.liftSpeed && a.pause == b.pause && a.flicker == b.flicker &&
           a.flickerValue == b.flickerValue && a.flickerRatio == b.flickerRatio && a.pixelShrink == b.pixelShrink &&
           a.ledPower == b.ledPower && a.infillLevel == b.infillLevel && a.offsetX == b.offsetX &&
           a.offsetY == b.offsetY;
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
    m_plan = TevkLayerPlan();
}

void TevkSliceWoker::refuse(WorkStatus status, const QString& message)
{
    qWarning().noquote() << "The slice was refused:" << message;
    emit sliceWorkWarning(tr("Error"), message);
    throw status;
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
    }
    // Read once per task: the workspace is disabled while a slice runs, so the GUI thread does
    // not change them meanwhile.
    const TevkAdvanceSettingModel* advanced =
        Singleton<TevkSliceSettingManager>::getInstance()->getSliceAdvanceSettingModel();
    m_taskWallThickness = advanced->getWallThickness();
    m_taskFillStyle = advanced->getFillStyle();
    std::unique_ptr<TevkProgressHandler> handler(createProgressHandler());
    SliceTaskInfo info;
    info.layers = QSharedPointer<QVector<LayerInfo>>::create();
    m_stageTimes = StageTimes();
    try {
        QElapsedTimer clock;
        clock.start();
        handler->title = tr("Preprocessing: ");
        spawnPreprocessLayers(handler.get());
        m_stageTimes.preprocessMs = double(clock.nsecsElapsed()) / 1e6;
        handler->title = tr("Slicing: ");
        handler->step = 1;
        handler->stepCount = 1;
        postprocessLayers(info, handler.get());
        // A stop that came while the job was put in place or its working files removed is still
        // a stop: the job is not handed over, and the window says the slice was stopped.
        if (isCanceled()) {
            if (!info.fileName.isEmpty())
                QFile::remove(info.fileName);
            throw WorkCanceled;
        }
    } catch (WorkStatus status) {
        // The job writers leave nothing behind on failure; a canceled walk wrote nothing yet.
        emit sliceWorkFailed(int(status));
        return;
    }
    emit sliceWorkFinished(info);
}

void TevkSliceWoker::spawnPreprocessLayers(TevkProgressHandler* handler)
{
    m_modelOutlines.clear();
    m_supportOutlines.clear();
    m_modelSources.clear();
    m_filteredOutlines.clear();
    m_modelBox = QRectF();
    if (!m_instanceManager || !m_instanceManager->hasInstance())
        throw WorkNothingToSlice;

    // Refused before anything is cut: a plan outside the limits would cost without end, and one
    // without layers would end as a job with nothing in it.
    m_plan = TevkLayerPlan::make(m_segments, m_startHeight, m_modelHeight);
    switch (m_plan.status()) {
    case TevkLayerPlan::Status::Ok:
        break;
    case TevkLayerPlan::Status::NoLayers:
    case TevkLayerPlan::Status::BadHeight:
        refuse(WorkNoLayers, m_plan.errorString());
    case TevkLayerPlan::Status::BadThickness:
    case TevkLayerPlan::Status::TooManyLayers:
        refuse(WorkLayerPlanRefused, m_plan.errorString());
    }
    std::vector<double> starts = TevkSliceCutter::slabStarts(m_startHeight, m_plan.slabTopMm());
    if (starts.empty()) // not for a valid plan: its slabs end a millimetre above its last layer
        refuse(WorkLayerPlanRefused, tr("The layers of this slice cannot be indexed."));
    m_cutter.setLayers(m_plan.heights(), std::move(starts));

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
    if (m_cutter.cutMeshes(models, m_modelOutlines, progress, canceled, &m_modelSources) ==
        TevkSliceCutter::Status::Canceled)
        throw WorkCanceled;
    if (supports.isEmpty())
        return;
    handler->step = 2;
    for (int i = 0; i < supports.size(); ++i) {
        handler->stepUpdate(float(i) / float(supports.size()));
        m_cutter.preprocessHalfEdge(supports[i], {}, i, supports.size());
        // Support outlines are neither eroded nor united in the filter: nothing asks whence they came.
        if (m_cutter.spawnPolygons(m_supportOutlines, supports[i], {}, i, supports.size(), canceled) ==
            TevkSliceCutter::Status::Canceled)
            throw WorkCanceled;
    }
}

// Filters every layer, resolves its automatic values, sums up the task and writes the job in the
// format of the printer's series.
void TevkSliceWoker::postprocessLayers(SliceTaskInfo& info, TevkProgressHandler* handler)
{
    QElapsedTimer clock;
    clock.start();
    const QString jobPath = allocateSliceFileName();
    configureFilter();

    // The plan the cutter cut with: the layers here are its layers, one for one.
    const std::vector<PlannedLayer>& plan = m_plan.layers();
    FilteredLayers filtered = filterLayers(plan, infillPatterns(), handler);
    if (std::none_of(filtered.areas.begin(), filtered.areas.end(), [](double area) { return area >= kEmptyArea; }))
        refuse(WorkNoLayers, emptyLayersMessage());
    LayerTotals totals;
    const std::vector<LayerInfo> layers = resolveLayers(plan, filtered, info, totals);
    info.layerCount = int(layers.size());
    info.printTime = int(totals.printTimeS);
    info.volume = float(totals.volumeMm3 / 1000.0);
    info.modelHeight = float(m_modelHeight);
    for (const QVector<TevkSliceCutter::Source>& layer : qAsConst(m_modelSources)) {
        const auto bridged = [](const TevkSliceCutter::Source& s) { return s.bridgedMm > 0.0f; };
        const auto open = [](const TevkSliceCutter::Source& s) { return s.open; };
        info.closedLayers += std::any_of(layer.begin(), layer.end(), bridged) ? 1 : 0;
        info.openLayers += std::any_of(layer.begin(), layer.end(), open) ? 1 : 0;
    }
    if (info.closedLayers > 0 || info.openLayers > 0)
        qWarning().noquote() << "Slice:" << info.closedLayers << "layers closed across narrow openings of the mesh;"
                             << info.openLayers << "layers left open: parts of them are not lit";
    m_stageTimes.layersMs = double(clock.nsecsElapsed()) / 1e6;
    writeJob(info, jobPath, QVector<LayerInfo>(layers.begin(), layers.end()), totals.printTimeS, totals.volumeMm3,
             handler);
}

// The filter's settings of this task: the printer's screen and the advanced settings' hollowing.
void TevkSliceWoker::configureFilter()
{
    const TevkPrinterProperty property =
        TevkPrinterPropertyManager::getInstance()->getPrinterProperty(m_taskPrinterType);
    TevkLayerFilter& filter = *m_layerFilter;
    filter.pixelSize = int(property.pixelSize());
    filter.resolutionX = property.resolutionX();
    filter.resolutionY = property.resolutionY();
    filter.fillStyle = m_taskFillStyle;
    filter.wallThickness = m_taskWallThickness;
}

// Each range's infill lattice, also for a range that gets no layer.
std::vector<QPainterPath> TevkSliceWoker::infillPatterns() const
{
    std::vector<QPainterPath> patterns;
    patterns.reserve(std::size_t(m_segments.size()));
    for (const SliceSegment& segment : m_segments)
        patterns.push_back(generateInfillMesh(1.0f, segment.infill, m_taskFillStyle));
    return patterns;
}

QString TevkSliceWoker::emptyLayersMessage() const
{
    const auto anyOutline = [](const TevkSliceCutter::Outlines& layers) {
        return std::any_of(layers.begin(), layers.end(), [](const QVector<QPolygonF>& l) { return !l.isEmpty(); });
    };
    if (anyOutline(m_modelOutlines) || anyOutline(m_supportOutlines))
        return tr("Nothing to print: the models were cut, but no layer has an inside to expose. The meshes are "
                  "open (their outlines do not close), or the models lie outside the printer's screen; repair or "
                  "move them and slice again.");
    return tr("Nothing to print: no layer cuts a model.");
}

// Filtering and measuring a layer needs nothing of the others: several threads share the layers,
// each with its own copy of the filter. Throws WorkCanceled.
TevkSliceWoker::FilteredLayers TevkSliceWoker::filterLayers(const std::vector<PlannedLayer>& plan,
                                                            const std::vector<QPainterPath>& patterns,
                                                            TevkProgressHandler* handler)
{
    const int count = int(plan.size());
    FilteredLayers result;
    result.outlines.resize(std::size_t(count));
    result.areas.assign(std::size_t(count), 0.0);
    std::atomic<int> next{0};
    std::atomic<int> done{0};
    std::atomic_bool canceled{false};
    // Read only from here on, by all threads (const, so that nothing detaches).
    const TevkLayerFilter& filter = *m_layerFilter;
    const QVector<QVector<QPolygonF>>& models = m_modelOutlines;
    const QVector<QVector<QPolygonF>>& supports = m_supportOutlines;
    const TevkSliceCutter::Sources& modelSources = m_modelSources;
    const QVector<SliceSegment>& segments = m_segments;
    int nextReport = 1;
    const auto work = [&](bool reports) {
        TevkLayerFilter own = filter;
        for (int i = next++; i < count && !canceled; i = next++) {
            const PlannedLayer& p = plan[std::size_t(i)];
            const SliceSegment& segment = segments.at(p.segment);
            own.infill = segment.infill;
            own.infillPattern = patterns[std::size_t(p.segment)];
            own.pixelShrink = segment.pixelShrink;
            own.layerZ = p.z;
            own.sources = modelSources.value(i);
            const QVector<QPolygonF> noSupports;
            QVector<QPolygonF> outlines =
                own.makeLayer(models.value(i), i < supports.size() ? supports.at(i) : noSupports);
            own.sources.clear();
            result.areas[std::size_t(i)] = own.layerArea;
            result.outlines[std::size_t(i)] = std::move(outlines);
            const int finished = ++done;
            if (isCanceled())
                canceled = true;
            // The calling thread reports about every hundredth of the layers.
            if (reports && handler && finished >= nextReport) {
                handler->update(float(double(finished) / double(count)));
                nextReport = finished + std::max(1, count / 100);
            }
        }
    };
    // The pass opens with a report and a look at the cancel flag on this thread: on a busy
    // machine the helpers may take every layer before this thread gets one.
    if (handler)
        handler->update(0.0f);
    if (isCanceled())
        throw WorkCanceled;
    const int threads = count < 32 ? 1 : std::max(1, std::min(4, QThread::idealThreadCount()));
    std::vector<std::thread> helpers;
    for (int t = 1; t < threads; ++t)
        helpers.emplace_back(work, false);
    work(true);
    for (std::thread& helper : helpers)
        helper.join();
    if (canceled || isCanceled())
        throw WorkCanceled;
    return result;
}

// In layer order, as each layer is compared with the one before: the automatic values resolved
// with the layer's area, the print time and volume summed, the first empty layer noted. The
// filtered outlines move to m_filteredOutlines.
std::vector<TevkSliceWoker::LayerInfo> TevkSliceWoker::resolveLayers(const std::vector<PlannedLayer>& plan,
                                                                     FilteredLayers& filtered, SliceTaskInfo& info,
                                                                     LayerTotals& totals)
{
    const QString& type = m_taskPrinterType;
    TevkSliceSettingManager* settings = Singleton<TevkSliceSettingManager>::getInstance();
    const TevkSliceSettingModel& lookups = *settings->getSliceSettingModel();
    const TevkSliceConfigureModel& defaults = *settings->getSliceConfigModel();
    const int sliceScale = lookups.searchSliceScale(type);
    const auto resolve = [&lookups](int value, int (TevkSliceSettingModel::*search)(float, const QString&) const,
                                    float area, const QString& printerType) {
        return lookups.isAutoIntParameter(value) ? (lookups.*search)(area, printerType) : value;
    };
    std::vector<LayerInfo> layers;
    layers.reserve(plan.size());
    for (std::size_t layer = 0; layer < plan.size(); ++layer) {
        const SliceSegment& segment = m_segments.at(plan[layer].segment);
        const double layerZ = plan[layer].z;
        const double area = filtered.areas[layer];
        totals.volumeMm3 += segment.thickness * area;

        LayerParameter current;
        current.thickness = segment.thickness;
        current.exposure = segment.exposure;
        current.liftSpeed = resolve(segment.speed, &TevkSliceSettingModel::searchMoterSpeed, float(area), type);
        current.liftHeight = resolve(segment.height, &TevkSliceSettingModel::searchLiftHeight, float(area), type);
        current.cooldown = resolve(segment.cooldown, &TevkSliceSettingModel::searchCooldown, float(area), type);
        current.pause = segment.pause;
        current.flicker = segment.flicker;
        current.flickerValue = segment.flickerValue;
        current.flickerRatio = segment.flickerRatio;
        current.pixelShrink = segment.pixelShrink;
        current.ledPower = segment.ledPower;
        current.infillLevel = segment.infill;
        current.offsetX = segment.offsetX;
        current.offsetY = segment.offsetY;

        // Exposure and cooldown are summed in single precision, as the estimates always were.
        totals.printTimeS += double(segment.exposure + float(current.cooldown)) +
                             defaults.searchPrintTime(type, segment.thickness, current.liftSpeed, current.liftHeight);
        if (area < kEmptyArea && !info.gap) {
            info.gap = true;
            info.gapHeight = layerZ;
        }
        LayerInfo entry;
        entry.z = float(layerZ);
        entry.thickness = float(segment.thickness);
        entry.cooldown = float(current.cooldown);
        entry.exposure = segment.exposure;
        entry.liftSpeed = current.liftSpeed;
        entry.liftHeight = current.liftHeight;
        entry.pixelShrink = segment.pixelShrink;
        entry.flicker = segment.flicker;
        entry.flickerValue = segment.flickerValue;
        entry.flickerRatio = segment.flickerRatio;
        entry.sliceScale = sliceScale;
        entry.ledPower = segment.ledPower;
        entry.pause = segment.pause;
        entry.sameAsPrevious = layer > 0 && isEqualsLayerParameter(current, m_previous);
        entry.offsetX = segment.offsetX;
        entry.offsetY = segment.offsetY;
        layers.push_back(entry);
        m_filteredOutlines.append(std::move(filtered.outlines[layer]));
        m_previous = current;
    }
    return layers;
}

void TevkSliceWoker::writeJob(SliceTaskInfo& info, const QString& jobPath, const QVector<LayerInfo>& layers,
                              double printTimeS, double volumeMm3, TevkProgressHandler* handler)
{
    const QString& type = m_taskPrinterType;
    TevkJobOutput::Job job;
    job.jobPath = jobPath;
    job.printerType = type;
    job.property = TevkPrinterPropertyManager::getInstance()->getPrinterProperty(type);
    for (const SliceSegment& s : qAsConst(m_segments)) {
        TevkJobSegment segment;
        segment.thicknessMm = s.thickness;
        segment.downRatio = s.downRatio;
        segment.upRatio = s.upRatio;
        segment.exposureS = s.exposure;
        segment.cooldownS = s.cooldown;
        segment.liftHeightMm = s.height;
        segment.liftSpeed = s.speed;
        segment.ledPower = s.ledPower;
        segment.flicker = s.flicker;
        segment.pixelShrink = s.pixelShrink;
        segment.offsetX = s.offsetX;
        segment.offsetY = s.offsetY;
        job.segments.append(segment);
    }
    job.layers = layers;
    job.outlinesMm = m_filteredOutlines;
    job.startHeightMm = m_startHeight;
    job.summary.fileName = jobPath;
    job.summary.layerCount = info.layerCount;
    job.summary.printTimeS = info.printTime;
    job.summary.volumeMl = info.volume;
    job.summary.modelHeightMm = info.modelHeight;
    job.volumeMm3 = volumeMm3;
    job.printTimeS = printTimeS;

    if (handler) {
        handler->title = tr("Exporting Slice: ");
        handler->step = 1;
        handler->stepCount = 1;
    }
    QString error;
    bool written = false;
    QVector<LayerInfo> finalLayers = layers;
    if (!TevkPrinterTypeMgr::isSeriesOne(type) && TevkPrinterTypeMgr::isSeriesTORVUC(type)) {
        std::function<void(QString)> requestPreview;
        if (isSignalConnected(QMetaMethod::fromSignal(&TevkSliceWoker::savePreviewImage)))
            requestPreview = [this](const QString& path) { emit savePreviewImage(path); };
        TevkJobOutput::Progress progress;
        if (handler) {
            // The bar names the step beside its percentage; the handler is filled before each report
            // and the reports come one at a time, from this thread or an image thread.
            progress = [handler](TevkJobOutput::Step step, float fraction) {
                handler->suffix = exportStepName(step);
                handler->update(fraction);
            };
        }
        written = TevkJobOutput::writeImageJob(job, &error, requestPreview, progress, &m_stageTimes.output,
                                               [this] { return isCanceled(); });
        if (!written && isCanceled())
            throw WorkCanceled;
    } else {
        const bool seriesOne = TevkPrinterTypeMgr::isSeriesOne(type);
        const TevkSliceSettingModel* lookups =
            Singleton<TevkSliceSettingManager>::getInstance()->getSliceSettingModel();
        std::function<int(double)> thicknessUnits;
        if (seriesOne)
            thicknessUnits = [lookups, type](double mm) { return lookups->searchThickness(mm, type); };
        QStringList warnings;
        written = TevkJobOutput::writeVectorJob(job, seriesOne, thicknessUnits, &finalLayers, &warnings, &error,
                                                &m_stageTimes.output, [this] { return isCanceled(); });
        if (!written && isCanceled())
            throw WorkCanceled;
        for (const QString& warning : qAsConst(warnings))
            qWarning().noquote() << warning;
    }
    if (!written) {
        qCritical().noquote() << "The job was not written:" << error;
        // A folder that cannot be made is an error, anything else a warning, as the boxes were.
        const bool folder = error.startsWith(QLatin1String("Failed to create folder"));
        emit sliceWorkWarning(folder ? tr("Error") : tr("Warning"), error);
        throw WorkWriteFailed;
    }
    info.fileName = jobPath;
    info.printerType = m_taskPrinterType;
    *info.layers = finalLayers;
}
