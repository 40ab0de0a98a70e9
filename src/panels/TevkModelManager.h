#pragma once

#include "IModelListView.h"

#include <QMap>
#include <QPoint>
#include <QRect>
#include <QVector>
#include <QWidget>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPushButton;
class TevkModelInstance;
class TevkModelItemWidget;

// The "Model List" panel: one row per instance on the plate, with a visibility box. It changes
// nothing itself; it reports what the user asked for and the instance manager keeps its rows.
class TevkModelManager : public QWidget, public IModelListView
{
    Q_OBJECT
public:
    explicit TevkModelManager(QWidget* parent = nullptr);
    ~TevkModelManager() override;

    // Kept up to date by the instance manager.
    void addModelItem(QString name, TevkModelInstance* instance) override;
    void deleteModelItem(QString name, TevkModelInstance* instance) override;
    void setSelectStateModelItem(TevkModelInstance* instance, bool selected) override;
    void changeItemsWidgetState(QVector<TevkModelInstance*> instances, int state) override;

    QListWidget* listWidget() const { return list; }
    TevkModelItemWidget* rowOf(TevkModelInstance* instance) const;
    // Fills the menu of a row whose instance is shown (enabled) or hidden.
    void modelOperateMenu(QMenu* menu, bool enabled);

    // Off while a worker reads the plate: the rows take no input then (no selection, no
    // visibility box, no menu) and the list asks for nothing, as the 3D view refuses its own.
    // The instance manager still keeps the rows up to date.
    void setPlateChangesEnabled(bool enabled);
    bool plateChangesEnabled() const { return plateChangesAllowed; }

signals:
    // 0 show, 1 hide, 2 duplicate, 3 delete, 4..6 mirror X, Y, Z, 7 to the plate, 8 centre.
    void opereteModelInstances(QVector<TevkModelInstance*> instances, int operation);
    // 9 select exactly these.
    void selectOrNotSelectModelItem(QVector<TevkModelInstance*> instances, int code);
    void closeButtonPushdown();

public slots:
    void procCheckBoxRightButtonPress();
    void procItemClicked(QListWidgetItem* item);
    void procStateChanged(QListWidgetItem* item, int state);
    void procSelectionChanged();
    void procInstancesCopy();
    void procInstancesDelete();
    void procInstancesMirror_x();
    void procInstancesMirror_y();
    void procInstancesMirror_z();
    void procInstancesToPlatform();
    void procInstancesCentered();
    void procSysCloseButtonPushdown();
    void procSysMaxButtonPushdown();
    void procSysMinButtonPushdown();
    void procSysNormal();

private:
    void getSelectItems();
    TevkModelInstance* instanceOf(QListWidgetItem* item) const;
    void emitForSelection(int operation);

    QLabel* titleLabel = nullptr;
    QPushButton* closeButton = nullptr;
    QListWidget* list = nullptr;
    QVector<TevkModelInstance*> selectedInstances;
    QMap<TevkModelInstance*, QListWidgetItem*> rows;
    bool rightPressPending = false;
    QRect dragArea{0, 0, 400, 30}; // the title strip
    bool hiddenWithMainWindow = false;
    bool plateChangesAllowed = true;
};
