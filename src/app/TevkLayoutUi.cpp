// The workspace's UI states: the busy lock, the operation modes with their panels, cancel,
// upload, the model list window and the geometry of the page.
#include "TevkLayout.h"

#include "TevkColorSlider.h"
#include "TevkCreateSupports.h"
#include "TevkDialogPlacement.h"
#include "TevkLoginWin.h"
#include "TevkMessageBox.h"
#include "TevkModelInstance.h"
#include "TevkModelInstanceManager.h"
#include "TevkModelLayout.h"
#include "TevkModelManager.h"
#include "TevkOneClickPrintWidget.h"
#include "TevkPositionWin.h"
#include "TevkProgressBar.h"
#include "TevkRotation.h"
#include "TevkSTLExport.h"
#include "TevkSceneExporter.h"
#include "TevkSizeSetWin.h"
#include "TevkSliceModelWidget.h"
#include "TevkStoreUser.h"
#include "TevkSupportManager.h"
#include "TevkSupportUIContainer.h"
#include "TevkThicknessConfigWidget.h"
#include "TevkUpLoadWin.h"
#include "TevkWorldView.h"

#include <QFrame>
#include <QKeyEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>

using namespace TevkOperationMode;

// Builds the tool panels over the view, places the page by hand on each resize and switches its
// controls as tasks, modes and the plate's content change. The view, colour slider and slice panel
// must exist before the panels are built here, and the Model List made here must exist before the
// first resize, which moves it. Panels ask for a mode through onChangeOperationMode, which shows
// the matching panel and then announces the mode. While m_holds is not empty, onHaveModel and
// onNotHaveModel leave the buttons alone, and unlockPage later sets them from the plate as it then
// is.
void TevkLayout::InitFrame()
{
    TevkModelInstanceManager* manager = getModelInstanceManager();
    m_pPositionWin = new TevkPositionWin(m_pWorldView);
    m_pPositionWin->setModel(manager);
    manager->registerUIDelegate(m_pPositionWin);
    connect(m_pPositionWin, &TevkPositionWin::autoArrange, this, &TevkLayout::startAutoArrange);

    m_pRotationWin = new TevkRotation(m_pWorldView);
    m_pRotationWin->setModel(manager);
    manager->registerUIDelegate(m_pRotationWin);
    connect(m_pRotationWin, &TevkRotation::changeOperationMode, this, &TevkLayout::onChangeOperationMode);
    connect(this, &TevkLayout::operationModeChanged, m_pRotationWin, &TevkRotation::onOperationModeChanged);

    m_pSizeSetWin = new TevkSizeSetWin(m_pWorldView);
    m_pSizeSetWin->setModel(manager);
    manager->registerUIDelegate(m_pSizeSetWin);

    m_pOneClickPrintWidget = new TevkOneClickPrintWidget(m_pWorldView, m_pSliceConfigModel);
    // Usable only while the plate holds a model.
    manager->registerUIDelegate(m_pOneClickPrintWidget);
    connect(m_pOneClickPrintWidget, &TevkOneClickPrintWidget::OkBtnClicked, this, &TevkLayout::oneClickPrintStart);
    connect(m_pOneClickPrintWidget, &TevkOneClickPrintWidget::changeResinType, m_pColorSlider,
            &TevkColorSlider::onResinTypeChanged);

    m_pSupportUIContainer = new TevkSupportUIContainer(m_pWorldView);
    m_pSupportUIContainer->setModelInstanceObserver(manager);
    m_pSupportUIContainer->setSupportInstanceObserver(getSupportManager());
    manager->registerUIDelegate(m_pSupportUIContainer);
    getSupportManager()->addUIDelegate(m_pSupportUIContainer);
    connect(m_pSupportUIContainer, &TevkSupportUIContainer::changeOperationMode, this,
            &TevkLayout::onChangeOperationMode);

    m_pModelManager = new TevkModelManager(this);
    m_pModelManager->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    connect(m_pModelManager, &TevkModelManager::opereteModelInstances, this, &TevkLayout::procOpereteModelInstances);
    connect(m_pModelManager, &TevkModelManager::selectOrNotSelectModelItem, this,
            &TevkLayout::procSelectOrNotSelectInstance);
    connect(this, &TevkLayout::SysCloseButtonPushdown, m_pModelManager, &TevkModelManager::procSysCloseButtonPushdown);
    connect(this, &TevkLayout::SysMinButtonPushdown, m_pModelManager, &TevkModelManager::procSysMinButtonPushdown);
    connect(this, &TevkLayout::SysMaxButtonPushdown, m_pModelManager, &TevkModelManager::procSysMaxButtonPushdown);
    connect(this, &TevkLayout::SysNormal, m_pModelManager, &TevkModelManager::procSysNormal);
    m_pModelManager->hide();
    manager->setModelManagerWid(m_pModelManager);
    manager->setSupportManager(getSupportManager());

    m_pUpLoadWin = new TevkUpLoadWin(nullptr);
    m_pUpLoadWin->setWindowModality(Qt::ApplicationModal);
    m_pUpLoadWin->setMessageParent(this);
    // Over the window and whole on the screen each time it opens.
    TevkDialogPlacement::placeOnShow(m_pUpLoadWin, this);
    m_pUpLoadWin->hide();
    connect(m_pSliceModelWidget, &TevkSliceModelWidget::sliceFileNameChanged, m_pUpLoadWin,
            &TevkUpLoadWin::onSliceNameChanged);
}

