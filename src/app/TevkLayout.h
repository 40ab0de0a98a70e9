#pragma once

#include "SliceSegment.h"
#include "TevkModelLoader.h"
#include "TevkModelRepair.h"
#include "TevkOperationMode.h"
#include "TevkPlateGate.h"
#include "TevkSceneWriteInfo.h"
#include "TevkSliceModelHost.h"
#include "TevkSliceWoker.h"

#include <QPointer>
#include <QSharedPointer>
#include <QStringList>
#include <QThread>
#include <QVector>
#include <QWidget>

#include <functional>

class QKeyEvent;
class QTimer;
class QPushButton;
class QFrame;
class TevkButtonGroup;
class TevkColorSlider;
class TevkCreateSupports;
class TevkLayoutUIDelegate;
class TevkModelInstance;
class TevkModelInstanceManager;
class TevkModelLayout;
class TevkModelManager;
class TevkOneClickPrintWidget;
class TevkPositionWin;
class TevkProgressBar;
class TevkRotation;
class TevkSTLExport;
class TevkSceneExporter;
class TevkSizeSetWin;
class TevkSliceConfigureModel;
class TevkSliceModelWidget;
class TevkSlicePreferenceDialog;
class TevkSlicePreferenceModel;
class TevkSupportManager;
class TevkSupportUIContainer;
class TevkThicknessConfigWidget;
class TevkUndoStack;
class TevkUpLoadWin;
class TevkWorldView;

// A later start's open that waits for what becomes of it: asked right before the plate takes
// its files, after every question on the way, whether that start still waits (nothing is placed
// once it does not; the plate stays held until the answer comes), and told once whether they were
// placed, or why not. onGone: the questions asked for it close should it give up meanwhile. With
// refuseUnreadable its files were not read before: one that does not read is refused to the asker
// with the reader's reason, said in the status bar instead of the Open box, and read is told once
// they have been read.
struct TevkOpenAsker
{
    std::function<void(std::function<void(bool stillWaits)> then)> stillWaits;
    std::function<void(std::function<void()> gone)> onGone;
    std::function<void(bool placed, const QString& why)> ended;
    bool refuseUnreadable = false;
    std::function<void()> read;
};

// The modal questions that open from its construction to its end belong to one later start's
// request: closeAll closes those still open, as the user would with the title bar's button.
class TevkOwnQuestions : public QObject
{
public:
    TevkOwnQuestions();
    ~TevkOwnQuestions() override;
    void closeAll();
    // Runs ask with the questions it opens closed should the asker's start give up meanwhile.
    template <typename Ask> static auto closedOnGone(const std::function<void(std::function<void()>)>& onGone, Ask ask)
    {
        if (!onGone)
            return ask();
        TevkOwnQuestions questions;
        QPointer<TevkOwnQuestions> guard(&questions);
        onGone([guard] {
            if (guard)
                guard->closeAll();
        });
        return ask();
    }

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    QVector<QPointer<QWidget>> m_open;
};

// The workspace of the Control page: the 3D view with the panels around it, the undo history,
// the progress bar and the one worker thread on which loading, repair, support generation,
// project writing, slicing and arrangement run. It carries every file operation and every long
// task of the page from the user's request to its worker and back, and locks the page while a
// worker reads the plate.
class TevkLayout : public QWidget, public TevkSliceModelHost
{
    Q_OBJECT
public:
    using OperationMode = TevkOperationMode::Mode;

    explicit TevkLayout(QWidget* parent = nullptr);
    ~TevkLayout() override;

    TevkModelInstanceManager* getModelInstanceManager() const;
    TevkSupportManager* getSupportManager() const;
    TevkWorldView* worldView() const { return m_pWorldView; }
    TevkUndoStack* undoStack() const { return m_pUndoStack; }
    TevkProgressBar* progressBar() const override { return m_pProgressBar; }
    TevkColorSlider* colorSlider() const { return m_pColorSlider; }
    TevkSliceModelWidget* sliceModelWidget() const { return m_pSliceModelWidget; }
    TevkModelManager* modelManager() const { return m_pModelManager; }
    TevkUpLoadWin* upLoadWin() const { return m_pUpLoadWin; }
    TevkSliceWoker* sliceWorker() const { return m_pSliceWoker; }
    QThread* workerThread() { return &m_workerThread; }
    // The six workers: loader, project writer, repair, support generator, slicer, arranger.
    QList<QObject*> workers() const;
    // Every change of the plate from outside the page's own controls passes here (a later
    // start's hand-over, the Library, a print request, a drop, a clear, undo and redo).
    TevkPlateGate* plateGate() const { return m_pGate; }

