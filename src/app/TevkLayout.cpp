#include "TevkLayout.h"

#include "SliceInfo.h"
#include "SliderInfo.h"
#include "SliderShowInfo.h"
#include "TevkColorSlider.h"
#include "TevkCreateSupports.h"
#include "TevkEventHub.h"
#include "TevkLayoutUIDelegate.h"
#include "TevkModelInstance.h"
#include "TevkModelInstanceManager.h"
#include "TevkModelLayout.h"
#include "TevkModelManager.h"
#include "TevkOneClickPrintWidget.h"
#include "TevkPageKeys.h"
#include "TevkPositionWin.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkProgressBar.h"
#include "TevkRotation.h"
#include "TevkSTLExport.h"
#include "TevkSceneExporter.h"
#include "TevkSceneInfoManager.h"
#include "TevkSizeSetWin.h"
#include "TevkSliceConfigureModel.h"
#include "TevkSliceModelWidget.h"
#include "TevkSlicePreferenceDialog.h"
#include "TevkSliceSettingManager.h"
#include "TevkSupportManager.h"
#include "TevkSupportUIContainer.h"
#include "TevkThicknessConfigWidget.h"
#include "TevkUndoStack.h"
#include "TevkUpLoadWin.h"
#include "TevkWorldView.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMutexLocker>
#include <QPushButton>
#include <QTimer>

using namespace TevkOperationMode;