void TevkLayout::InitLayout()
{
    // The page is placed by the resize rules alone: box layouts would fight the fixed sizes they
    // give (the view is W - 50 wide from x = 60 and overlaps the progress bar by 10 pixels).
    m_pProgressBar->setParent(this);
    m_pWorldView->setParent(this);
    m_pProgressBar->setFixedHeight(40);
    m_pMenuBar->setFixedHeight(40);
    m_pLeftFrame->setFixedWidth(60);
    m_pColorSlider->hide();
    m_pMenuBar->move(0, 0);
    m_pLeftFrame->move(0, 40);
    // The view reaches 10 pixels below the bar's top edge, so the bar has to lie above it to be
    // seen whole.
    m_pProgressBar->raise();
}

// Qt delivers the new size in the event, and all places are worked out from it in one pass. The
// view comes first, as the selector and slider are placed from its width and height.
void TevkLayout::resizeEvent(QResizeEvent* event)
{
    const int w = event->size().width();
    const int h = event->size().height();
    m_pMenuBar->setFixedHeight(40);
    m_pMenuBar->setFixedWidth(w);
    m_pLeftFrame->setFixedWidth(60);
    m_pLeftFrame->setFixedHeight(std::max(0, h - 40));
    // At 1280 x 800 the view becomes 1230 x 730 at (60, 40): it ends at y = 770, while the
    // progress bar starts at y = 760. The std::max keeps a very small window from asking for a
    // negative size.
    m_pWorldView->setFixedSize(std::max(0, w - 50), std::max(0, h - 70));
    m_pWorldView->move(60, 40);
    const int vw = m_pWorldView->width();
    const int vh = m_pWorldView->height();
    m_pProgressBar->setFixedHeight(40);
    m_pProgressBar->setFixedWidth(std::max(0, w - 60));
    m_pProgressBar->move(60, h - 40);
    m_pViewerSelector->move(vw - 83, 13);
    // With a view 730 high the slider gets int(474.5) = 474 pixels and starts at (730 - 474) / 2 =
    // 128, centred in the view.
    const int sliderHeight = int(vh * 0.65);
    m_pColorSlider->setFixedHeight(sliderHeight);
    m_pColorSlider->move(vw - 55, (vh - sliderHeight) / 2);
    m_pModelManager->setFixedHeight(sliderHeight);
    // The Model List is a top-level tool window although the page is its parent, so it is moved in
    // screen coordinates, hence mapToGlobal.
    m_pModelManager->move(m_pModelListBtn->mapToGlobal(QPoint(0, 0)) + QPoint(180, 40));
    QWidget::resizeEvent(event);
}

