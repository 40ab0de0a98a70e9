#pragma once

#include "SliceSegment.h"
#include "SliderInfo.h"
#include "TevkCancelTokens.h"
#include "TevkJobOutput.h"
#include "TevkLayerPlan.h"
#include "TevkModelInstanceManager.h"
#include "TevkPrinterTypeUpdater.h"
#include "TevkSliceCutter.h"
#include "TevkSliceLayerInfo.h"

#include <QMutex>
#include <QObject>
#include <QPainterPath>
#include <QPointer>
#include <QPolygonF>
#include <QRectF>
#include <QSharedPointer>
#include <QString>
#include <QVector>

#include <atomic>
#include <memory>
#include <vector>

class TevkLayerFilter;
class TevkProgressHandler;

// The slicer of the workspace worker thread: turns the models and supports on the plate into
// layer outlines and answers each request with exactly one of sliceWorkFinished or
// sliceWorkFailed. The cutting itself is TevkSliceCutter's; this class collects the scene,
// runs the stages and reports.
class TevkSliceWoker : public QObject,
                       public TevkPrinterTypeUpdater,
                       public TevkModelInstanceManager::NameChangedListener
{
    Q_OBJECT
public:
    // Defined in the core library so that the index readers there can fill it.
    using LayerInfo = TevkSliceLayerInfo;

    // Thrown by the stages, caught by onSlicingModel and sent on as the failure code.
    enum WorkStatus
    {
        WorkNothingToSlice = 2, // no model instance on the plate
        WorkNoDiskSpace = 3,    // not enough space on the system partition
        WorkWriteFailed = 4,    // a part of the job could not be written; no job file is left
        WorkCanceled = 5,
        // The plate gives nothing to print: it is not above the first layer (flat, scaled to
        // nothing, placed at a height that is not a number), or no layer has any area (open
        // meshes). Nothing is written.
        WorkNoLayers = 6,
        // The layer ranges cannot be sliced: a thickness outside TevkLayerPlan's range, or more
        // layers than its limit. Nothing is written.
        WorkLayerPlanRefused = 7
    };

    // The print parameters of the layer just finished, kept to mark the next layer as a repeat.
    struct LayerParameter
    {
        double thickness = 0.0; // mm
        float exposure = 0.0f;  // s
        int cooldown = 0;       // s, resolved
        int liftHeight = 0;     // mm, resolved
        int liftSpeed = 0;      // resolved
        bool pause = false;
        bool flicker = false;
        float flickerValue = 0.0f;
        float flickerRatio = 0.0f;
        float pixelShrink = 0.0f;
        int ledPower = 0;
        int infillLevel = 0;
        float offsetX = 1.0f;
        float offsetY = 1.0f;
    };
    // Every field takes part: a repeat record stands for the previous layer's parameters, and a
    // pause or flicker change that repeated would be lost to the printer.
    static bool isEqualsLayerParameter(const LayerParameter& a, const LayerParameter& b);

    // Wall time of each stage of the last task, for reports and benchmarks.
    struct StageTimes
    {
        double preprocessMs = 0.0; // collecting the meshes and cutting them into outlines
        double layersMs = 0.0;     // filtering, hollowing and resolving each layer
        TevkJobOutput::StageTimes output;
    };

    struct SliceTaskInfo
    {
        bool gap = false;       // a layer without material was met
        double gapHeight = 0.0; // cutting height of the first such layer, mm
        QString fileName;       // the job file
        int printTime = 0;      // s
        float volume = 0.0f;    // resin, mL
        int layerCount = 0;
        float modelHeight = 0.0f;                  // mm
        QSharedPointer<QVector<LayerInfo>> layers; // bottom first; a new list per task
        // Layers whose model walks were closed across a narrow opening of the mesh, and layers
        // with a walk left open (an opening wider than the cutter's closing reach).
        int closedLayers = 0;
        int openLayers = 0;
        QString printerType; // the type the job was made for
    };

    explicit TevkSliceWoker(QObject* parent = nullptr);
    ~TevkSliceWoker() override;

    // Also makes the worker the manager's slice-name listener (and no longer the old one's).
    void setModelInstanceManager(TevkModelInstanceManager* manager);

    void updateType(const QString& type) override;
    void nameChanged(const QString& name) override;

    // The token of a slicing request about to be sent (onSlicingModel(token)). Thread-safe;
    // called on the sending (GUI) thread.
    TevkCancelTokens::Token makeCancelToken();
    // Stops the running task at its next check and every request sent with a token and not yet
    // answered; a request sent later runs. Callable from any thread.
    void cancel();

    // The job path in the temporary folder: scene name + extension, or scene name + "(n)" +
    // extension with the first n = 1, 2, ... not taken. Nothing is created. The headless
    // slicing tool names its own path.
    virtual QString allocateSliceFileName();

    // The lattice of one height range over the box of the models cut last; the hollowing keeps it
    // as bars inside the walls.
    QPainterPath generateInfillMesh(float barWidth, int infillLevel, int fillStyle) const;

    // What the last task produced; valid until the next task starts.
    const TevkSliceCutter::Outlines& modelOutlines() const { return m_modelOutlines; }
    const TevkSliceCutter::Outlines& supportOutlines() const { return m_supportOutlines; }
    const QVector<QVector<QPolygonF>>& filteredOutlines() const { return m_filteredOutlines; }
    const std::vector<double>& layerHeights() const { return m_cutter.heights(); }
    // Of the last task; read on the worker's thread or after its result signal arrived.
    const StageTimes& lastStageTimes() const { return m_stageTimes; }

    void resetEnvironment();

public slots:
    void onSliderInfoChanged(SliderInfo info);
    // A request sent without a token: only a cancel() during the run reaches it.
    void onSlicingModel();
    void onSlicingModel(TevkCancelTokens::Token cancelToken);

signals:
    void sliceWorkFinished(TevkSliceWoker::SliceTaskInfo info);
    void sliceWorkFailed(int code);
    // Asks the 3D view for the overview picture of an image job; the view writes it with
    // TevkExportSlice::writePreview. Sent only while something is connected: a job without a
    // preview is valid, so a worker without a view does not wait for one.
    void savePreviewImage(QString path);
    // A failure to show to the user, sent before sliceWorkFailed; the worker thread never opens
    // a message box itself.
    void sliceWorkWarning(QString title, QString text);

protected:
    // Where a task reports; the tests and the benchmark put their own here.
    virtual TevkProgressHandler* createProgressHandler();

private:
    using PlannedLayer = TevkLayerPlan::Layer;
    struct FilteredLayers
    {
        std::vector<QVector<QPolygonF>> outlines; // per layer, the union of model and support outlines
        std::vector<double> areas;                // per layer, mm²
    };
    struct LayerTotals
    {
        double volumeMm3 = 0.0;
        double printTimeS = 0.0;
    };

    void spawnPreprocessLayers(TevkProgressHandler* handler);
    void postprocessLayers(SliceTaskInfo& info, TevkProgressHandler* handler);
    // The steps of postprocessLayers, in order.
    void configureFilter();
    std::vector<QPainterPath> infillPatterns() const;
    FilteredLayers filterLayers(const std::vector<PlannedLayer>& plan, const std::vector<QPainterPath>& patterns,
                                TevkProgressHandler* handler);
    std::vector<LayerInfo> resolveLayers(const std::vector<PlannedLayer>& plan, FilteredLayers& filtered,
                                         SliceTaskInfo& info, LayerTotals& totals);
    void writeJob(SliceTaskInfo& info, const QString& jobPath, const QVector<LayerInfo>& layers, double printTimeS,
                  double volumeMm3, TevkProgressHandler* handler);
    bool isCanceled() const { return m_cancel && m_cancel->load(std::memory_order_relaxed); }
    // Sends the message to show, then ends the task with `status`.
    [[noreturn]] void refuse(WorkStatus status, const QString& message);
    // Why no layer of the task has any area.
    QString emptyLayersMessage() const;

    std::unique_ptr<TevkLayerFilter> m_layerFilter;
    QPointer<TevkModelInstanceManager> m_instanceManager; // not owned
    QVector<SliceSegment> m_segments;
    double m_startHeight = 0.0; // mm
    double m_modelHeight = 0.0; // mm
    TevkLayerPlan m_plan;       // of the running or last task
    TevkSliceCutter m_cutter;   // holds the slab edge and slab layer lists
    TevkSliceCutter::Outlines m_modelOutlines;
    TevkSliceCutter::Outlines m_supportOutlines;
    TevkSliceCutter::Sources m_modelSources; // the cutter's word on each outline above
    QVector<QVector<QPolygonF>> m_filteredOutlines; // per layer, the union of models and supports
    QRectF m_modelBox;                              // plate X and Y of the model meshes cut last

    // Written by the GUI thread, copied into the task when it starts.
    mutable QMutex m_sharedLock;
    QString m_printerType;
    QString m_sceneName;
    // The copies of the running task.
    QString m_taskPrinterType;
    QString m_taskSceneName;
    int m_taskWallThickness = 0; // mm, from the advanced settings
    int m_taskFillStyle = 0;
    LayerParameter m_previous;
    StageTimes m_stageTimes;

    TevkCancelTokens m_tokens;        // of the requests sent and not yet answered
    TevkCancelTokens::Token m_cancel; // of the running task
};

Q_DECLARE_METATYPE(TevkSliceWoker::SliceTaskInfo)