    int operationMode() const { return m_operationMode; }
    // Leaves Slice mode as its tool's key does, for a request from outside the page that changes
    // the plate (a later start's open); nothing in another mode.
    void leaveSliceMode();
    // The plate's one busy state, asked by every control of the page and by the gate: true while
    // a task holds the plate (from its start, a print's wait included, until its end handler has
    // asked its questions and placed its result) and while the view still takes the pictures a
    // finished slice asked for.
    bool isBusy() const;
    // Whether the worker of a task still runs (not only its end handler).
    bool taskRuns() const;

    // A hold of the plate for one task. Each task has its own, so that the end of one never frees
    // the plate under another; the page is locked while any is out and unlocked when the last goes.
    using HoldId = quint64;
    HoldId holdPlate(TevkPlateGate::Task task);
    void releasePlate(HoldId id);

    // The steps of a request that holds the plate already (the print road): they pass no gate,
    // which would make them wait for their own hold.
    void clearPlate();
    using OpenAsker = TevkOpenAsker;
    void loadFilesNow(const QStringList& files, bool startPrint, const QString& resinType, const QString& thickness,
                      bool useparam, OpenAsker asker = {});
    // The stack of the STL export's thread; 0 the system's default. A test sets one too small for
    // a thread to be created.
    static void setExportStackSize(uint bytes);
    // Opens a project in the plate's place without asking to save it first (the caller asked):
    // the plate goes only once the project has been read.
    void openProjectReplacingPlate(const QString& project);
    // Starts writing the project under its file (asking for one when it has none) for a request
    // that will hear saveSceneFinished or saveSceneFailed under the ticket returned; 0 when no
    // write started.
    quint64 saveProjectNow();
    bool isOnePrintMode() const override { return m_onePrintMode; }
    QWidget* sliceMessageParent() override { return this; }
    TevkSupportManager* sliceSupportManager() const override { return getSupportManager(); }
    void setEnableUpdateSlice(QString type);
    void modelManagerListNeedSynch(bool hide);

    // Test seam for the platform's open dialog, as CROSS_OS_SetSaveFileDialogAnswer is for the
    // save dialog: while set, its answer stands for the chosen files (empty: cancelled).
    static void setOpenFileDialogAnswer(std::function<QStringList()> answer);
    // The folder the last Open dialog was asked to start in (test seam).
    static QString lastOpenDialogFolder();
    // Where the file dialogs open: the folder last used, else the user's documents.
    static QString fileDialogStartFolder();
    // Where the printer bar is reached from the workspace; the main window installs it. Null:
    // no printer bar (the search for printers of a one-click print is skipped).
    void setFindPrintersHook(std::function<void()> hook) { m_findPrinters = std::move(hook); }
    // The network search a one-click print starts with; a print handed over uses it too before it
    // gives up on finding a printer.
    void findPrinters()
    {
        if (m_findPrinters)
            m_findPrinters();
    }

    // Holds the plate with no task named, and gives that hold back (for callers outside the
    // page's own tasks).
    void updateUIBeforeLoading();
    void updateUIAfterLoading();
    void updateUIForDefaultMode();
    void disableUndoRedoBtn();
    void enableUndoRedoBtn();