void TevkLayout::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
}

void TevkLayout::setBusyButtonsEnabled(bool on)
{
    m_pToolOpen->setEnabled(on);
    m_pWorldView->setEnabled(on);
    // The Model List is a window of its own, not inside the view: it refuses with it, since its
    // rows change the plate (and free supports with the undo steps they push) that a worker reads.
    m_pModelManager->setPlateChangesEnabled(on);
    for (QPushButton* b : {m_pToolOnePrint, m_pToolMove, m_pToolRot, m_pToolSize, m_pToolSlice, m_pToolSupport,
                           m_pMenuSave, m_pMenuSaveAs, m_pExportSTL, m_pMenuNew})
        b->setEnabled(on);
}

// Covers just the buttons that act on models. Open, the view and the Model List are left out, so
// that a page with an empty plate can still be given its first model.
void TevkLayout::setModelToolsEnabled(bool on)
{
    for (QPushButton* b : {m_pToolOnePrint, m_pToolMove, m_pToolRot, m_pToolSize, m_pToolSlice, m_pToolSupport,
                           m_pMenuSave, m_pMenuSaveAs, m_pExportSTL, m_pMenuNew})
        b->setEnabled(on);
}

// Takes at most one hold however often it is called: a second call finds m_manualHold set and does
// nothing. Calls are therefore not counted, and a single updateUIAfterLoading ends them all.
void TevkLayout::updateUIBeforeLoading()
{
    if (!m_manualHold)
        m_manualHold = holdPlate(TevkPlateGate::NoTask);
}

void TevkLayout::updateUIAfterLoading()
{
    const HoldId hold = m_manualHold;
    // Cleared before the release, so that whatever the release sets off finds no manual hold and
    // can take a new one.
    m_manualHold = 0;
    releasePlate(hold);
}

// Undo and Redo are locked by a call of their own, because setBusyButtonsEnabled does not cover
// them.
void TevkLayout::lockPage()
{
    m_pToolOpen->setEnabled(false);
    disableUndoRedoBtn();
    setBusyButtonsEnabled(false);
}

// Not the plain reverse of lockPage: the model tools come back only if the plate holds a model
// now. The task may have filled or emptied the plate, and the notices of that were ignored while
// it held the page.
void TevkLayout::unlockPage()
{
    m_pToolOpen->setEnabled(true);
    enableUndoRedoBtn();
    m_pWorldView->setEnabled(true);
    m_pModelManager->setPlateChangesEnabled(true);
    setModelToolsEnabled(getModelInstanceManager()->hasInstance());
}

void TevkLayout::updateUIForDefaultMode()
{
    // A braced list in a range-for needs one element type, so the different panel pointers are
    // cast to their common base.
    for (QWidget* w : {static_cast<QWidget*>(m_pPositionWin), static_cast<QWidget*>(m_pRotationWin),
                       static_cast<QWidget*>(m_pSizeSetWin), static_cast<QWidget*>(m_pOneClickPrintWidget),
                       static_cast<QWidget*>(m_pSliceModelWidget), static_cast<QWidget*>(m_pUpThicknessWidget),
                       static_cast<QWidget*>(m_pDownThicknessWidget), static_cast<QWidget*>(m_pColorSlider)})
        w->hide();
    m_pSupportUIContainer->hide();
}

// The button's y is used unconverted in the panel's parent. The two line up only if both parents
// start at the same height, as the left frame and the view do at y = 40. A button at y = 120 with
// extraY 20 puts the panel at y = 140.
void TevkLayout::placePanelAtButton(QWidget* panel, QPushButton* button, int extraY)
{
    panel->move(0, button->y() + extraY);
    panel->show();
    panel->raise();
}

