// The workspace's command surfaces: menu bar, tool bar, navigation cross and right-click menu.
#include "TevkLayout.h"

#include "TevkAdvancedSettingDlg.h"
#include "TevkButtonGroup.h"
#include "TevkDialogPlacement.h"
#include "TevkModelInstance.h"
#include "TevkModelInstanceManager.h"
#include "TevkModelManager.h"
#include "TevkProgressBar.h"
#include "TevkSliceModelWidget.h"
#include "TevkUndoStack.h"
#include "TevkWorldView.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

using namespace TevkOperationMode;

namespace {

// Builds a button owned by its parent, so nothing here deletes one by hand. The object name is
// what Qt style sheets and findChild match on, so renaming one can silently break a lookup. Size,
// position and signal wiring are left to the caller.
QPushButton* makeButton(QWidget* parent, const char* name, const QString& tip, bool enabled)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(tip);
    button->setEnabled(enabled);
    // Clicking a button leaves keyboard focus where it was, so key presses keep going to the
    // widget that had it.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

// Needs m_pUndoStack and m_pWorldView to exist already: the first is a signal source below, the
// second the parent of the view buttons.
void TevkLayout::InitMenu()
{
    m_pMenuBar = new QWidget(this);
    m_pMenuBar->setObjectName(QStringLiteral("newmenuWidget"));
    m_pMenuBar->setFixedHeight(40);
    auto* row = new QHBoxLayout(m_pMenuBar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addSpacing(55);
    m_pMenuNew = makeButton(m_pMenuBar, "MenuNew", tr("New Project"), true);
    m_pMenuSave = makeButton(m_pMenuBar, "MenuSave", tr("Save Project"), false);
    m_pMenuSaveAs = makeButton(m_pMenuBar, "MenuSaveAs", tr("Save Project as"), false);
    m_pExportSTL = makeButton(m_pMenuBar, "ExportSTL", tr("Export STL"), false);
    m_pMenuSettings = makeButton(m_pMenuBar, "MenuSettings", tr("Settings"), true);
    m_pModelListBtn = makeButton(m_pMenuBar, "ToolModelManageList", tr("Model List"), true);
    m_pModelListBtn->setCheckable(true);
    m_pMenuUndo = makeButton(m_pMenuBar, "MenuUndo", tr("Undo"), false);
    m_pMenuRedo = makeButton(m_pMenuBar, "MenuRedo", tr("Redo"), false);
    // The list copies the pointers, so every button must be created above this loop. Its order is
    // the order from left to right in the bar.
    for (QPushButton* b : {m_pMenuNew, m_pMenuSave, m_pMenuSaveAs, m_pExportSTL, m_pMenuSettings, m_pModelListBtn,
                           m_pMenuUndo, m_pMenuRedo}) {
        b->setFixedSize(30, 30);
        row->addWidget(b);
    }
    row->addStretch();
    // The lambda drops the checked flag that clicked carries and always passes false instead.
    connect(m_pMenuNew, &QPushButton::clicked, this, [this] { sceneCreate(false); });
    connect(m_pMenuSave, &QPushButton::clicked, this, &TevkLayout::sceneSave);
    connect(m_pMenuSaveAs, &QPushButton::clicked, this, &TevkLayout::sceneSaveAs);
    connect(m_pExportSTL, &QPushButton::clicked, this, &TevkLayout::exportSTL);
    connect(m_pMenuSettings, &QPushButton::clicked, this, &TevkLayout::showAdvancedSetting);
    connect(m_pModelListBtn, &QPushButton::clicked, this, &TevkLayout::onModelManagerButtonClicked);
    connect(m_pMenuUndo, &QPushButton::clicked, this, &TevkLayout::on_undobtn_clicked);
    connect(m_pMenuRedo, &QPushButton::clicked, this, &TevkLayout::on_redobtn_clicked);
    // Connecting does not replay the stack's present state. Undo and Redo start disabled and
    // follow the stack from its next change, or from a call to enableUndoRedoBtn.
    connect(m_pUndoStack, &TevkUndoStack::canUndoChanged, this, &TevkLayout::changeUndoStatus);
    connect(m_pUndoStack, &TevkUndoStack::canRedoChanged, this, &TevkLayout::changeRedoStatus);

    m_pViewerSelector = new QWidget(m_pWorldView);
    m_pViewerSelector->setObjectName(QStringLiteral("ViewerSelector"));
    m_pViewerSelector->setFixedSize(64, 64);
    struct Place
    {
        // Address of the member pointer, so the loop below can store the new button in the right
        // field.
        QPushButton** button;
        const char* name;
        // Top left corner inside the 64 by 64 selector. Buttons are 20 wide on a pitch of 22,
        // giving 0, 22 and 44; the last ends at 44 + 20 = 64, so a larger button or pitch needs a
        // larger selector.
        int x, y;
        void (TevkLayout::*slot)();
    };
    const Place places[] = {
        {&m_pTopViewBtn, "TopViewBtn", 22, 0, &TevkLayout::onClickedTopView},
        {&m_pLeftViewBtn, "LeftViewBtn", 0, 22, &TevkLayout::onClickedLeftView},
        {&m_pHomeViewBtn, "HomeViewBtn", 22, 22, &TevkLayout::onClickedHome},
        {&m_pRightViewBtn, "RightViewBtn", 44, 22, &TevkLayout::onClickedRightView},
        {&m_pFrontViewBtn, "FrontViewBtn", 22, 44, &TevkLayout::onClickedFrontView},
    };
    for (const Place& p : places) {
        *p.button = makeButton(m_pViewerSelector, p.name, QString(), true);
        (*p.button)->setFixedSize(20, 20);
        (*p.button)->move(p.x, p.y);
        // connect copies the slot pointer, so the local table may go out of scope afterwards.
        connect(*p.button, &QPushButton::clicked, this, p.slot);
    }

    // The pointer is tested and used under one lock, so code taking the same lock cannot change it
    // in between. The lock is held until the function returns.
    QMutexLocker lock(&probar_lock);
    if (probar_wid)
        probar_wid->setinfo(tr("Ready"), 100);
}

void TevkLayout::InitToolBar()
{
    m_pLeftFrame = new QFrame(this);
    m_pLeftFrame->setObjectName(QStringLiteral("leftFrame"));
    m_pLeftFrame->setFixedWidth(60);
    auto* column = new QVBoxLayout(m_pLeftFrame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->setAlignment(Qt::AlignTop);
    m_pToolOpen = makeButton(m_pLeftFrame, "ToolOpen", tr("Open"), true);
    m_pToolOnePrint = makeButton(m_pLeftFrame, "ToolOnePrint", tr("One Click Print"), false);
    m_pToolMove = makeButton(m_pLeftFrame, "ToolMove", tr("Position"), false);
    m_pToolRot = makeButton(m_pLeftFrame, "ToolRot", tr("Rotation"), false);
    m_pToolSize = makeButton(m_pLeftFrame, "ToolSize", tr("Size"), false);
    m_pToolSupport = makeButton(m_pLeftFrame, "ToolSupport", tr("Supports"), false);
    m_pToolSlice = makeButton(m_pLeftFrame, "ToolSlice", tr("Slice"), false);
    m_pToolUpload = makeButton(m_pLeftFrame, "ToolUpload", tr("Upload"), true);
    m_pToolGroup = new TevkButtonGroup(this);
    // The number paired with each button is its group id and also the operation mode that
    // onToolBtnToggled passes on. The order here is the order down the column.
    const std::pair<QPushButton*, int> tools[] = {{m_pToolOnePrint, OnePrintMode},   {m_pToolMove, MoveMode},
                                                  {m_pToolRot, RotateMode},          {m_pToolSize, ScaleMode},
                                                  {m_pToolSupport, SupportAutoMode}, {m_pToolSlice, SliceMode}};
    column->addWidget(m_pToolOpen);
    m_pToolOpen->setFixedSize(60, 46);
    for (const auto& tool : tools) {
        // The group reports toggles, and a button that is not checkable never toggles. Open and
        // Upload are plain commands, so they stay out of the group and use clicked.
        tool.first->setCheckable(true);
        tool.first->setFixedSize(60, 46);
        m_pToolGroup->addButton(tool.first, tool.second);
        column->addWidget(tool.first);
    }
    // Takes up the spare height, which pushes Upload to the bottom of the column.
    column->addStretch();
    m_pToolUpload->setFixedSize(60, 46);
    column->addWidget(m_pToolUpload);
    connect(m_pToolOpen, &QPushButton::clicked, this, &TevkLayout::onOpenButtonClicked);
    connect(m_pToolUpload, &QPushButton::clicked, this, &TevkLayout::onUploadButtonClicked);
    connect(m_pToolGroup, &TevkButtonGroup::buttonToggled, this, &TevkLayout::onToolBtnToggled);
}

// Switching a tool off leads to DefaultMode whatever its id: Move going on passes MoveMode, Move
// going off passes DefaultMode.
void TevkLayout::onToolBtnToggled(int id, bool checked)
{
    onChangeOperationMode(checked ? id : DefaultMode);
}

void TevkLayout::on_Rightbtn_clicked(QPoint screenPos)
{
    // Every entry acts on the selection, so with nothing selected no menu opens.
    if (getModelInstanceManager()->getSelectedInstance().isEmpty())
        return;
    QMenu menu;
    menu.setObjectName(QStringLiteral("workspaceContextMenu"));
    menu.setGeometry(screenPos.x(), screenPos.y(), 50, 20);
    const std::pair<QString, void (TevkModelManager::*)()> entries[] = {
        {tr("To Platform"), &TevkModelManager::procInstancesToPlatform},
        {tr("Centered"), &TevkModelManager::procInstancesCentered},
        {tr("Duplicate"), &TevkModelManager::procInstancesCopy},
        {tr("Mirror X"), &TevkModelManager::procInstancesMirror_x},
        {tr("Delete"), &TevkModelManager::procInstancesDelete},
    };
    for (const auto& entry : entries) {
        QAction* action = menu.addAction(entry.first);
        connect(action, &QAction::triggered, m_pModelManager, entry.second);
    }
    // Blocks until the menu closes. The menu lives on the stack, so its actions and their
    // connections go when this function returns.
    menu.exec(screenPos);
}

// The history changes during a task too (generation takes the old supports off first): the
// buttons stay locked until the task ends.
void TevkLayout::changeUndoStatus(bool on)
{
    // A change that arrives during a hold is not remembered. If undo becomes possible while
    // m_holds has one entry, the button stays off until enableUndoRedoBtn asks the stack again.
    m_pMenuUndo->setEnabled(on && m_holds.isEmpty());
}

void TevkLayout::changeRedoStatus(bool on)
{
    m_pMenuRedo->setEnabled(on && m_holds.isEmpty());
}

// Switches both off without recording why, so a later change signal from the stack can switch one
// on again if m_holds is empty by then.
void TevkLayout::disableUndoRedoBtn()
{
    m_pMenuUndo->setEnabled(false);
    m_pMenuRedo->setEnabled(false);
}

// Reads the stack afresh, which picks up changes masked during a hold. With two holds and one
// released, m_holds is still not empty and both buttons stay off.
void TevkLayout::enableUndoRedoBtn()
{
    m_pMenuRedo->setEnabled(m_holds.isEmpty() && m_pUndoStack->canRedo());
    m_pMenuUndo->setEnabled(m_holds.isEmpty() && m_pUndoStack->canUndo());
}

// An undone step frees or brings back models and supports that a task may be reading; a step
// asked for while one runs is refused, not kept for later, where it would undo the task's work.
// Slice mode shows the plate as it will be sliced: a step would change it under the result, and
// the keys and the buttons are refused alike there.
void TevkLayout::on_undobtn_clicked()
{
    // The slice mode check is skipped while busy, leaving the refusal to the gate below.
    if (!isBusy() && refusedInSliceMode(tr("undo"), m_pUndoStack->canUndo()))
        return;
    // The step sits in the lambda, so the stack is untouched unless the gate runs it.
    m_pGate->pass(tr("undo"), tr("Undo"), TevkPlateGate::Refuse, [this] { m_pUndoStack->undo(); });
}

void TevkLayout::on_redobtn_clicked()
{
    if (!isBusy() && refusedInSliceMode(tr("redo"), m_pUndoStack->canRedo()))
        return;
    m_pGate->pass(tr("redo"), tr("Redo"), TevkPlateGate::Refuse, [this] { m_pUndoStack->redo(); });
}

void TevkLayout::showAdvancedSetting()
{
    TevkAdvancedSettingDlg dialog;
    // Connected before exec, so values changed while the dialog is open reach the slice widget at
    // once.
    connect(&dialog, &TevkAdvancedSettingDlg::hollowValuesChanged, m_pSliceModelWidget,
            &TevkSliceModelWidget::onAdvancedSettingsChanged);
    TevkDialogPlacement::placeOnShow(&dialog, this);
    dialog.exec();
}

// Goes straight to the world view with no gate or hold check, so a running task does not block it
// here.
void TevkLayout::onClickedLeftView()
{
    m_pWorldView->LeftView();
}

void TevkLayout::onClickedRightView()
{
    m_pWorldView->RightView();
}

void TevkLayout::onClickedFrontView()
{
    m_pWorldView->FrontView();
}

// The table in InitMenu stores the view slots as void members without parameters, so a changed
// signature no longer fits there.
void TevkLayout::onClickedTopView()
{
    m_pWorldView->TopView();
}

void TevkLayout::onClickedHome()
{
    m_pWorldView->BottomView();
}