    // The plate checks run on freshly loaded model files.
    void autoAdjustValueUnit(const TevkModelLoader::ModelInfo& info);
    void adaptModel(const TevkModelLoader::ModelInfo& info);

signals:
    void setPrinterType(QString type);
    void readModelFiles(QStringList modelFiles, TevkModelLoader::CancelToken token);
    void readSceneFile(QString file, TevkModelLoader::CancelToken token);
    void writeSceneFile(TevkDB::TevkSceneWriteInfo info);
    void repair();
    void setModelInstance(TevkModelRepair::ModelInfo failedItems);
    void operationModeChanged(int mode);
    void SysCloseButtonPushdown();
    void SysMinButtonPushdown();
    void SysMaxButtonPushdown();
    void SysNormal();
    void autoArrange(int mode);
    void prepareSceneFile(TevkDB::TevkSceneWriteInfo info);
    void prepareSceneFileFinished();
    // The upload's project file was not written (why, for the user).
    void prepareSceneFileFailed(QString reason);
    void sliceFileNameChanged(QString fileName, QString type);
    void startPrint(int request);
    // To the slicer: the Slice panel's request with the token that Ctrl+Q reaches.
    void sliceRequested(TevkCancelTokens::Token token);
    // After a placement of loaded files and its messages: the instances added, in order.
    void filesPlaced(int count);

public slots:
    void loadingFiles(const QStringList& files, bool startPrint = false, QString resinType = QString(),
                      QString thickness = QString(), bool jvx = false, bool useparam = false);
    void onChangeOperationMode(int mode);
    void cancelAllStuff();
    void onSaveScene(quint64 ticket);
    // Clears the plate through the gate: false when it was refused (a task holds the plate).
    bool sceneClear();
    bool sceneCreate(bool isReadNew = false);
    void sceneSave();
    void sceneSaveAs();
    void exportSTL();
    void onSceneSave(QString name);
    void writeSceneFinished();
    void writeSceneCanceled();
    void writeSceneFailed(QString reason);
    void writeSTLFileFinished();
    void writeSTLFileFailed();
    void writeSTLFileCanceled();
    void onPrepareSceneFile(QString name);
    void onPrepareSceneFileFinished();
    void onPrepareSceneFileFailed(const QString& reason);
    void changeRedoStatus(bool on);
    void changeUndoStatus(bool on);
    void showAdvancedSetting();
    void onLoadingModelFinished(TevkModelLoader::ModelInfo modelInfo);
    void onLoadSceneFinished(TevkModelLoader::SceneInfo sceneInfo);
    void onLoadingCanceled();
    void onLoadingFailed();
    void repairFinished(TevkModelRepair::ModelInfo repairedItems);
    void repairFailed();
    void onHaveModel();
    void onNotHaveModel();
    void onHandlePositionChanged(int height);
    void onExtBtnClicked();
    void onThicknessWidgetSizeChanged();
    void onContextConstructed();
    void onFinishGenerateSupport();
    void startAutoArrange();
    void procRedirectedProgress(int v);
    void procArrangeNotice(const QString& text);
    void procLayoutInstances();
    void oneClickPrintStart(int type, double th);
    // True when the key did something on the page.
    bool onHotKeyPressed(QKeyEvent* event);
    void procOpereteModelInstances(QVector<TevkModelInstance*> list, int code);
    void procSelectOrNotSelectInstance(QVector<TevkModelInstance*> list, int code);
    void onSliceWorkWarning(QString title, QString text);

private slots:
    void on_undobtn_clicked();
    void on_redobtn_clicked();
    void onClickedLeftView();
    void onClickedRightView();
    void onClickedFrontView();
    void onClickedTopView();
    void onClickedHome();
    void onModelManagerButtonClicked(bool checked);
    void onToolBtnToggled(int id, bool checked);
    void on_Rightbtn_clicked(QPoint screenPos);
    void onOpenButtonClicked();
    void onUploadButtonClicked();
    void onBeforeSlicingModel();
    void onAfterSlicingModel();
    void onSlicingRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void InitMenu();
    void initPlateGate();
    // Holds the plate for the worker task about to start: the hold goes when the end handler of
    // the task returns (TaskEnd).
    void beginTask(TevkPlateGate::Task task);
    // Taken at the top of every end handler of a worker task: the task's hold goes when the
    // handler returns, after its questions and the placing of its result. A task the handler
    // starts (a repair after a load, a slice after a print's load) takes its own hold before.
    class TaskEnd
    {
    public:
        explicit TaskEnd(TevkLayout* page);
        ~TaskEnd();
        TaskEnd(const TaskEnd&) = delete;
        TaskEnd& operator=(const TaskEnd&) = delete;