// Only DefaultMode hides the tool panels. The other cases leave an earlier panel where it is and
// raise their own above it, so a caller that wants the old one gone passes through DefaultMode
// first.
void TevkLayout::onChangeOperationMode(int mode)
{
    m_operationMode = mode;
    // Takes back the lock that SliceMode or SupportEditMode put on the button; those two cases set
    // it again below.
    m_pModelListBtn->setEnabled(true);
    // The checked state keeps the user's choice while SliceMode hides the list, so the next change
    // of mode brings the list back. SliceMode itself hides it again further down.
    if (m_pModelListBtn->isChecked()) {
        m_pModelManager->raise();
        m_pModelManager->show();
    }
    switch (mode) {
    case DefaultMode:
        updateUIForDefaultMode();
        break;
    case OnePrintMode:
        placePanelAtButton(m_pOneClickPrintWidget, m_pToolOnePrint, 20);
        break;
    case MoveMode:
        placePanelAtButton(m_pPositionWin, m_pToolMove);
        break;
    case RotateMode:
    case SelectFaceMode:
        placePanelAtButton(m_pRotationWin, m_pToolRot);
        break;
    case ScaleMode:
        placePanelAtButton(m_pSizeSetWin, m_pToolSize);
        break;
    case SupportAutoMode:
    case SupportEditMode: {
        placePanelAtButton(m_pSupportUIContainer, m_pToolSupport);
        // Editing supports locks the other tools, the Model List and Settings. No other case of
        // this switch turns them all on again, so editing has to be left through SupportAutoMode.
        const bool on = mode == SupportAutoMode;
        for (QPushButton* b : {m_pToolOpen, m_pToolMove, m_pToolRot, m_pToolSize, m_pToolSupport, m_pToolSlice,
                               m_pToolOnePrint, m_pMenuSave, m_pMenuSaveAs, m_pMenuNew, m_pExportSTL, m_pMenuUndo,
                               m_pMenuRedo, m_pMenuSettings, m_pModelListBtn})
            b->setEnabled(on);
        // The loop has just enabled Undo and Redo without a condition; this call has the last word
        // on them.
        if (on)
            enableUndoRedoBtn();
        break;
    }
    case SliceMode:
        // The Model List can change the plate, which has to stay as it will be sliced.
        m_pModelListBtn->setEnabled(false);
        m_pModelManager->hide();
        placePanelAtButton(m_pSliceModelWidget, m_pToolSlice);
        // InitLayout hides the slider; it is shown here, and updateUIForDefaultMode hides it
        // again.
        m_pColorSlider->show();
        m_pColorSlider->raise();
        break;
    default:
        break;
    }
    // Sent last, so that receivers find the mode stored and the panels in place. The rotation
    // panel both asks for modes and hears this signal, so its slot must not ask for a mode
    // unconditionally, or the two would call each other without end.
    emit operationModeChanged(mode);
}

// Asks the workers to stop without checking which of them is running. Nothing is unlocked here for
// them: the page stays held until the task's own end arrives, such as writeSceneCanceled or
// writeSTLFileCanceled.
void TevkLayout::cancelAllStuff()
{
    // A print's load that still waits has no worker request yet: its wait ends as its load would.
    if (m_delayedLoad && m_delayedLoad->isActive()) {
        // Stopped before its end is reported, so that the timer cannot fire afterwards and start
        // the load that was just cancelled.
        m_delayedLoad->stop();
        onLoadingCanceled();
    }
    m_pSceneExporter->cancel();
    m_pModelLoader->cancel();
    m_pModelRepair->cancel();
    m_pCreateSupports->setTaskCanceled();
    m_pSliceWoker->cancel();
    m_pModelLayout->cancelAutoArrange();
    // An exporter is made anew for each export, so there may be none to cancel.
    if (m_pSTLExport)
        m_pSTLExport->cancel();
}

