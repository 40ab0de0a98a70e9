/*
 * Shows the plate's instances as list rows and turns clicks, box changes and menu choices into
 * signals with an operation number. The map from instance to list item serves both directions:
 * calls from outside find their row by instance, and user input is translated back from item to
 * instance. Changes made by the program are applied with the reporting connection cut, so they do
 * not come back as requests. While plateChangesAllowed is off, the handlers of user requests
 * return early. The menu takes two steps: the row reports a right press, then the list's own press
 * signal opens it.
 */
#include "TevkModelManager.h"

#include "TevkModelItemWidget.h"
#include "TevkWindowDrag.h"

#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>

namespace {
// How much of a row shows while the list refuses: its names still read, plainly greyed.
constexpr qreal kRefusedOpacity = 0.4;
} // namespace

TevkModelManager::TevkModelManager(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TevkModelManagerList"));
    setMinimumSize(250, 400);
    setMaximumSize(400, 800);
    setStyleSheet(QStringLiteral("background-color: rgb(0, 163, 224);\ncolor:rgb(255,255,255);"));

    auto* grid = new QGridLayout(this);
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    auto* title = new QHBoxLayout;
    title->setSpacing(0);
    title->setContentsMargins(0, -1, 16, -1);
    titleLabel = new QLabel(tr(" Model List"), this);
    titleLabel->setObjectName(QStringLiteral("m_pLabelTitle"));
    titleLabel->setMinimumSize(0, 26);
    QFont font = titleLabel->font();
    font.setPointSize(14);
    font.setWeight(75);
    titleLabel->setFont(font);
    titleLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    closeButton = new QPushButton(this);
    closeButton->setObjectName(QStringLiteral("pushButton"));
    closeButton->setMaximumSize(16, 16);
    closeButton->setFlat(true);
    closeButton->setStyleSheet(
        QStringLiteral("QPushButton{\n    border-image:url(:/image/msb_close.png) ;\n}\n\n"
                       "QPushButton:hover {\n    border-image:url(:/image/msb_close_hover.png);\n}\n\n"
                       "QPushButton:pressed {\n    border-image:url(:/image/msb_close.png) ;\n}"));
    title->addWidget(titleLabel);
    title->addWidget(closeButton);
    list = new QListWidget(this);
    list->setObjectName(QStringLiteral("listWidget"));
    list->setStyleSheet(
        QStringLiteral("border-top:0px solid rgb(189,189,189);\nborder-left:2px solid rgb(189,189,189);\n"
                       "border-bottom:2px solid rgb(189,189,189);\nborder-right:2px solid rgb(189,189,189);\n"
                       "background-color: rgb(255, 255, 255);\ncolor: rgb(0, 0, 0);\n"));
    grid->addLayout(title, 0, 0, 1, 2);
    grid->addWidget(list, 1, 0, 1, 2);

    // The list emits itemPressed after it has updated the selection, so the menu works on the
    // selection as that press left it.
    connect(list, &QListWidget::itemPressed, this, &TevkModelManager::procItemClicked);
    connect(list, &QListWidget::itemSelectionChanged, this, &TevkModelManager::procSelectionChanged);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
    // Slots run in the order they were connected, so close() has already been called when
    // closeButtonPushdown goes out.
    connect(closeButton, &QPushButton::clicked, this, &TevkModelManager::closeButtonPushdown);
    list->verticalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical{width:8px;background:rgb(189,189,189);padding-top:5px;margin:0px,0px,0px,0px;"
        "padding-bottom:5px;border-radius:4px;}QScrollBar::handle:vertical{width:8px;border-radius:4px;"
        "min-height:20px;background-color:rgb(0, 163, 224);}"));
    resize(250, 400);
    list->setMouseTracking(true);
    setMouseTracking(true);
    setWindowModality(Qt::NonModal);
    setWindowFlags(windowFlags() | Qt::Tool | Qt::FramelessWindowHint);
    // A frameless window has no title bar to drag, so the title strip takes that part. The strip
    // is 400 wide, the panel's maximum width, and so spans the panel at any size. It is 30 high: y
    // = 29 is inside, y = 30 is not.
    TevkWindowDrag::install(this, [this](const QPoint& at) { return dragArea.contains(at); });
}

TevkModelManager::~TevkModelManager() = default;

// The instance must have no row yet, since the map keeps one item per instance.
void TevkModelManager::addModelItem(QString name, TevkModelInstance* instance)
{
    auto* item = new QListWidgetItem;
    item->setSizeHint(QSize(120, 30));
    list->insertItem(list->count(), item);
    auto* row = new TevkModelItemWidget;
    row->setItemContent(name, item);
    // Done before StateChanged is connected below, so the first tick of a new row is not sent out
    // as a request to show it.
    row->setItemChecked(true);
    row->setItemNotSelected();
    // The item must already be in the list, because the widget is placed by the item's index. The
    // list owns the row widget from here on.
    list->setItemWidget(item, row);
    connect(row, &TevkModelItemWidget::rightButtonPress, this, &TevkModelManager::procCheckBoxRightButtonPress);
    connect(row, &TevkModelItemWidget::StateChanged, this, &TevkModelManager::procStateChanged);
    rows.insert(instance, item);
}