    private:
        TevkLayout* m_page;
        HoldId m_hold;
    };
    // Asks the task of the hold to stop, when that hold is still the running task's.
    void cancelHold(HoldId id);
    // The open's asker, if any: act runs once it still wants files placed, at once when there is
    // no asker; the plate is held until its answer, which is asked for only while no question is
    // open. Should it no longer wait, nothing of the open is done and the status bar says so.
    void whenOpenStillWanted(const QString& files, std::function<void()> act);
    // Asks through ask: a question asked for a later start closes should that start give up.
    int askForOpen(const std::function<int()>& ask);
    // "Not opened <files>.", with why when the start that handed them over gave up at a question.
    QString notOpened(const QString& files) const;
    void endOpen(bool placed, const QString& why = QString());
    // The page's controls for a held plate, and for a free one.
    void lockPage();
    void unlockPage();
    // The print request's wait before its load has ended, or was cancelled.
    void startDelayedLoad();
    // Takes off the container what no model or free support of the plate owns any more.
    void sweepOrphanedSupports();
    static uint& exportStackSize();
    void prepareSceneFileNow(const QString& name);
    void InitToolBar();
    void InitFrame();
    void InitLayout();
    void connectWorkers();
    void placePanelAtButton(QWidget* panel, QPushButton* button, int extraY = 0);
    void setBusyButtonsEnabled(bool on);
    void setModelToolsEnabled(bool on);
    void placeItems(const TevkModelLoader::ModelInfo& items, bool withLocation, bool adapt);
    // Clears the plate and puts the project's items, printer, name and ranges in its place.
    void placeProject(const TevkModelLoader::SceneInfo& scene, const TevkModelLoader::ModelInfo& items);
    void showLoadNotices(const TevkModelLoader::ModelInfo& items, bool damaged, bool dropped, const QString& scenePath);
    void startAutomaticSlice();
    void applyProjectSegments(QVector<SliceSegment> segments, int selected);
    bool buildWriteInfo(const QString& name, TevkDB::TevkSceneWriteInfo& info);
    void endWriteWithoutSave();
    // Saves as the menu does, for the save request of ticket: false when no write started, whose
    // end is then told at once.
    bool saveProjectFor(quint64 ticket);
    bool toggleTool(QPushButton* button);
    // In Slice mode a change of the plate is refused, and when it would have done something (what,
    // in the middle of a sentence) the status bar says why: true. False in the other modes.
    bool refusedInSliceMode(const QString& what, bool wouldAct);
    // What a finished generation tells of the models it made no supports for; empty when it made
    // supports for every one.
    QString noSupportsNotice() const;

    // Tool bar and menu bar (built by InitToolBar and InitMenu).
    QFrame* m_pLeftFrame = nullptr;
    QPushButton* m_pToolOpen = nullptr;
    QPushButton* m_pToolMove = nullptr;
    QPushButton* m_pToolRot = nullptr;
    QPushButton* m_pToolSize = nullptr;
    QPushButton* m_pToolSlice = nullptr;
    QPushButton* m_pToolSupport = nullptr;
    QPushButton* m_pToolUpload = nullptr;
    QPushButton* m_pToolOnePrint = nullptr;
    TevkButtonGroup* m_pToolGroup = nullptr;

    TevkPositionWin* m_pPositionWin = nullptr;
    TevkRotation* m_pRotationWin = nullptr;
    TevkSizeSetWin* m_pSizeSetWin = nullptr;
    TevkSupportUIContainer* m_pSupportUIContainer = nullptr;
    TevkSliceModelWidget* m_pSliceModelWidget = nullptr;
    TevkUpLoadWin* m_pUpLoadWin = nullptr; // a window of its own, deleted by the destructor
    TevkModelManager* m_pModelManager = nullptr;
    TevkOneClickPrintWidget* m_pOneClickPrintWidget = nullptr;
    TevkWorldView* m_pWorldView = nullptr;