// Two conditions come before the upload window: a slice that is not dirty, then a customer id
// other than -1. The slice is checked first, so nobody is asked to log in without a job to upload.
void TevkLayout::onUploadButtonClicked()
{
    if (m_pSliceModelWidget->isSliceDirty()) {
        TevkMessageBox::warning(window(), QPoint(), tr("Warning"), m_pSliceModelWidget->noJobText(), tr("OK"));
        return;
    }
    if (TevkStore::User::getInstance().customer_id() == -1) {
        TevkLoginWin login(window());
        TevkDialogPlacement::placeOnShow(&login, this);
        login.exec();
        // exec() returns only once the box is closed. A rejected dialog has the result 0, which
        // ends the upload here; an accepted one has 1 and goes straight on to the upload window.
        if (login.result() <= 0)
            return;
    }
    m_pUpLoadWin->show();
}

// What is on the screen decides before the button does: a visible list is hidden whatever checked
// says, and a hidden one is shown only if the click checked the button.
void TevkLayout::onModelManagerButtonClicked(bool checked)
{
    if (m_pModelManager->isVisible()) {
        m_pModelManager->hide();
    } else if (checked) {
        m_pModelManager->raise();
        m_pModelManager->show();
    }
}

// Hiding leaves the button's checked state alone, so a later call with false restores the list
// only for a user who had it open.
void TevkLayout::modelManagerListNeedSynch(bool hide)
{
    if (hide) {
        m_pModelManager->hide();
    } else if (m_pModelListBtn->isChecked()) {
        m_pModelManager->raise();
        m_pModelManager->show();
    }
}

// Carries out a command of the Model List by its code. Codes 2, 3, 7 and 8 do not use the list
// passed in, and an unknown code changes nothing.
void TevkLayout::procOpereteModelInstances(QVector<TevkModelInstance*> list, int code)
{
    // Nothing may reach the plate while a task holds it (the Model List takes no input then).
    if (isBusy())
        return;
    TevkModelInstanceManager* manager = getModelInstanceManager();
    switch (code) {
    case 0:
        manager->showInstances(list);
        break;
    case 1:
        manager->hideInstances(list);
        break;
    case 2:
        manager->duplicate(false, 2.0);
        break;
    case 3: {
        // Sent through the hot key handler, so that deleting from the list and pressing Delete
        // take one path. The call is direct, so the event may live on the stack.
        QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        onHotKeyPressed(&del);
        break;
    }
    case 4:
        manager->mirrorInstances(list, 1);
        break;
    case 5:
        manager->mirrorInstances(list, 2);
        break;
    case 6:
        manager->mirrorInstances(list, 4);
        break;
    case 7:
        manager->floor();
        break;
    case 8:
        manager->updateMove(MoveCommand{0.0f, 0.0f, 0.0f});
        break;
    default:
        break;
    }
}

void TevkLayout::procSelectOrNotSelectInstance(QVector<TevkModelInstance*> list, int code)
{
    if (isBusy())
        return;
    // Selection has the one code 9, which procOpereteModelInstances does not handle; other codes
    // are dropped here.
    if (code == 9)
        getModelInstanceManager()->selectInstances(list);
}

void TevkLayout::onHaveModel()
{
    // A task's end places its models while it still holds the page: the page is unlocked with the
    // plate's state once the hold goes.
    if (!m_holds.isEmpty())
        return;
    for (QPushButton* b : {m_pToolMove, m_pToolRot, m_pToolSize, m_pToolSlice, m_pToolSupport, m_pToolOnePrint,
                           m_pMenuNew, m_pMenuSave, m_pMenuSaveAs, m_pExportSTL})
        b->setEnabled(true);
}

void TevkLayout::onNotHaveModel()
{
    // A task may empty the plate while it works, for instance to put a project in its place.
    // Without this return, Open would be enabled in the middle of that task.
    if (!m_holds.isEmpty())
        return;
    // Open stays usable on an empty plate, as it is the way to get a model onto it.
    m_pToolOpen->setEnabled(true);
    for (QPushButton* b : {m_pToolMove, m_pToolRot, m_pToolSize, m_pToolSlice, m_pToolSupport, m_pToolOnePrint,
                           m_pMenuSave, m_pMenuSaveAs, m_pExportSTL})
        b->setEnabled(false);
}
