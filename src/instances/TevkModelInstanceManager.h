#pragma once

#include "IMoveModifyObserver.h"
#include "IRotateModifyObserver.h"
#include "IScaleModifyObserver.h"
#include "ISupportModifyObserver.h"
#include "TevkBoundingBoxf.h"
#include "TevkSceneHandles.h"
#include "TevkUIDelegate.h"

#include <QMap>
#include <QObject>
#include <QQuaternion>
#include <QSharedPointer>
#include <QString>
#include <QVector3D>
#include <QVector>

#include <vector>

class TevkUndoCommand;
class TevkUndoStack;
class TevkGroup;
class TevkModelInstance;
class IModelListView;
class TevkSupportManager;

// Keeps the model instances that stand on the build plate and the selection among them. Every
// change a user makes to them is one step of the workspace's undo history; the manager tells the
// panels, the 3D view and the support manager after each.
class TevkModelInstanceManager : public QObject,
                                 public IMoveModifyObserver,
                                 public IRotateModifyObserver,
                                 public IScaleModifyObserver,
                                 public ISupportModifyObserver
{
    Q_OBJECT
    Q_INTERFACES(IMoveModifyObserver IRotateModifyObserver IScaleModifyObserver ISupportModifyObserver)
public:
    class NameChangedListener
    {
    public:
        virtual ~NameChangedListener() = default;
        virtual void nameChanged(const QString& name) = 0;
    };

    class OnBoundingBoxChangedListener
    {
    public:
        virtual ~OnBoundingBoxChangedListener() = default;
        virtual void onChanged(const TevkBoundingBoxf& box) = 0;
    };

    class OnSelectedListener
    {
    public:
        virtual ~OnSelectedListener() = default;
        virtual void onSelected(TevkModelInstanceManager* manager) = 0;
    };

    // Called whenever the 3D view should repaint; the support manager uses the same interface.
    class RequestDrawCallBack
    {
    public:
        virtual ~RequestDrawCallBack() = default;
        virtual void requestDraw() = 0;
    };

    // Told after every change of the instances on the plate or of their supports.
    class SceneDirtyListener
    {
    public:
        virtual ~SceneDirtyListener() = default;
        virtual void sceneDirtied() = 0;
    };

    // The manager's only way to the support manager.
    class SelectedModelSupportChangedDelegate
    {
    public:
        virtual ~SelectedModelSupportChangedDelegate() = default;
        virtual void onSelectedChanged(QVector<TevkModelInstance*> instances) = 0;
        virtual void onSelectedMoving(TevkModelInstance* instance, QVector3D delta) = 0;
        virtual void onSelectedBeginRotate(TevkModelInstance* instance, const QQuaternion& rotation) = 0;
        // A step of a turn the user drags in the view: the instance has just been turned by rotation
        // about its position and more steps may follow, so what only the final attitude needs may
        // wait for onSelectedEndRotating. A delegate that makes no difference turns as for a turn
        // of its own.
        virtual void onSelectedRotating(TevkModelInstance* instance, const QQuaternion& rotation)
        {
            onSelectedBeginRotate(instance, rotation);
        }
        // The dragged turn is over and has become an undo step; called for every selected instance.
        virtual void onSelectedEndRotating(TevkModelInstance*) {}
        virtual void onSelectedBeginScale(TevkModelInstance* instance) = 0;
        // False, and nothing changed, when the instance has a group already.
        virtual bool onAddSupportToTheInstance(TevkModelInstance* instance, spTevkGroup& group,
                                               spSupportInstanceList& list) = 0;
        virtual void onRemoveSupportFromInstance(TevkModelInstance* instance) = 0;
        virtual void onRemoveSupportsFromInstance(QVector<TevkModelInstance*> instances) = 0;
        virtual void onRemoveSupportsDetached() = 0;
        // Both out-parameters stay null when the instance has no supports.
        virtual void onGetInstanceSupportInfo(TevkModelInstance* instance, spTevkGroup& group,
                                              spSupportInstanceList& list) = 0;
        virtual TevkBoundingBoxf onGetSelectedBoundingBox() = 0;
        virtual TevkBoundingBoxf onGetAllBoundingBox() = 0;
    };

    // One instance on the plate (or parked off it inside an undo step). Lists compare entries by
    // identity, never by content.
    struct InstanceEntry
    {
        QSharedPointer<TevkModelInstance> instance;
        QString name;             // the model's file path
        spTevkGroup supportGroup; // the supports while the entry is off the plate or hidden
        spSupportInstanceList supportList;
        bool selected = false; // true while the entry is in the selection
    };
    using EntryList = QVector<QSharedPointer<InstanceEntry>>;

    TevkModelInstanceManager();
    ~TevkModelInstanceManager() override;

    // Wiring. Setters replace; the manager owns none of these.
    void setInstanceContainerNode(QSharedPointer<TevkGroup> node);
    QSharedPointer<TevkGroup> getInstanceContainerNode() const { return instanceContainerNode; }
    void setSelectedModelChangedDelegate(SelectedModelSupportChangedDelegate* delegate);
    void setRequestDrawCallBack(RequestDrawCallBack* callBack) { requestDrawCallBack = callBack; }
    void setOnSelectedListener(OnSelectedListener* listener) { onSelectedListener = listener; }
    void setViewerNameListener(NameChangedListener* listener) { viewerNameListener = listener; }
    void setUndoRedoStack(TevkUndoStack* stack) { undoRedoStack = stack; }
    void setSupportManager(TevkSupportManager* manager) { supportManager = manager; }
    void setModelManagerWid(IModelListView* panel) { modelManagerWid = panel; }

    // A pointer is listed once; listeners hear in registration order.
    void registerUIDelegate(TevkUIDelegate* delegate);
    void unregisterUIDelegate(TevkUIDelegate* delegate);
    void registerAllBoundingBoxChangedListener(OnBoundingBoxChangedListener* listener);
    bool unregisterAllBoundingBoxChangedListener(OnBoundingBoxChangedListener* listener);
    void registerSelectedBoundingBoxChangedListener(OnBoundingBoxChangedListener* listener);
    bool unregisterSelectedBoundingBoxChangedListener(OnBoundingBoxChangedListener* listener);
    void registerSceneDirtyListener(SceneDirtyListener* listener);
    void unRegisterSceneDirtyListener(SceneDirtyListener* listener);
    void registerSliceNameListener(NameChangedListener* listener);
    void unRegisterSliceNameListener(NameChangedListener* listener);

    // Queries.
    const EntryList& getAllInstanceEntryList() const { return instanceEntryList; }
    const EntryList& getSelectedEntryList() const { return selectedEntryList; }
    QVector<QSharedPointer<TevkModelInstance>> getAllInstance() const;
    QVector<TevkModelInstance*> getAllInstances() const;
    // The selected instances in the order of the instance list, not in selection order.
    QVector<TevkModelInstance*> getSelectedInstance() const;
    bool hasSelectedInstance() const { return !getSelectedInstance().isEmpty(); }
    bool hasInstance() const { return !instanceEntryList.isEmpty(); }
    bool hasInstance(QSharedPointer<TevkModelInstance> instance) const;
    // Whether the scene still lists this model (shown or hidden); a pointer kept across events
    // is checked with this before use.
    bool holdsInstance(const TevkModelInstance* instance) const;
    QString getInstanceNameByInstance(TevkModelInstance* instance) const;
    QString getSceneName() const { return sceneName; }
    // Computed afresh; only instances shown in the scene count, supports never.
    TevkBoundingBoxf getSelectedInstancesBoundingBox() const;
    TevkBoundingBoxf getAllInstancesBoundingBox() const;
    // The cached boxes and scale value, as last told to the listeners and panels.
    TevkBoundingBoxf getSelectedBoundingBoxWithSupports() const { return selectedBoxWithSupports; }
    TevkBoundingBoxf getSelectedBoundingBox() const { return selectedBox; }
    TevkBoundingBoxf getSceneBoundingBox() const { return sceneBox; }
    float getScaleValue() const { return scaleValue; }

    // Adding: each call is one undo step that adds the entries and selects exactly them. The
    // located forms first place every new instance on a free spot of the plate and answer false
    // when some instance found none inside the build area.
    bool addInstanceEntryList(const EntryList& entries);
    bool addInstanceEntry(QSharedPointer<InstanceEntry> entry);
    bool addInstanceEntry(QSharedPointer<TevkModelInstance> instance);
    void addInstanceEntryListWithoutLocation(const EntryList& entries);

    // Removing: one undo step each; an empty set of entries pushes nothing.
    void removeInstanceEntry(QSharedPointer<InstanceEntry> entry);
    void removeInstanceEntry(QSharedPointer<TevkModelInstance> instance);
    void removeInstanceEntryList(const EntryList& entries);
    void removeInstanceEntryList(const QVector<QSharedPointer<TevkModelInstance>>& instances);
    void removeSelectedInstanceEntryList();
    void removeAllInstanceEntryList();

    // Asks the support manager to drop supports as its own undo step.
    void removeSupportGroupsFromAllInstances();
    void removeSupportGroupsFromSelectedInstances();
    void removeDetachSupport();

    // The project file's path; empty while the scene has none. Renames the scene.
    void setSceneName(const QString& name);

    // Selection: one undo step each, none when the selected set would stay the same.
    void selectInstanceWithClear(TevkModelInstance* instance);
    void appendSelectInstance(TevkModelInstance* instance);
    void selectInstances(QVector<TevkModelInstance*> instances);
    void selectAllInstances();
    void deselectAllInstances();
    void deselectInstances(QVector<TevkModelInstance*> instances);
    void deselectInstances(const QVector<QSharedPointer<TevkModelInstance>>& instances);
    void deSelectInstance(QSharedPointer<TevkModelInstance> instance);

    // Rectangle selection: live while dragging, one step at the end when the set changed.
    void onBeginSelecting();
    void onSelecting(const QVector<TevkModelInstance*>& instances);
    void onEndSelecting();
    static bool isInstanceEntryListEqual(const EntryList& first, const EntryList& second);

    // Showing and hiding: one step each, holding only the entries whose state changes.
    void showInstances(QVector<TevkModelInstance*> instances);
    void hideInstances(QVector<TevkModelInstance*> instances);
    // True while the instance's node hangs under the container (or no container is set).
    bool isShown(const TevkModelInstance* instance) const;

    // Free-place search. Both answer true when the place found lies inside the build area and
    // touches nothing; otherwise the instance (box) lies outside the area or over another model.
    bool findInstanceLocation(TevkModelInstance* instance, const QVector<QSharedPointer<TevkModelInstance>>& others,
                              double gapMm, bool ignoreArea);
    QVector3D findBoxLocation(TevkBoundingBoxf box, const QVector<QSharedPointer<TevkModelInstance>>& others,
                              double gapMm, bool ignoreArea, bool* inside = nullptr);

    // The list changes the undo commands carry out; they push nothing themselves.
    void internalAddInstanceList(const EntryList& entries);
    void internalRemoveInstanceList(const EntryList& entries);
    void internalSelectInstanceList(const EntryList& entries);
    void internalDeselectInstanceList(const EntryList& entries);
    void internalShowInstanceList(const EntryList& entries);
    void internalHideInstanceList(const EntryList& entries);

    // The support moves of the transform commands.
    void internalMoveSupportByInstance(TevkModelInstance* instance, const QVector3D& delta);
    void internalMoveSupportByInstance(TevkModelInstance* instance, const QVector3D& delta, spTevkGroup group,
                                       spSupportInstanceList list);
    void internalRotateSupportByInstance(TevkModelInstance* instance, const QQuaternion& rotation);
    void internalRemoveMoveSupportByInstance(TevkModelInstance* instance);
    void internalAddMoveSupportByInstance(TevkModelInstance* instance, spTevkGroup group, spSupportInstanceList list);

    // Boxes, panel notices and names.
    void updateSelectBoundingBox();
    void updateAllBoundingBox();
    void updateForSelectInstance();
    void updateUIForMove();
    void updateUIForRotate();
    void updateUIForScale(float scaleValue);
    void spawnViewerShowName();
    void spawnSliceFileName();

    // Drags of the 3D view: each drag with at least one step becomes one undo step.
    void onBeginMoving();
    void onMoving(const QVector3D& delta);
    void onEndMoving();
    void onBeginRotating();
    void onRotating(const QQuaternion& rotation, bool keepSupports);
    void onEndRotating();
    void onBeginScaling();
    void onScaling(const QVector3D& factor);
    void onEndScaling();
    void rotateInstance(TevkModelInstance* instance, const QQuaternion& rotation);

    // Typed edits of the position, rotation and size panels: each is one undo step.
    void updateMove(const MoveCommand& command) override;
    void floor() override;
    void duplicate(bool relative, double gapMm) override;
    void mirror(int axis) override;
    void updateRotate(const RotateCommand& command) override;
    void resetRotate() override;
    void updateScale(const ScaleCommand& command) override;
    void resetScale() override;
    void updateModelHeight(const float& heightMm) override;
    void onRemoveAllSupports() override;
    void onRemoveAllSupportsOnSelectedModel() override;

    // Mirroring given instances along X (1), Y (2) or Z (4); one step, none for another code.
    void mirrorInstances(QVector<TevkModelInstance*> instances, int axis);
    // Carried out by the mirror step: toggles the flag bit; an X or Y mirror reflects the
    // supports with the model, a Z mirror takes them out of the scene (the step keeps them for
    // its undo).
    void internalMirrorInstanceList(const EntryList& entries, int axis);
    // Reflects the instance's supports along X (1) or Y (2) through the plane of its position,
    // as its model has just been; other codes, or no supports, change nothing.
    void mirrorSupportByModel(TevkModelInstance* instance, int axis);
    // The arrangement result becomes one step when it changes anything.
    void updateArrange(QMap<TevkModelInstance*, QPair<QVector3D, QQuaternion>>& result);

    // The instance's support group and list as the support manager holds them; null without.
    void supportsOf(TevkModelInstance* instance, spTevkGroup& group, spSupportInstanceList& list) const;

    // The conjugate over the squared length; zero for a (near) zero quaternion.
    static QQuaternion inverted(const QQuaternion& q);
    // Stands the instance on the plate: its lowest point goes to z = 0.
    static void layOnPlate(TevkModelInstance* instance);
    // The build area of the current printer type: width, depth and height in millimetres.
    static QVector3D currentBuildArea();

public slots:
    // The support manager changed supports: the boxes, listeners and view follow.
    void onSupportChanged();

private:
    EntryList entriesOf(const TevkModelInstance* instance) const;
    EntryList entriesOf(const QVector<TevkModelInstance*>& instances) const;
    QVector<TevkModelInstance*> instancesOf(const EntryList& entries) const;
    void colourInstance(TevkModelInstance* instance, bool selected);
    void pushSelection(const EntryList& newSelection);
    void pushDeletion(const EntryList& entries);
    void pushAddition(const EntryList& entries);
    void push(TevkUndoCommand* command);
    void notifySceneDirty();
    void requestDraw();
    void notifySelectionChanged(); // the support manager learns the selection in selection order
    TevkBoundingBoxf boxOfShown(const EntryList& entries) const;
    // The point of the selection the panels show: the middle of its box, at its foot.
    static QVector3D selectionPoint(const TevkBoundingBoxf& box);
    // Keeps the instance's supports as they are when a drag begins.
    void recordBeginSupports(TevkModelInstance* instance);

    EntryList instanceEntryList;
    EntryList selectedEntryList; // in selection order
    std::vector<TevkUIDelegate*> uiDelegates;
    OnSelectedListener* onSelectedListener = nullptr;
    std::vector<OnBoundingBoxChangedListener*> allBoundingBoxListeners;
    std::vector<OnBoundingBoxChangedListener*> selectedBoundingBoxListeners;
    std::vector<SceneDirtyListener*> sceneDirtyListeners;
    SelectedModelSupportChangedDelegate* selectedModelChangedDelegate = nullptr;
    RequestDrawCallBack* requestDrawCallBack = nullptr;
    NameChangedListener* viewerNameListener = nullptr;
    std::vector<NameChangedListener*> sliceNameListeners;
    QSharedPointer<TevkGroup> instanceContainerNode;

    QMap<TevkModelInstance*, QVector3D> beginPositions;
    QMap<TevkModelInstance*, QQuaternion> beginAttitudes;
    QMap<TevkModelInstance*, QVector3D> beginScales;
    QMap<TevkModelInstance*, spTevkGroup> beginSupportGroups;
    QMap<TevkModelInstance*, spSupportInstanceList> beginSupportLists;
    EntryList beginSelectedEntryList;
    float beginScaleValue = -1.0f;

    TevkBoundingBoxf selectedBoxWithSupports;
    TevkBoundingBoxf selectedBox;
    TevkBoundingBoxf sceneBox;
    bool moved = false;
    bool rotated = false;
    bool scaled = false;
    bool supportsDropped = false;
    float scaleValue = -1.0f;

    TevkUndoStack* undoRedoStack = nullptr;
    QString sceneName;
    IModelListView* modelManagerWid = nullptr; // not owned
    TevkSupportManager* supportManager = nullptr;
};