// Finds the row by instance alone and ignores the name; an instance without a row changes nothing.
// take() drops the map entry first, so no lookup can return the item once it is being removed.
void TevkModelManager::deleteModelItem(QString, TevkModelInstance* instance)
{
    QListWidgetItem* item = rows.take(instance);
    if (!item)
        return;
    // The manager is removing instances: a selection step from here would be pushed in the middle
    // of that removal, so the list's own report is held back.
    disconnect(list, &QListWidget::itemSelectionChanged, this, &TevkModelManager::procSelectionChanged);
    item->setSelected(false);
    list->removeItemWidget(item);
    // takeItem hands the item to the caller without freeing it, so it is deleted here.
    delete list->takeItem(list->row(item));
    connect(list, &QListWidget::itemSelectionChanged, this, &TevkModelManager::procSelectionChanged);
}

// Sets one row's selection without reporting it, so the caller does not get its own change back as
// a request. procSelectionChanged also colours the rows; with it disconnected, the colour has to
// be set here.
void TevkModelManager::setSelectStateModelItem(TevkModelInstance* instance, bool selected)
{
    QListWidgetItem* item = rows.value(instance);
    if (!item)
        return;
    disconnect(list, &QListWidget::itemSelectionChanged, this, &TevkModelManager::procSelectionChanged);
    item->setSelected(selected);
    if (auto* row = qobject_cast<TevkModelItemWidget*>(list->itemWidget(item)))
        selected ? row->setItemSelected() : row->setItemNotSelected();
    connect(list, &QListWidget::itemSelectionChanged, this, &TevkModelManager::procSelectionChanged);
}

// Goes through ChangeState, so no row reports and no show or hide request follows. Instances
// without a row are skipped.
void TevkModelManager::changeItemsWidgetState(QVector<TevkModelInstance*> instances, int state)
{
    for (TevkModelInstance* instance : instances) {
        if (TevkModelItemWidget* row = rowOf(instance))
            row->ChangeState(state);
    }
}

void TevkModelManager::setPlateChangesEnabled(bool enabled)
{
    plateChangesAllowed = enabled;
    // A right press noted before the switch must not open its menu afterwards.
    rightPressPending = false;
    list->setEnabled(enabled);
    // The rows paint their own colours over the list's, so its disabled palette never reaches
    // them and only the selected row looked refused. The whole list fades instead: every row
    // alike, rows added meanwhile too.
    if (enabled) {
        // Passing null deletes the installed effect. The check in the other branch keeps a
        // repeated call with false from building a second one.
        list->viewport()->setGraphicsEffect(nullptr);
    } else if (!list->viewport()->graphicsEffect()) {
        auto* fade = new QGraphicsOpacityEffect(list->viewport());
        fade->setOpacity(kRefusedOpacity);
        list->viewport()->setGraphicsEffect(fade);
    }
}

TevkModelItemWidget* TevkModelManager::rowOf(TevkModelInstance* instance) const
{
    QListWidgetItem* item = rows.value(instance);
    return item ? qobject_cast<TevkModelItemWidget*>(list->itemWidget(item)) : nullptr;
}

// Searches the map by value, so the cost grows with the number of rows. An item that is not in the
// map gives null.
TevkModelInstance* TevkModelManager::instanceOf(QListWidgetItem* item) const
{
    return rows.key(item, nullptr);
}

void TevkModelManager::getSelectItems()
{
    selectedInstances.clear();
    for (QListWidgetItem* item : list->selectedItems())
        selectedInstances.append(instanceOf(item));
}

// Notes the press and leaves the menu to procItemClicked, because the list has not handled the
// press yet and the selection can still change.
void TevkModelManager::procCheckBoxRightButtonPress()
{
    if (!plateChangesAllowed)
        return;
    getSelectItems();
    rightPressPending = true;
}

// Runs on each item press but goes on only after a noted right press. Clearing the flag keeps the
// next left press from opening a menu.
void TevkModelManager::procItemClicked(QListWidgetItem* item)
{
    if (!rightPressPending || !plateChangesAllowed)
        return;
    rightPressPending = false;
    auto* row = qobject_cast<TevkModelItemWidget*>(list->itemWidget(item));
    if (!row)
        return;
    QMenu menu;
    // For a row at (0, 60) that is 30 high, the menu's corner is panel point (50, 116): 60 + 30 +
    // 26 down, turned into screen coordinates.
    const QPoint p = mapToGlobal(row->pos());
    menu.setGeometry(
        QRect(QPoint(p.x() + 50, p.y() + row->height() + 26), QPoint(p.x() + 99, p.y() + row->height() + 45)));
    modelOperateMenu(&menu, row->getIsChecked());
}

