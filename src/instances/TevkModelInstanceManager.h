#pragma once

#include "TevkSceneHandles.h"

#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QVector>

#include <vector>

class TevkGroup;
class TevkModelInstance;
class TevkSupportInstance;


// Keeps the model instances that stand on the build plate and the selection among them.
// So far it holds the instance list, the selection and the scene-dirty listeners; the undo
// commands, panels, colours and the support delegate are wired to these lists as they arrive.
class TevkModelInstanceManager : public QObject
{
    Q_OBJECT
public:
    // Told after every change of the instances on the plate.
    class SceneDirtyListener
    {
    public:
        virtual ~SceneDirtyListener() = default;
        virtual void sceneDirtied() = 0;
    };

    // Called whenever the 3D view should repaint; the support manager uses the same interface.
    class RequestDrawCallBack
    {
    public:
        virtual ~RequestDrawCallBack() = default;
        virtual void requestDraw() = 0;
    };

    // Called with the name that the 3D view shall show.
    class NameChangedListener
    {
    public:
        virtual ~NameChangedListener() = default;
        virtual void nameChanged(const QString& name) = 0;
    };

    // One instance on the plate (or parked off it inside an undo step). Lists compare entries by
    // identity, never by content.
    struct InstanceEntry
    {
        QSharedPointer<TevkModelInstance> instance;
        QString name;             // the model's file path
        spTevkGroup supportGroup; // the supports while the entry is off the plate; null on it
        spSupportInstanceList supportList;
        bool selected = false; // true while the entry is in the selection
    };
    using EntryList = QVector<QSharedPointer<InstanceEntry>>;

    TevkModelInstanceManager();
    ~TevkModelInstanceManager() override;

    // Appends the listener unless it is registered already; removes its first occurrence.
    void registerSceneDirtyListener(SceneDirtyListener* listener);
    void unRegisterSceneDirtyListener(SceneDirtyListener* listener);

    // The group every instance node hangs under while its entry is on the plate; may be null.
    void setInstanceContainerNode(QSharedPointer<TevkGroup> node);
    QSharedPointer<TevkGroup> getInstanceContainerNode() const { return instanceContainerNode; }

    const EntryList& getAllInstanceEntryList() const { return instanceEntryList; }
    QVector<TevkModelInstance*> getAllInstances() const;
    // The selected instances in the order of the instance list, not in selection order.
    QVector<TevkModelInstance*> getSelectedInstance() const;
    bool hasSelectedInstance() const { return !getSelectedInstance().isEmpty(); }
    bool hasInstance() const { return !instanceEntryList.isEmpty(); }

    // The list changes the undo commands carry out; they push nothing themselves.
    void internalAddInstanceList(const EntryList& entries);
    void internalRemoveInstanceList(const EntryList& entries);
    void internalSelectInstanceList(const EntryList& entries);
    void internalDeselectInstanceList(const EntryList& entries);

private:
    void notifySceneDirty();

    EntryList instanceEntryList;
    EntryList selectedEntryList; // in selection order
    std::vector<SceneDirtyListener*> sceneDirtyListeners;
    QSharedPointer<TevkGroup> instanceContainerNode;
};