    QWidget* m_pMenuBar = nullptr;
    QPushButton* m_pMenuSave = nullptr;
    QPushButton* m_pMenuSaveAs = nullptr;
    QPushButton* m_pMenuNew = nullptr;
    QPushButton* m_pExportSTL = nullptr;
    QPushButton* m_pMenuRedo = nullptr;
    QPushButton* m_pMenuUndo = nullptr;
    QPushButton* m_pMenuSettings = nullptr;
    QPushButton* m_pModelListBtn = nullptr;
    QPushButton* m_pHomeViewBtn = nullptr;
    QPushButton* m_pFrontViewBtn = nullptr;
    QPushButton* m_pLeftViewBtn = nullptr;
    QPushButton* m_pRightViewBtn = nullptr;
    QPushButton* m_pTopViewBtn = nullptr;
    QWidget* m_pViewerSelector = nullptr;

    TevkColorSlider* m_pColorSlider = nullptr;
    TevkThicknessConfigWidget* m_pUpThicknessWidget = nullptr;
    TevkThicknessConfigWidget* m_pDownThicknessWidget = nullptr;
    TevkSlicePreferenceDialog* m_pPreferenceDialog = nullptr;
    TevkSliceConfigureModel* m_pSliceConfigModel = nullptr;      // not owned
    TevkSlicePreferenceModel* m_pSlicePreferenceModel = nullptr; // not owned
    int m_handlePosition = 0;                                    // in the slider's coordinates
    TevkUndoStack* m_pUndoStack = nullptr;
    // What follows the next completed project write: 3 nothing, 0 clear the plate, 2 open
    // m_sceneToOpen in the plate's place.
    int m_afterWriteAction = 3;

    // The six workers live on m_workerThread and are deleted there when it finishes.
    TevkModelLoader* m_pModelLoader = nullptr;
    TevkSceneExporter* m_pSceneExporter = nullptr;
    TevkModelRepair* m_pModelRepair = nullptr;
    TevkCreateSupports* m_pCreateSupports = nullptr;
    TevkSliceWoker* m_pSliceWoker = nullptr;
    TevkModelLayout* m_pModelLayout = nullptr;

    TevkModelLoader::ModelInfo m_pendingItems; // good items waiting for a repair of the others
    // The project whose repair runs, without its models: applied only once they are placed.
    TevkModelLoader::SceneInfo m_pendingScene;
    // The notices of the load a repair interrupted, shown once the repaired items are placed.
    TevkModelLoader::ModelInfo m_pendingNoticeItems;
    QSharedPointer<TevkLayoutUIDelegate> m_uiDelegate;
    int m_operationMode = TevkOperationMode::DefaultMode;
    QString m_sceneToOpen;
    QThread m_workerThread;
    bool m_startPrint = false;
    QString m_resinType;
    QString m_thickness;
    QStringList m_delayedFiles;
    QTimer* m_delayedLoad = nullptr; // a print's wait before its load; runs under the load's hold
    bool m_onePrintMode = false;
    struct Hold
    {
        HoldId id = 0;
        TevkPlateGate::Task task = TevkPlateGate::NoTask;
        bool ending = false; // its worker has answered; its end handler runs
    };
    QVector<Hold> m_holds;
    HoldId m_lastHold = 0;
    HoldId m_taskHold = 0;              // the worker task's, from beginTask until its end handler starts
    HoldId m_manualHold = 0;            // updateUIBeforeLoading's
    bool m_generationCompleted = false; // the last generation ran to its end
    int m_generationRequested = 0;      // models in the last generation request
    QVector<int> m_generationEmpty;     // why each model of it got no supports (EmptyReason)
    bool m_writing = false;             // a project write or prepare is under way
    quint64 m_writeTicket = 0;          // the save request that write is for; 0: the menu's own
    // The last New Project question was closed, or its save never started: a project waiting to
    // be opened is not opened onto the unsaved plate.
    bool m_createAborted = false;
    QString m_writingPath;
    QPointer<TevkSTLExport> m_pSTLExport; // the export under way, if any
    QString m_exportPath;
    QString m_arrangeNotice; // told by the arranger before its last progress step
    TevkProgressBar* m_pProgressBar = nullptr;
    std::function<void()> m_findPrinters;
    OpenAsker m_openAsker;      // the open a later start waits for, until it is told
    QString m_sceneReading;     // the project file being read
    bool m_askerGaveUp = false; // the open's later start gave up while a question was open for it
    TevkPlateGate* m_pGate = nullptr;
};