void TevkModelManager::modelOperateMenu(QMenu* menu, bool enabled)
{
    auto* copy = new QAction(tr("Duplicate"), menu);
    auto* remove = new QAction(tr("Delete"), menu);
    auto* mirrorX = new QAction(tr("Mirror X"), menu);
    auto* mirrorY = new QAction(tr("Mirror Y"), menu);
    auto* mirrorZ = new QAction(tr("Mirror Z"), menu);
    auto* toPlatform = new QAction(tr("To Platform"), menu);
    auto* centered = new QAction(tr("Centered"), menu);
    menu->addAction(toPlatform);
    menu->addAction(centered);
    menu->addAction(copy);
    menu->addAction(mirrorX);
    menu->addAction(remove);
    for (QAction* action : {copy, remove, mirrorX, mirrorY, mirrorZ, toPlatform, centered})
        action->setEnabled(enabled);
    connect(copy, &QAction::triggered, this, &TevkModelManager::procInstancesCopy);
    connect(remove, &QAction::triggered, this, &TevkModelManager::procInstancesDelete);
    connect(mirrorX, &QAction::triggered, this, &TevkModelManager::procInstancesMirror_x);
    connect(mirrorY, &QAction::triggered, this, &TevkModelManager::procInstancesMirror_y);
    connect(mirrorZ, &QAction::triggered, this, &TevkModelManager::procInstancesMirror_z);
    connect(toPlatform, &QAction::triggered, this, &TevkModelManager::procInstancesToPlatform);
    connect(centered, &QAction::triggered, this, &TevkModelManager::procInstancesCentered);
    // The menu opens at the corner the caller has set in its geometry. exec() returns when the
    // menu closes and the chosen slot runs before that, so a menu on the caller's stack lives long
    // enough.
    menu->exec(menu->geometry().topLeft());
}

// Turns a box change into operation 1 (state 0) or 0 (any other state). A box in a selected row
// speaks for the whole selection: with three rows selected, unticking one clears the other two and
// sends one signal with three instances and operation 1. A box in an unselected row sends its own
// instance alone and leaves the selection as it is.
void TevkModelManager::procStateChanged(QListWidgetItem* item, int state)
{
    if (!plateChangesAllowed)
        return;
    const int operation = state == 0 ? 1 : 0;
    if (item && item->isSelected()) {
        selectedInstances.clear();
        for (QListWidgetItem* selected : list->selectedItems()) {
            // ChangeState keeps the other rows silent; setItemChecked would make each of them come
            // back into this method.
            if (auto* row = qobject_cast<TevkModelItemWidget*>(list->itemWidget(selected)))
                row->ChangeState(state);
            selectedInstances.append(instanceOf(selected));
        }
        emit opereteModelInstances(selectedInstances, operation);
        return;
    }
    emit opereteModelInstances(QVector<TevkModelInstance*>{instanceOf(item)}, operation);
}

// Reports the complete selection, not the difference, and an empty list when nothing is selected.
// The signal does not say which rows changed, so all are painted plain first: going from A, B to
// B, C clears A and B, colours B and C, and sends B and C.
void TevkModelManager::procSelectionChanged()
{
    if (!plateChangesAllowed)
        return;
    for (int i = 0; i < list->count(); ++i) {
        if (auto* row = qobject_cast<TevkModelItemWidget*>(list->itemWidget(list->item(i))))
            row->setItemNotSelected();
    }
    QVector<TevkModelInstance*> instances;
    for (QListWidgetItem* item : list->selectedItems()) {
        if (auto* row = qobject_cast<TevkModelItemWidget*>(list->itemWidget(item)))
            row->setItemSelected();
        instances.append(instanceOf(item));
    }
    emit selectOrNotSelectModelItem(instances, 9);
}

// Reads the selection at the moment of the choice. The flag is tested again because the open menu
// runs its own event loop, in which plate changes may be switched off after the menu was opened.
void TevkModelManager::emitForSelection(int operation)
{
    if (!plateChangesAllowed)
        return;
    getSelectItems();
    emit opereteModelInstances(selectedInstances, operation);
}

void TevkModelManager::procInstancesCopy()
{
    emitForSelection(2);
}

void TevkModelManager::procInstancesDelete()
{
    emitForSelection(3);
}

void TevkModelManager::procInstancesMirror_x()
{
    emitForSelection(4);
}

void TevkModelManager::procInstancesMirror_y()
{
    emitForSelection(5);
}

void TevkModelManager::procInstancesMirror_z()
{
    emitForSelection(6);
}

void TevkModelManager::procInstancesToPlatform()
{
    emitForSelection(7);
}

void TevkModelManager::procInstancesCentered()
{
    emitForSelection(8);
}

void TevkModelManager::procSysCloseButtonPushdown()
{
    close();
}

// Brings back a panel that procSysMinButtonPushdown hid. One that was already closed at that
// moment stays closed, because the flag was never set for it.
void TevkModelManager::procSysMaxButtonPushdown()
{
    if (hiddenWithMainWindow) {
        hiddenWithMainWindow = false;
        show();
    }
}

// The visibility test keeps the flag for a panel that was really showing; a second call while
// hidden changes nothing.
void TevkModelManager::procSysMinButtonPushdown()
{
    if (isVisible()) {
        hiddenWithMainWindow = true;
        hide();
    }
}

void TevkModelManager::procSysNormal()
{
    procSysMaxButtonPushdown();
}