TevkLayout::TevkLayout(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TevkLayout"));
    m_workerThread.setObjectName(QStringLiteral("TevkWorkspaceWorker"));

    // The one status bar of the application; long tasks on the worker thread write to it.
    m_pProgressBar = new TevkProgressBar;
    m_pProgressBar->setObjectName(QStringLiteral("progressBar"));
    {
        QMutexLocker lock(&probar_lock);
        probar_wid = m_pProgressBar;
    }

    m_pUndoStack = new TevkUndoStack(this);
    m_pUndoStack->setUndoLimit(8);
    setAcceptDrops(true);

    m_pWorldView = new TevkWorldView(nullptr);
    getModelInstanceManager()->setUndoRedoStack(m_pUndoStack);
    getSupportManager()->setUndoRedoStack(m_pUndoStack);
    connect(this, &TevkLayout::operationModeChanged, m_pWorldView, &TevkWorldView::onOperationModeChanged);
    connect(m_pWorldView, &TevkWorldView::rightBtnClicked, this, &TevkLayout::on_Rightbtn_clicked);

    m_uiDelegate.reset(new TevkLayoutUIDelegate(this));
    getModelInstanceManager()->registerUIDelegate(m_uiDelegate.data());
    getSupportManager()->addUIDelegate(m_uiDelegate.data());

    m_pSliceConfigModel = TevkSliceSettingManager::getInstance()->getSliceConfigModel();
    m_pSlicePreferenceModel = TevkSliceSettingManager::getInstance()->getSlicePreferenceModel();

    m_pColorSlider = new TevkColorSlider(m_pWorldView, m_pSliceConfigModel);
    m_pColorSlider->setToolTip(tr("Double Click to Add More Interface"));
    getModelInstanceManager()->registerAllBoundingBoxChangedListener(m_pColorSlider);
    connect(this, &TevkLayout::operationModeChanged, m_pColorSlider, &TevkColorSlider::onOperationModeChanged);

    m_pSliceModelWidget = new TevkSliceModelWidget(m_pWorldView, this);
    m_pSliceModelWidget->setModelInstanceManager(getModelInstanceManager());
    connect(m_pSliceModelWidget, &TevkSliceModelWidget::beforeSlicingModel, this, &TevkLayout::onBeforeSlicingModel);
    connect(m_pSliceModelWidget, &TevkSliceModelWidget::afterSlicingModel, this, &TevkLayout::onAfterSlicingModel);
    connect(m_pColorSlider, &TevkColorSlider::sliderInfoChanged, m_pSliceModelWidget,
            &TevkSliceModelWidget::onSliderInfoChanged);
    connect(m_pColorSlider, &TevkColorSlider::printerValuesSetAside, m_pSliceModelWidget,
            &TevkSliceModelWidget::onPrinterValuesSetAside);
    connect(m_pColorSlider, &TevkColorSlider::sliderInfoChanged, TevkSceneInfoManager::getInstance(),
            &TevkSceneInfoManager::onSliceInfoDirty);

    m_pPreferenceDialog = new TevkSlicePreferenceDialog(this);
    m_pPreferenceDialog->setCustomPreferenceModel(m_pSlicePreferenceModel);
    m_pPreferenceDialog->setDefaultPreferenceModel(m_pSliceConfigModel);

    InitMenu();

    m_pUpThicknessWidget = new TevkThicknessConfigWidget(m_pWorldView, m_pSliceConfigModel, true);
    m_pDownThicknessWidget = new TevkThicknessConfigWidget(m_pWorldView, m_pSliceConfigModel, false);
    m_pUpThicknessWidget->adjustSize();
    m_pDownThicknessWidget->adjustSize();
    m_pUpThicknessWidget->setPreferenceModel(m_pSlicePreferenceModel);
    m_pDownThicknessWidget->setPreferenceModel(m_pSlicePreferenceModel);

    qRegisterMetaType<SliceInfo>("SliceInfo");
    qRegisterMetaType<SliderInfo>("SliderInfo");
    qRegisterMetaType<SliderShowInfo>("SliderShowInfo");

    TevkColorSlider* slider = m_pColorSlider;
    connect(slider, &TevkColorSlider::handlePositionChanged, this, &TevkLayout::onHandlePositionChanged);
    for (TevkThicknessConfigWidget* panel : {m_pUpThicknessWidget, m_pDownThicknessWidget}) {
        connect(slider, &TevkColorSlider::showConfigureView, panel, &QWidget::show);
        connect(slider, &TevkColorSlider::hideConfigureView, panel, &QWidget::hide);
        connect(panel, &TevkThicknessConfigWidget::widgetChanged, this, &TevkLayout::onExtBtnClicked);
        connect(panel, &TevkThicknessConfigWidget::sizeChanged, this, &TevkLayout::onThicknessWidgetSizeChanged);
        connect(panel, &TevkThicknessConfigWidget::resinTypeChanged, slider, &TevkColorSlider::onResinTypeChanged);
        connect(panel, &TevkThicknessConfigWidget::execPreferenceDialog, m_pPreferenceDialog, &QDialog::exec);
        connect(panel, &TevkThicknessConfigWidget::sendCurrentSliceInfo, m_pPreferenceDialog,
                &TevkSlicePreferenceDialog::onReceiveCurrentSliceInfo);
    }
    connect(m_pUpThicknessWidget, &TevkThicknessConfigWidget::advanceTriggered, m_pDownThicknessWidget,
            &TevkThicknessConfigWidget::slotExtension);
    connect(m_pDownThicknessWidget, &TevkThicknessConfigWidget::advanceTriggered, m_pUpThicknessWidget,
            &TevkThicknessConfigWidget::slotExtension);
    connect(m_pUpThicknessWidget, &TevkThicknessConfigWidget::updateParameterinMemory, slider,
            &TevkColorSlider::updateUpParameter);
    connect(m_pDownThicknessWidget, &TevkThicknessConfigWidget::updateParameterinMemory, slider,
            &TevkColorSlider::updateDownParameter);
    connect(slider, &TevkColorSlider::changeDownViewParameter, m_pDownThicknessWidget,
            &TevkThicknessConfigWidget::onChangeViewParameter);
    connect(slider, &TevkColorSlider::changeUpViewParameter, m_pUpThicknessWidget,
            &TevkThicknessConfigWidget::onChangeViewParameter);
    connect(slider, &TevkColorSlider::sliderShowInfoChanged, m_pWorldView, &TevkWorldView::onSliderShowInfoChanged);
    connect(slider, &TevkColorSlider::handleHeightChanged, m_pWorldView, &TevkWorldView::onWhiteLineHeightChanged);
    connect(m_pUpThicknessWidget, &TevkThicknessConfigWidget::initFrinkByPrinterType, slider,
            &TevkColorSlider::onInitFrinkValue);

    m_pUpThicknessWidget->initViewStatusByPrinterType();
    m_pDownThicknessWidget->initViewStatusByPrinterType();

    InitFrame();
    InitToolBar();
    InitLayout();
    initPlateGate();
    connect(m_pModelManager, &TevkModelManager::closeButtonPushdown, m_pModelListBtn, &QPushButton::click);

    qRegisterMetaType<QVector<TevkModelInstance*>>("QVector<TevkModelInstance *>");
    qRegisterMetaType<QVector<bool>>("QVector<bool>");
    qRegisterMetaType<TevkModelLoader::ModelInfo>("LoadItemArray");

    m_pPositionWin->hide();
    m_pRotationWin->hide();
    m_pSizeSetWin->hide();
    m_pSupportUIContainer->hide();
    m_pOneClickPrintWidget->hide();
    onChangeOperationMode(DefaultMode);

    // Focus anywhere in the window (a panel's field, the model list, the title bar, the printer
    // bar) must not keep the page's keys from it. Ctrl+Q also ends what the window itself waits
    // for (a print before its load), so every listener of the hub hears it.
    auto* keys = new TevkPageKeys(this, [this](QKeyEvent* event) {
        if (event->key() == Qt::Key_Q && (event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
            TevkEventHub::getInstance()->dispatchKeyEvent(event);
            return true;
        }
        return onHotKeyPressed(event);
    });
    keys->addOwnList(m_pModelManager->listWidget());
    // What the focused widget passes on reaches the window: the workspace hears it first, then the
    // layer slider. A key the focused widget keeps for itself (a list's Delete) is not theirs even
    // when that widget did nothing with it.
    connect(TevkEventHub::getInstance(), &TevkEventHub::keyPressed, this, [this, keys](QKeyEvent* event) {
        if (!keys->passedOnToPage(event))
            return;
        if (!onHotKeyPressed(event))
            m_pColorSlider->onHotKeyPressed(event);
    });
    connect(TevkSceneInfoManager::getInstance(), &TevkSceneInfoManager::saveScene, this, &TevkLayout::onSaveScene);
    TevkSceneInfoManager::getInstance()->setModelInstanceManager(getModelInstanceManager());

    connectWorkers();

    m_startPrint = false;
    m_workerThread.start(QThread::InheritPriority);
}

void TevkLayout::connectWorkers()
{
    TevkModelInstanceManager* manager = getModelInstanceManager();
    TevkSupportManager* supports = getSupportManager();

    m_pModelLoader = new TevkModelLoader;
    m_pModelLoader->moveToThread(&m_workerThread);
    qRegisterMetaType<TevkModelLoader::ModelInfo>("TevkModelLoader::ModelInfo");
    qRegisterMetaType<TevkModelRepair::ModelInfo>("TevkModelRepair::ModelInfo");
    qRegisterMetaType<TevkModelLoader::SceneInfo>("TevkModelLoader::SceneInfo");
    qRegisterMetaType<TevkModelLoader::CancelToken>("TevkModelLoader::CancelToken");
    qRegisterMetaType<TevkCancelTokens::Token>("TevkCancelTokens::Token");
    connect(&m_workerThread, &QThread::finished, m_pModelLoader, &QObject::deleteLater);
    connect(this, &TevkLayout::readModelFiles, m_pModelLoader, &TevkModelLoader::loadModels);
    connect(this, &TevkLayout::readSceneFile, m_pModelLoader, &TevkModelLoader::loadScene);
    connect(m_pModelLoader, &TevkModelLoader::loadModelFinished, this, &TevkLayout::onLoadingModelFinished);
    connect(m_pModelLoader, &TevkModelLoader::loadSceneFinished, this, &TevkLayout::onLoadSceneFinished);
    connect(m_pModelLoader, &TevkModelLoader::taskCanceled, this, &TevkLayout::onLoadingCanceled);
    connect(m_pModelLoader, &TevkModelLoader::loadedFailed, this, &TevkLayout::onLoadingFailed);

    m_pCreateSupports = new TevkCreateSupports;
    m_pCreateSupports->moveToThread(&m_workerThread);
    connect(&m_workerThread, &QThread::finished, m_pCreateSupports, &QObject::deleteLater);
    connect(m_pSupportUIContainer, &TevkSupportUIContainer::sig_startGenerateSupport, this,
            &TevkLayout::onContextConstructed);
    connect(supports, &TevkSupportManager::sig_startGenerateSupport, m_pCreateSupports,
            &TevkCreateSupports::createSupport);
    connect(m_pCreateSupports, &TevkCreateSupports::sig_addInstanceSupport, supports,
            &TevkSupportManager::onAddSupportsToInstance);
    connect(m_pCreateSupports, &TevkCreateSupports::sig_generateCommand, supports,
            &TevkSupportManager::onGenerateSupportCommand);
    // Sent only by a generation that ran to its end, before its finish; a one-click print goes
    // on only after such a run.
    connect(m_pCreateSupports, &TevkCreateSupports::sig_generateCommand, this,
            [this] { m_generationCompleted = true; });
    connect(m_pCreateSupports, &TevkCreateSupports::sig_instanceWithoutSupports, this,
            [this](TevkModelInstance*, int reason) { m_generationEmpty << reason; });
    connect(m_pCreateSupports, &TevkCreateSupports::sig_generateFinish, supports,
            &TevkSupportManager::onGenerateSupportFinish);

    m_pModelRepair = new TevkModelRepair;
    m_pModelRepair->moveToThread(&m_workerThread);
    connect(&m_workerThread, &QThread::finished, m_pModelRepair, &QObject::deleteLater);
    connect(this, &TevkLayout::repair, m_pModelRepair, &TevkModelRepair::repair);
    connect(this, &TevkLayout::setModelInstance, m_pModelRepair, &TevkModelRepair::setModelInstance);
    connect(m_pModelRepair, &TevkModelRepair::cancelRepairTask, this, &TevkLayout::repairFailed);
    connect(m_pModelRepair, &TevkModelRepair::repairFinished, this, &TevkLayout::repairFinished);

    m_pSceneExporter = new TevkSceneExporter;
    m_pSceneExporter->moveToThread(&m_workerThread);
    qRegisterMetaType<TevkDB::TevkSceneWriteInfo>("TevkDB::TevkSceneWriteInfo");
    connect(&m_workerThread, &QThread::finished, m_pSceneExporter, &QObject::deleteLater);
    connect(this, &TevkLayout::writeSceneFile, m_pSceneExporter, &TevkSceneExporter::onWriteSceneFile);
    connect(m_pSceneExporter, &TevkSceneExporter::writeFileFinished, this, &TevkLayout::writeSceneFinished);
    connect(m_pSceneExporter, &TevkSceneExporter::writeFileCanceled, this, &TevkLayout::writeSceneCanceled);
    connect(m_pSceneExporter, &TevkSceneExporter::writeFileFailed, this, &TevkLayout::writeSceneFailed);
    connect(m_pUpLoadWin, &TevkUpLoadWin::prepareSceneFile, this, &TevkLayout::onPrepareSceneFile);
    connect(this, &TevkLayout::prepareSceneFile, m_pSceneExporter, &TevkSceneExporter::onPrepareSceneFile);
    connect(m_pSceneExporter, &TevkSceneExporter::prepareSceneFileFinished, this,
            &TevkLayout::onPrepareSceneFileFinished);
    connect(this, &TevkLayout::prepareSceneFileFinished, m_pUpLoadWin, &TevkUpLoadWin::compressFile);
    connect(this, &TevkLayout::prepareSceneFileFailed, m_pUpLoadWin, &TevkUpLoadWin::onSceneFileFailed);

    m_pSliceWoker = new TevkSliceWoker;
    m_pSliceWoker->setModelInstanceManager(manager);
    m_pSliceWoker->moveToThread(&m_workerThread);
    qRegisterMetaType<TevkSliceWoker::SliceTaskInfo>("SliceTaskInfo");
    qRegisterMetaType<TevkSliceWoker::SliceTaskInfo>("TevkSliceWoker::SliceTaskInfo");
    connect(&m_workerThread, &QThread::finished, m_pSliceWoker, &QObject::deleteLater);
    connect(m_pSliceModelWidget, &TevkSliceModelWidget::slicingModel, this, &TevkLayout::onSlicingRequested);
    connect(this, &TevkLayout::sliceRequested, m_pSliceWoker,
            QOverload<TevkCancelTokens::Token>::of(&TevkSliceWoker::onSlicingModel));
    // Before the panel's handling, which asks for the report pictures: they come one per turn of
    // the event loop, so that the window answers between them.
    connect(m_pSliceWoker, &TevkSliceWoker::sliceWorkFinished, m_pWorldView, &TevkWorldView::deferNextReportPictures);
    // The panel's handling is the slice's end: its warning and the print it starts come while the
    // slice's hold is ending (a request then waits and is not offered to stop a finished slice),
    // and the hold goes only once they are through (the panel's afterSlicingModel finds it taken).
    connect(m_pSliceWoker, &TevkSliceWoker::sliceWorkFinished, this, [this](TevkSliceWoker::SliceTaskInfo info) {
        const TaskEnd end(this);
        m_pSliceModelWidget->onSliceWorkFinished(info);
    });
    connect(m_pSliceWoker, &TevkSliceWoker::sliceWorkFailed, this, [this](int code) {
        const TaskEnd end(this);
        m_pSliceModelWidget->onSliceWorkFailed(code);
    });
    connect(m_pSliceWoker, &TevkSliceWoker::sliceWorkWarning, this, &TevkLayout::onSliceWorkWarning);
    connect(m_pColorSlider, &TevkColorSlider::sliderInfoChanged, m_pSliceWoker, &TevkSliceWoker::onSliderInfoChanged);
    connect(m_pSliceModelWidget, &TevkSliceModelWidget::sliceFileNameChanged, this, &TevkLayout::sliceFileNameChanged);
    connect(m_pSliceModelWidget, &TevkSliceModelWidget::startPrint, this, &TevkLayout::startPrint);
    // The picture prepared as the slice started (else rendered on a turn of its own), encoded and
    // written off the GUI thread.
    connect(m_pSliceWoker, &TevkSliceWoker::savePreviewImage, m_pWorldView, &TevkWorldView::onPreviewRequested);
    // The slicer starts from the ranges the slider holds now; later changes follow it queued.
    QMetaObject::invokeMethod(m_pSliceWoker, "onSliderInfoChanged", Qt::QueuedConnection,
                              Q_ARG(SliderInfo, m_pColorSlider->sliderInfo()));

    m_pModelLayout = new TevkModelLayout;
    m_pModelLayout->setModelInstanceManager(manager);
    m_pModelLayout->moveToThread(&m_workerThread);
    connect(&m_workerThread, &QThread::finished, m_pModelLayout, &QObject::deleteLater);
    // The cancels must reach the running arrangement at once, not after it: direct.
    connect(m_pPositionWin, &TevkPositionWin::cancelLayout, m_pModelLayout, &TevkModelLayout::cancelAutoArrange,
            Qt::DirectConnection);
    connect(m_pPositionWin, &TevkPositionWin::postModelSpaceValue, m_pModelLayout, &TevkModelLayout::setModelSpance);
    connect(m_pOneClickPrintWidget, &TevkOneClickPrintWidget::CancelLayout, m_pModelLayout,
            &TevkModelLayout::cancelAutoArrange, Qt::DirectConnection);
    connect(m_pModelLayout, &TevkModelLayout::emitRedirectedProgress, this, &TevkLayout::procRedirectedProgress);
    connect(m_pModelLayout, &TevkModelLayout::emitArrangeNotice, this, &TevkLayout::procArrangeNotice);
    connect(m_pModelLayout, &TevkModelLayout::emitStartLayoutInstances, this, &TevkLayout::procLayoutInstances);
    connect(this, &TevkLayout::autoArrange, m_pModelLayout, &TevkModelLayout::startAutoArrange);
}

void TevkLayout::initPlateGate()
{
    // What waits stands at the status bar's right end, beside the running task's progress; what
    // became of a request is said in the bar's main place, where the eye goes.
    auto* notice = new QLabel(m_pProgressBar);
    notice->setObjectName(QStringLiteral("plateGateNotice"));
    notice->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* row = new QHBoxLayout(m_pProgressBar);
    row->setContentsMargins(0, 0, 16, 0);
    row->addStretch();
    row->addWidget(notice);
    TevkPlateGate::Host host;
    host.busy = [this] { return isBusy(); };
    // The newest hold names the task: a print's own save or load runs inside the print's hold.
    host.task = [this] { return m_holds.isEmpty() ? TevkPlateGate::Slicing : m_holds.last().task; };
    host.hold = [this] { return taskRuns() ? m_taskHold : HoldId(0); };
    host.cancel = [this](HoldId id) { cancelHold(id); };
    host.say = [this](const QString& text) { m_pProgressBar->setMessage(text); };
    host.boxParent = this;
    m_pGate = new TevkPlateGate(std::move(host), notice, this);
}

TevkLayout::HoldId TevkLayout::holdPlate(TevkPlateGate::Task task)
{
    const bool wasFree = m_holds.isEmpty();
    m_pGate->plateTaken();
    m_holds.append(Hold{++m_lastHold, task, false});
    if (wasFree)
        lockPage();
    return m_lastHold;
}

void TevkLayout::releasePlate(HoldId id)
{
    for (int i = 0; i < m_holds.size(); ++i) {
        if (m_holds.at(i).id != id)
            continue;
        m_holds.remove(i);
        if (m_holds.isEmpty()) {
            unlockPage();
            // An open whose tasks have all ended without a word on its files (a save it waited
            // for, which opens the project through the gate afterwards) has gone its way.
            endOpen(true);
            m_pGate->plateMayBeFree();
        }
        return;
    }
}

bool TevkLayout::taskRuns() const
{
    if (m_taskHold == 0)
        return false;
    for (const Hold& hold : m_holds)
        if (hold.id == m_taskHold)
            return !hold.ending;
    return false;
}

void TevkLayout::beginTask(TevkPlateGate::Task task)
{
    // One worker task at a time: a handler that starts the next one has taken the last one's
    // hold into its TaskEnd already.
    Q_ASSERT(!taskRuns());
    m_taskHold = holdPlate(task);
}

TevkLayout::TaskEnd::TaskEnd(TevkLayout* page) : m_page(page), m_hold(page->m_taskHold)
{
    page->m_taskHold = 0;
    for (Hold& hold : page->m_holds)
        if (hold.id == m_hold)
            hold.ending = true;
}

TevkLayout::TaskEnd::~TaskEnd()
{
    if (m_hold)
        m_page->releasePlate(m_hold);
}

void TevkLayout::cancelHold(HoldId id)
{
    // Only the task the user was asked about: it may have ended while the question was open, and
    // the plate's next task is not the one the answer was given for.
    if (id == 0 || id != m_taskHold || !taskRuns())
        return;
    TevkPlateGate::Task task = TevkPlateGate::NoTask;
    for (const Hold& hold : m_holds)
        if (hold.id == id)
            task = hold.task;
    switch (task) {
    case TevkPlateGate::Loading:
        if (m_delayedLoad && m_delayedLoad->isActive()) {
            m_delayedLoad->stop();
            onLoadingCanceled();
        }
        m_pModelLoader->cancel();
        break;
    case TevkPlateGate::Repairing:
        m_pModelRepair->cancel();
        break;
    case TevkPlateGate::GeneratingSupports:
        m_pCreateSupports->setTaskCanceled();
        break;
    case TevkPlateGate::Slicing:
        m_pSliceWoker->cancel();
        break;
    case TevkPlateGate::Arranging:
        m_pModelLayout->cancelAutoArrange();
        break;
    default:
        break;
    }
}

TevkLayout::~TevkLayout()
{
    m_pSceneExporter->cancel();
    m_pModelLoader->cancel();
    m_pModelRepair->cancel();
    m_pSliceWoker->cancel();
    m_pCreateSupports->setTaskCanceled();
    m_pModelLayout->cancelAutoArrange();
    if (m_pSTLExport) {
        m_pSTLExport->cancel();
        m_pSTLExport->wait();
    }
    m_workerThread.quit();
    m_workerThread.wait();
    delete m_pUpLoadWin;
    getModelInstanceManager()->unregisterUIDelegate(m_uiDelegate.data());
    TevkSceneInfoManager::getInstance()->setModelInstanceManager(nullptr);
    // The view has no parent: it goes with the workspace, after the workers that read it.
    delete m_pWorldView;
    m_pWorldView = nullptr;
    delete m_pProgressBar;
}

TevkModelInstanceManager* TevkLayout::getModelInstanceManager() const
{
    return m_pWorldView->getModelInstanceManager();
}

TevkSupportManager* TevkLayout::getSupportManager() const
{
    return m_pWorldView->getSupportManager();
}

QList<QObject*> TevkLayout::workers() const
{
    return {m_pModelLoader, m_pSceneExporter, m_pModelRepair, m_pCreateSupports, m_pSliceWoker, m_pModelLayout};
}

void TevkLayout::onSlicingRequested()
{
    // Made now: a Cancel pressed before the request leaves reaches it.
    const TevkCancelTokens::Token token = m_pSliceWoker->makeCancelToken();
    const QString type = TevkPrinterTypeMgr::getInstance()->getPrinterType();
    if (TevkPrinterTypeMgr::isSeriesOne(type) || !TevkPrinterTypeMgr::isSeriesTORVUC(type)) {
        emit sliceRequested(token);
        return;
    }
    // An image job asks for its preview while its layer images are drawn on every core. The
    // picture is rendered before the slice starts instead, an uncontended render on a turn of its
    // own once the window has shown the click and taken the input that came meanwhile.
    QTimer::singleShot(1, this, [this, token] {
        QTimer::singleShot(0, this, [this, token] {
            // A Ctrl+Q taken while the window showed the click: no picture for a job not made.
            if (!token->load())
                m_pWorldView->preparePreview();
            // The slicer starts on the next turn: a key that came in during the render is taken
            // first, so that a stop there ends the slice at once, not after its first step.
            QTimer::singleShot(0, this, [this, token] { emit sliceRequested(token); });
        });
    });
}

bool TevkLayout::onHotKeyPressed(QKeyEvent* event)
{
    if (!event || !isVisible())
        return false;
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    if (key == Qt::Key_Q && mods == Qt::ControlModifier) {
        cancelAllStuff();
        return true;
    }
    // Nothing else may reach the plate while a task holds it, nor start a second task. The
    // commands a user gives by key are told why nothing happened, as their buttons would be.
    if (isBusy()) {
        if (mods != Qt::ControlModifier)
            return false;
        switch (key) {
        case Qt::Key_Z:
            on_undobtn_clicked();
            return true;
        case Qt::Key_Y:
            on_redobtn_clicked();
            return true;
        case Qt::Key_N:
            sceneCreate(false);
            return true;
        case Qt::Key_O:
            m_pGate->pass(tr("open"), tr("Open"), TevkPlateGate::Refuse, [] {});
            return true;
        case Qt::Key_S:
            m_pGate->pass(tr("save the project"), tr("Save"), TevkPlateGate::Refuse, [] {});
            return true;
        default:
            return false;
        }
    }
    // Supports and 3D text are edited in these modes: Delete and Duplicate belong to those editors
    // there, not to the models. Slice mode shows the plate as it will be sliced: what would change
    // it is refused there, and the status bar says so.
    const bool modelsEditable =
        m_operationMode < SupportEditMode || m_operationMode > FontDeleteMode || m_operationMode == SliceMode;
    const bool selected = !getModelInstanceManager()->getSelectedInstance().isEmpty();
    if (mods == Qt::ControlModifier) {
        switch (key) {
        case Qt::Key_A:
            getModelInstanceManager()->selectAllInstances();
            return true;
        case Qt::Key_D:
            if (!modelsEditable || !selected)
                return false;
            if (refusedInSliceMode(tr("duplicate the selected models"), true))
                return true;
            // The Position panel's Duplicate button, with its spacing and "Relative Position".
            m_pPositionWin->duplicateSelection();
            return true;
        case Qt::Key_N:
            sceneCreate(false);
            return true;
        case Qt::Key_S:
            sceneSave();
            return true;
        case Qt::Key_O:
            onOpenButtonClicked();
            return true;
        case Qt::Key_Y:
            on_redobtn_clicked();
            return true;
        case Qt::Key_Z:
            on_undobtn_clicked();
            return true;
        default:
            break;
        }
    }
    if (key == Qt::Key_A && mods == (Qt::ControlModifier | Qt::ShiftModifier)) {
        getModelInstanceManager()->deselectAllInstances();
        return true;
    }
    // The tool letters are plain keys: with a command modifier the press is another shortcut (or
    // a number field's own), never a tool.
    const bool commandHeld = mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (commandHeld && key >= Qt::Key_A && key <= Qt::Key_Z)
        return false;
    switch (key) {
    case Qt::Key_M:
        return toggleTool(m_pToolMove);
    case Qt::Key_R:
        return toggleTool(m_pToolRot);
    case Qt::Key_G:
        return toggleTool(m_pToolSupport);
    case Qt::Key_L:
        return toggleTool(m_pToolSlice);
    case Qt::Key_S:
        return toggleTool(m_pToolSize);
    case Qt::Key_U:
        onUploadButtonClicked();
        return true;
    case Qt::Key_Delete:
        // The layer bar's selected boundary goes first: it is what Slice mode edits.
        if (m_operationMode == SliceMode && m_pColorSlider->canOperation()) {
            m_pColorSlider->onHotKeyPressed(event);
            return true;
        }
        if (!modelsEditable || !selected)
            return false;
        if (refusedInSliceMode(tr("delete the selected models"), true))
            return true;
        getModelInstanceManager()->removeSelectedInstanceEntryList();
        return true;
    default:
        return false;
    }
}

bool TevkLayout::refusedInSliceMode(const QString& what, bool wouldAct)
{
    if (m_operationMode != SliceMode)
        return false;
    if (wouldAct)
        m_pGate->tell(tr("Not done: %1, in Slice mode. Leave Slice (L) to change the plate.").arg(what));
    return true;
}

bool TevkLayout::toggleTool(QPushButton* button)
{
    if (!button->isEnabled())
        return false;
    button->click();
    return true;
}

bool TevkLayout::isBusy() const
{
    return !m_holds.isEmpty() ||
           (m_pWorldView && (m_pWorldView->reportPicturesPending() || m_pWorldView->previewsPending()));
}
