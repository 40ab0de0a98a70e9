#pragma once

#include "ISupportModifyObserver.h"
#include "TevkFaceHitVisitor.h"
#include "TevkModelInstanceManager.h"
#include "TevkSceneHandles.h"
#include "TevkSupportInstance.h"

#include <QHash>
#include <QMap>
#include <QMatrix4x4>
#include <QObject>
#include <QPoint>
#include <QQuaternion>
#include <QSharedPointer>
#include <QVector3D>
#include <QVector>

class CustomDragAttachSupportCommandInfo;
class CustomDragConnectionCommandInfo;
class DeleteSupportInfo;
class EditDragCommandInfo;
class QOffscreenSurface;
class QOpenGLContext;
class QSurface;
class TevkUndoCommand;
class TevkUndoStack;
class TevkStateSet;
class TevkSupportBase;
class TevkSupportTreeData;
class TevkUIDelegate;

// Owns the supports of every model instance on the plate: one scene group and one list of
// support nodes per instance that has supports, all groups under the view's container group. It
// takes the results of generation as one undoable step, answers the instance manager and keeps
// each model's supports with it when it is moved, turned or mirrored, colours the supports by
// workspace mode and selection, resizes them, and carries out the support steps of the undo
// history. GUI thread only; generation results arrive by queued signals.
class TevkSupportManager : public QObject,
                           public TevkModelInstanceManager::SelectedModelSupportChangedDelegate,
                           public ISupportModifyObserver
{
    Q_OBJECT
    Q_INTERFACES(ISupportModifyObserver)
public:
    // ---- Editing in the view and from the panels: a support added by a click, selecting and
    // deleting supports, and the panels' resizing requests. Each user action becomes at most one
    // step on the undo stack; the scene changes only through the steps' redo and undo.
    // A click on a model at point with the face's normal (world frame; the normal may be turned so
    // that the head leaves the surface at least 30 degrees below the horizontal). The hit test runs
    // in the view's context; whatever context was current before is current again afterwards.
    void onAddSupport(TevkModelInstance* instance, QVector3D& point, QVector3D& normal, QOpenGLContext* context);
    // A press on a support part in the Normal edit mode: the part, or its whole support with
    // showAllSupport on, becomes the instance's selection as one step.
    void onSelectedSupport(TevkSupportInstance* node);
    bool hasSelectedThisSupport(TevkSupportInstance* node) const;
    // A rubber band: begin remembers the selection, every move selects the whole supports under
    // the band without a step, end records the band as one step from the remembered selection.
    void beginBoxSelecteSupports();
    void boxSelectingSupports(QVector<TevkSupportInstance*> nodes);
    void endBoxSelecteSupports();
    // The Delete key in support editing: one step, or none when nothing in the scene is selected.
    void onDeletedSelectedSupportInstance();
    // The panels' requests.
    void startEditSupport() override;
    void applyEditSupport() override;
    void endEditSupport() override;
    void changeEditMode(QString mode) override;
    void beginEditTouchPointSize() override;
    void editTouchPointSizeChanging(float radius) override;
    void endEditTouchPointSize() override;
    void beginEditSupportHeadLength() override;
    void editSupportHeadLengthChanging(float length) override;
    void endEditSupportHeadLength() override;
    void beginEditSupportBodyRadius() override;
    void editSupportBodyRadiusChanging(float radius) override;
    void endEditSupportBodyRadius() override;
    void editSupportShowStateChanged() override;
    void editCustomerGenerateChanged() override;
    // ---- end of editing in the view and from the panels

    // ---- The support editor's entry points: turning heads with the arrow keys, starting and
    // ending a drawing without producing a support, and the Esc key.
    // A fixed type, so that a number that names no direction is a defined value (ignored).
    enum Direction : int
    {
        Up = 0,
        Down = 1,
        Left = 2,
        Right = 3
    };
    // Each press turns every selected top head 5 degrees about its touch point; the joint follows
    // and the body is re-pointed from its unchanged lower end. The turned bodies lose their braces.
    // No undo step; the scene counts as changed (sig_supportChanged) when a head turned.
    void onHeadToUp();
    void onHeadToDown();
    void onHeadToLeft();
    void onHeadToRigth();
    // The axis about which a head of direction v turns towards d; an unknown d leaves axis alone.
    static void getRotateAxis(Direction d, QVector3D& axis, QVector3D v);
    // Takes every brace of the record out of the scene, the selection and both ends' links.
    void onRemoveBodySupportConntions(QSharedPointer<TevkSupportTreeData> record);
    // An Advanced press on a support's body: a short body (or a little support) starts on the
    // body's axis as far from its start as the hit, held under the container until the release.
    void onDragingStart_GenSup_fromSupport(TevkSupportInstance* support, QVector3D hitPoint);
    // An Advanced press on empty plate that starts a box selection instead of a drawing.
    void onDragingStart_Select_fromTray();
    // A press without a drag, and Esc: the drawing in progress leaves the scene, no step.
    void onEndNoDragMouse();
    void onCancelDragingGenerateSupport();
    // The cursor of the last drawing move, y counted from the bottom of the view.
    QPoint getScreenPosition() const { return screenPosition; }
    spSupportInstanceList getGenSupSupportList() const { return genSupSupportList; }
    spSupportInstanceList getGenSupTrayList() const { return genSupTrayList; }
    QMap<TevkModelInstance*, spSupportInstanceList> getGenSupModelMap() const { return genSupModelMap; }
    // ---- end of the support editor's entry points

    using GroupMap = QMap<TevkModelInstance*, spTevkGroup>;
    using SupportMap = QMap<TevkModelInstance*, spSupportInstanceList>;
    using ValueMap = QMap<TevkSupportInstance*, float>;
    using ConnectionMap = QMap<QSharedPointer<TevkSupportInstance>, spSupportInstanceList>;

    explicit TevkSupportManager(QObject* parent = nullptr);
    ~TevkSupportManager() override;

    // Wiring, by the view and the workspace controller.
    void setPSupportContainerNode(const spTevkGroup& node) { supportContainerNode = node; }
    spTevkGroup getSupportContainerNode() const { return supportContainerNode; }
    void setUndoRedoStack(TevkUndoStack* stack) { undoRedoStack = stack; }
    void addUIDelegate(TevkUIDelegate* delegate) { uiDelegates.append(delegate); }
    void setRequestDrawCallBack(TevkModelInstanceManager::RequestDrawCallBack* callBack)
    {
        requestDrawCallBack = callBack;
    }
    void setCurrentOperationMode(int mode);
    void setAngleValue(float value);
    void setSupportTransparentValue(float value);
    void setFacingScreenNormal(QVector3D normal) { facingScreenNormal = normal; }
    void setScreenPosition(QPoint position) { screenPosition = position; }
    void setMatrix(QMatrix4x4 value) { matrix = value; }
    void setSupportGrowVertical(bool on) { supportGrowVertical = on; }
    void onShiftKeyStatusChanged(bool down) { shiftKeyDown = down; }
    float getTransparency() const { return transparency; }
    QVector3D getFacingScreenNormal() const { return facingScreenNormal; }
    bool getSupportGrowVertical() const { return supportGrowVertical; }
    // Null once the support left the scene (deleted, undone, its model removed) or was freed.
    TevkSupportInstance* getMagneticSupportInstance() const;
    bool isGeneratingSupportByMouse() const { return generatingSupportByMouse; }
    int getCurrentOperationMode() const { return currentOperationMode; }

    // The instance manager's window onto the supports.
    void onSelectedChanged(QVector<TevkModelInstance*> instances) override;
    void onSelectedMoving(TevkModelInstance* instance, QVector3D offset) override;
    void onSelectedBeginRotate(TevkModelInstance* instance, const QQuaternion& rotation) override;
    // A dragged turn: the rafts turn with their model as rigid bodies at every step and are
    // rebuilt once from their final footprint when the drag ends.
    void onSelectedRotating(TevkModelInstance* instance, const QQuaternion& rotation) override;
    void onSelectedEndRotating(TevkModelInstance* instance) override;
    void onSelectedBeginScale(TevkModelInstance*) override {}
    bool onAddSupportToTheInstance(TevkModelInstance* instance, spTevkGroup& group,
                                   spSupportInstanceList& list) override;
    void onRemoveSupportFromInstance(TevkModelInstance* instance) override;
    void onRemoveSupportsFromInstance(QVector<TevkModelInstance*> instances) override;
    void onRemoveSupportsDetached() override;
    void onGetInstanceSupportInfo(TevkModelInstance* instance, spTevkGroup& group,
                                  spSupportInstanceList& list) override;
    TevkBoundingBoxf onGetSelectedBoundingBox() override;
    TevkBoundingBoxf onGetAllBoundingBox() override;

    // Readers: project saving, the slice preview, the STL export.
    SupportMap getAllSupports() const { return instanceSupportLists; }
    // An empty list, never null, for an instance without supports.
    spSupportInstanceList getSupportsByInstance(TevkModelInstance* instance) const;
    spSupportInstanceList getDetachedSupports() const { return detachedSupports; }
    GroupMap getInstanceSupportGroups() const { return instanceSupportGroups; }
    GroupMap getSelectedInstanceSupportGroups() const { return selectedInstanceSupportGroups; }
    GroupMap getGeneratedSupportGroups() const { return generatedSupportGroups; }
    SupportMap getSelectedSupports() const { return selectedSupports; }

    // Undo targets of the group steps.
    void internalAddSupportByInstance(const GroupMap& groups, const SupportMap& lists);
    void internalRemoveSupportGroupsList(const GroupMap& groups, const SupportMap& lists);

    // Colours.
    void onUpdateSupportColorByOperateMode(int mode);
    void onGeneralModelChangeColor();
    void onGeneralModelChangeColor(const QVector<TevkModelInstance*>& selected);
    void onAutoSupportChangeColor();
    void onAutoSupportChangeColor(const QVector<TevkModelInstance*>& selected);
    void changeSupportTransparentValue();
    void changeSupportTransparentValue(const QVector<TevkModelInstance*>&) {}
    void onEditSupportChangeColor() { changeSupportTransparentValue(); }
    void changeSelectedAttribute(const spSupportInstanceList& list);
    void resetSelectedAttribute(TevkModelInstance* instance);
    void resetSelectedAttribute(const spSupportInstanceList& list);
    void resetSelectedAttribute(const SupportMap& map);
    void changeUnselecteAttribute(const spSupportInstanceList& list);
    void resetAllSelectedAttribute();
    void resetAllSupportAttribute();
    void changeSupportState();

    // Selection and sizes as undo targets.
    void onInternalSelectedSupport(TevkModelInstance* instance, const spSupportInstanceList& list);
    void onInternalResetAndClearSelectedSupport();
    void onInternalDeselectSupport();
    void onInternalBoxSeleteSupport(SupportMap map);
    void onInternalChangedSupportTouchPoint(ValueMap values);
    void onInternalChangedHeadLength(ValueMap values);
    void onInternalChangedSupportBodyRadius(ValueMap values);
    void onInternalChangedSupportTouchHeadRate(ValueMap values);
    void updateTouchPointSize(float size, TevkSupportInstance* node);
    void updateHeadLength(float length, TevkSupportInstance* node);
    void updateBodyRadius(float radius, TevkSupportInstance* node);
    void updateBodyRadius(float radius, TevkSupportTreeData* record);
    void updateTouchHeadRate(float rate, TevkSupportInstance* node);
    // One step that gives every selected touch point's head the new rate.
    void editSupportTouchAndHeadRate(float oldRate, float newRate) override;

    // Added and deleted supports as undo targets.
    void onInternalEditAddSupports(GroupMap groups, SupportMap lists);
    void onInternalEditRemoveSupports(GroupMap groups, SupportMap lists);
    void onInternalEditKeyDeleteSupports(const DeleteSupportInfo& info);
    void onInternalEditKeyAddSupports(const DeleteSupportInfo& info);
    void findAllPresSupport(const QSharedPointer<TevkSupportTreeData>& record,
                            QList<QSharedPointer<TevkSupportInstance>>& list);
    void findAllNextAndPresSupports(const QSharedPointer<TevkSupportTreeData>& record,
                                    QList<QSharedPointer<TevkSupportInstance>>& list);
    void removeConnection();
    ConnectionMap& getOneSupportConnectionMap() { return oneSupportConnectionMap; }
    ConnectionMap& getAnotherSupportConnectionMap() { return anotherSupportConnectionMap; }

    // Supports follow their model.
    void updateSupportPosition(QSharedPointer<TevkSupportInstance> node, QVector3D offset);
    void updateSupportForRotate(QSharedPointer<TevkSupportInstance> node, const QQuaternion& rotation,
                                const QVector3D& centre);
    void updateSupportInstanceByX(QSharedPointer<TevkSupportTreeData> record, float centre);
    void updateSupportInstanceByY(QSharedPointer<TevkSupportTreeData> record, float centre);

    // Supports built from tree records (a click, drawing by hand), bracing for a new support and
    // the rectangle of the bases. None of these pushes an undo step; the callers do.
    using RecordVector = QVector<QSharedPointer<TevkSupportTreeData>>;
    // The nodes of the records, added to group and returned in a new list that the caller merges
    // into the instance's list where it needs it. Records of no node kind are only marked visited.
    spSupportInstanceList generateSupportInstance(TevkModelInstance* instance, spTevkGroup& group,
                                                  RecordVector& records);
    spSupportInstanceList generateSupportInstance(spTevkGroup& group, RecordVector& records);
    // The edit panel's Apply: every instance's raft rebuilt in the current base style under the
    // feet that stand on the plate, or removed for the Point style; the feet take the matching mesh.
    void generateAllSupportsBase();
    // min > max in x and y when there is no base: (9999, 9999, 0) and (-9999, -9999, foot height).
    void getFullTrayRect(QVector3D& min, QVector3D& max) const;
    // Braces from the new support's lowest body to the nearest support standing on the plate.
    RecordVector generateSupportsConn(TevkModelInstance* instance, QSharedPointer<TevkSupportTreeData> body);
    // The zig-zag of braces between two bodies from p (on first) and q (on second) upwards.
    void generateSupportConnection(TevkModelInstance* instance, QVector3D& p, QVector3D& q, TevkSupportTreeData* first,
                                   TevkSupportTreeData* second, RecordVector& out);
    // Around a support drag: the braces of the dragged supports (oneMap) leave the scene and both
    // link lists; those of their neighbours (anotherMap) only lose the links. Restoring puts back
    // what is missing. Neither redraws.
    void deleteSupportConnectionWhenBeginDrag(ConnectionMap& oneMap, ConnectionMap& anotherMap);
    void recoverSupportConnectionWhenEndDrag(ConnectionMap& oneMap, ConnectionMap& anotherMap);
    // An off-screen ray against one instance; point becomes the eye when the ray starts inside and
    // keeps the caller's value when nothing is met.
    static void calcPositionByPtAndDire(TevkModelInstance* instance, QVector3D eye, QVector3D direction,
                                        float viewWidth, float length, bool& invalid, bool& hit, QVector3D& point,
                                        QVector3D& faceNormal, TevkFaceHitVisitor::OBSERVATION_MODE mode);
    // Whether the straight rod between the points passes through the instance.
    static void calcIsInersectByTwoPts(TevkModelInstance* instance, QVector3D from, QVector3D to, float viewWidth,
                                       bool& intersects, TevkFaceHitVisitor::OBSERVATION_MODE mode);
    // Where a body from start leaning away from the model's centre by angle degrees meets the plate;
    // foot keeps its value when it never does.
    static void rotateSupport(TevkModelInstance* instance, QVector3D start, QVector3D& foot, float angle);

    // Support editor targets: the undo and redo of a drag in edit mode and of supports drawn by
    // hand, and the moves of a support's ends that they replay. None of these pushes a step.
    void onInternalRedoRecoverDragSupport(EditDragCommandInfo& info);
    void onInternalUndoRecoverDragSupport(EditDragCommandInfo& info);
    // A lower end standing on the model becomes a foot at (x, y) of position, and the reverse with
    // the internal head running from position to headEnd. removed leaves model's group, list and
    // selection; added enters them where missing.
    void onInternalTouchPointToFoot(TevkModelInstance* model, spSupportInstanceList removed,
                                    spSupportInstanceList added, QVector3D position);
    void onFootToInternalTouchPoint(TevkModelInstance* model, spSupportInstanceList removed,
                                    spSupportInstanceList added, QVector3D position, QVector3D headEnd);
    // The top touch point moved on the model; head, joint and body follow. A surface that faces
    // upwards refuses the move and point and normal come back as the present ones; a flatter than
    // 30 degree one comes back tilted to 30 degrees.
    void editOnUpdateTouchPosOnModel(TevkSupportTreeData* touch, QVector3D& point, QVector3D& normal);
    // The lowest record of a support standing on the model moved; its head, joint and the body's
    // lower end follow.
    void editOnUpdateIntTouchPosOnModel(TevkSupportTreeData* touch, QVector3D point, QVector3D normal);
    // A foot moved on the plate; the body's lower end follows.
    void editOnUpdateFootPosOnPlate(TevkSupportTreeData* foot, QVector3D point);
    void onInternalRedoCustomDragSingle(SupportMap map);
    void onInternalUndoCustomDragSingle(SupportMap map);
    void onInternalRedoCustomDragSingle(spSupportInstanceList list);
    void onInternalUndoCustomDragSingle(spSupportInstanceList list);
    void onInternalRedoCustomDetachModelSupport(spSupportInstanceList list);
    void onInternalUndoCustomDetachModelSupport(spSupportInstanceList list);
    void onInternalRedoCustomDragAttachSupport(const CustomDragAttachSupportCommandInfo& info);
    void onInternalUndoCustomDragAttachSupport(const CustomDragAttachSupportCommandInfo& info);
    void onInternalRedoCustomDragConnection(const CustomDragConnectionCommandInfo& info);
    void onInternalUndoCustomDragConnection(const CustomDragConnectionCommandInfo& info);
    // The drawing in progress: the record it started from and the support it snapped to.
    void setStartSupportTree(const QSharedPointer<TevkSupportTreeData>& record) { startSupportTree = record; }
    QSharedPointer<TevkSupportTreeData> getStartSupportTree() const { return startSupportTree; }
    // Held weakly, through the node's record: a node without a record that points back is no target.
    void setMagneticSupportInstance(TevkSupportInstance* node);

    // The eight colour sets, built once and shared by every support they colour.
    QSharedPointer<TevkStateSet> editSelectedTransparentStateSet;
    QSharedPointer<TevkStateSet> editUnselectedTransparentStateSet;
    QSharedPointer<TevkStateSet> editSelectedStateSet;
    QSharedPointer<TevkStateSet> editUnselectedStateSet;
    QSharedPointer<TevkStateSet> editUnselectedOverrideStateSet;
    QSharedPointer<TevkStateSet> generalSelectedStateSet;
    QSharedPointer<TevkStateSet> generalUnselectedStateSet;
    QSharedPointer<TevkStateSet> sliceModeStateSet;

signals:
    void sig_startGenerateSupport();
    void sig_supportChanged();
    void sig_supportEditModeChanged(QString mode);

public slots:
    void onAddSupportsToInstance(TevkModelInstance* inst, spTevkGroup supports, spSupportInstanceList instList);
    void onGenerateSupportCommand();
    void onGenerateSupportFinish();
    void onChangeSupportShowState(TevkSupportInstance::SupportShowState state);

private:
    // ---- Editing in the view and from the panels
    // The record where a whole support ends going down: the foot, the lowest part of a support on
    // the model, or the last part above a join of branches.
    static QSharedPointer<TevkSupportTreeData> wholeSupportBottom(const QSharedPointer<TevkSupportTreeData>& record);
    // Whether the node is in its instance's list (or among the detached supports) now.
    bool isInScene(TevkModelInstance* instance, const QSharedPointer<TevkSupportInstance>& node) const;
    void collectTouchValues(ValueMap& into) const;
    void collectHeadLengths(ValueMap& into) const;
    void collectBodyRadii(ValueMap& into) const;
    // Pushes the resize step from the values before the edit to value, unless nothing changes.
    enum class ResizeEdit
    {
        TouchPointSize,
        HeadLength,
        BodyRadius
    };
    void endResize(ResizeEdit edit, ValueMap& oldValues, float value);
    void resizeChanging(ResizeEdit edit, ValueMap& oldValues, float value);
    // Makes a context current for the click's hit test: the view's own when it is current already,
    // else the view's (or, without one, a private) context on a private surface.
    bool makeHitContextCurrent(QOpenGLContext* viewContext, QOpenGLContext*& previous, QSurface*& previousSurface);
    void restoreContext(QOpenGLContext* previous, QSurface* previousSurface);

    SupportMap instanceSupportMap; // the selection when the rubber band began
    ValueMap oldTouchPointSizes;
    ValueMap oldHeadLengths;
    ValueMap oldBodyRadii;
    // Made on the first click that needs them and kept, so the hit test's program and framebuffer
    // are built once.
    QSharedPointer<QOffscreenSurface> hitSurface;
    QSharedPointer<QOpenGLContext> hitContext;
    // ---- end of editing in the view and from the panels

    void initStateSet();
    void recolourForMode(int mode);
    void requestDraw();
    void push(TevkUndoCommand* command);
    // The selected instances' groups, from the instance selection last reported.
    void rebuildSelectedGroups();
    bool isTouchPart(const TevkSupportInstance* node) const;
    void renewTransparency();
    void applyUnselectedLook(TevkSupportInstance* node);
    void notifyPanels(float touchRadius, float headLength, float bodyRadius, float rate);
    // Tip radius over touch radius; the panel's current rate when the touch radius is 0.
    static float rateOf(float tipRadius, float touchRadius);
    void rebuildHead(TevkSupportTreeData* headRecord);
    // Turns the instance's supports about its position; carryRafts: as a step of a dragged turn.
    void turnSupports(TevkModelInstance* instance, const QQuaternion& rotation, bool carryRafts);
    // carry: the turn that m makes, when a raft is to carry it as a rigid body instead of being
    // rebuilt; null for a move and for a turn of its own.
    void followMatrix(const QSharedPointer<TevkSupportInstance>& node, const QMatrix4x4& m,
                      const QQuaternion* carry = nullptr);
    void rebuildBase(const QSharedPointer<TevkSupportInstance>& node, const QMatrix4x4& m, const QQuaternion* carry);
    // Builds the raft afresh on the record's points and stands the node upright at its resting
    // place, ending any turn it carried.
    static void settleRaft(TevkSupportBase* base, const TevkSupportTreeData& record);
    void mirrorRecord(const QSharedPointer<TevkSupportTreeData>& record, float centre, int axis);
    void removeFromScene(TevkModelInstance* instance, const QSharedPointer<TevkSupportInstance>& node);
    // Parts by the instance whose list and group they are in (null: the detached ones), in order.
    using SceneBatch = QHash<TevkModelInstance*, QVector<QSharedPointer<TevkSupportInstance>>>;
    // removeFromScene and putBack for many parts at once, in time linear in the lists.
    void removeAllFromScene(const SceneBatch& parts);
    void putAllBack(const SceneBatch& parts);
    // Into the instance's group and list, or among the detached supports, unless already there.
    void putBack(TevkModelInstance* instance, const QSharedPointer<TevkSupportInstance>& node);

    float transparencyThreshold = 0.5f;
    GroupMap generatedSupportGroups;
    SupportMap generatedSupportLists;
    GroupMap instanceSupportGroups;
    GroupMap selectedInstanceSupportGroups;
    SupportMap instanceSupportLists;
    SupportMap selectedSupports; // the null key holds selected supports of no instance
    ConnectionMap oneSupportConnectionMap;
    ConnectionMap anotherSupportConnectionMap;
    spSupportInstanceList detachedSupports;
    QVector<TevkModelInstance*> selectedInstances; // as the instance manager last reported
    // The support a drawn lower end rests on. Weak: a support deleted while it is the target
    // must not be reached through it afterwards.
    QWeakPointer<TevkSupportInstance> magneticSupportInstance;
    bool generatingSupportByMouse = false;
    bool shiftKeyDown = false;
    bool supportGrowVertical = false;
    int currentOperationMode = 0;
    spTevkGroup supportContainerNode;
    TevkUndoStack* undoRedoStack = nullptr; // not owned
    // The removal pushed right before a generation started, taken back when it is cancelled.
    TevkUndoCommand* lastRemoval = nullptr;             // not owned; only compared with the stack's top
    TevkUndoCommand* removalBeforeGeneration = nullptr; // not owned
    bool generationCommitted = false;
    QVector<TevkUIDelegate*> uiDelegates;                                         // not owned
    TevkModelInstanceManager::RequestDrawCallBack* requestDrawCallBack = nullptr; // not owned
    float transparency = 1.0f; // alpha of non-touch parts in support editing
    float angleValue = 0.0f;
    QPoint screenPosition;
    QVector3D facingScreenNormal;
    QMatrix4x4 matrix;

    // Support editor fields and helpers.
    QSharedPointer<TevkSupportTreeData> startSupportTree; // where the drawing in progress started
    // The drawing in progress, held by where it started: one entry keyed by the model (from a
    // model), from the plate, or from another support. At most one holds parts.
    QMap<TevkModelInstance*, spSupportInstanceList> genSupModelMap;
    spSupportInstanceList genSupTrayList;
    spSupportInstanceList genSupSupportList;
    void turnSelectedHeads(Direction d);
    // Takes the drawing's parts out of the container and empties the three holders.
    void dropDrawing();
    void swapDraggedParts(TevkModelInstance* model, const spSupportInstanceList& removed,
                          const spSupportInstanceList& added, int linkedType,
                          const QSharedPointer<TevkSupportTreeData>& body);
    void fileUnder(TevkModelInstance* model, const QSharedPointer<TevkSupportInstance>& node, bool touchFirst);
    void unfileFrom(TevkModelInstance* model, const QSharedPointer<TevkSupportInstance>& node, bool everyOccurrence);
    void ensureGroupFor(TevkModelInstance* model); // a group under the container and a list, where missing
    // Out of the model's group and list, among the supports that stand on no model.
    void setFree(TevkModelInstance* model, const QSharedPointer<TevkSupportInstance>& node);
    void dropWhenEmpty(TevkModelInstance* model);
    void announceSupportChange();
    // With footFollows the foot comes to stand under the moved touch point (Shift while dragging).
    void moveTouchPoint(TevkSupportTreeData* touch, QVector3D& point, QVector3D& normal, bool footFollows);

    // ---- Drawing supports by hand (TevkSupportManagerDraw*.cpp): from a model, from the plate with
    // Alt held, and the lower end of a drawn support over the model, the plate, the air or another
    // support. Every drawing ends filed with its model (or free-standing) by its undo steps, or gone.
public:
    // A press on a model at point; a surface that faces up starts nothing.
    void onDragingStart_GenSup_fromModel(TevkModelInstance* model, QVector3D point, QVector3D normal);
    // A move with the cursor over model; support is the part in front of the model's hit (or null
    // with supportPoint (0, 0, 0)).
    void onDraging_GenSup_OnModel(TevkModelInstance* model, QVector3D point, QVector3D normal,
                                  TevkSupportInstance* support, QVector3D supportPoint);
    void onDragingEnd_GenSup_OnModel(TevkModelInstance* model);
    // Landing helpers of the move over the model: the hanging body, or the foot, stands on the model.
    void onAddInternalTouchPointOnModel(TevkSupportTreeData* body, QVector3D point, QVector3D normal);
    void onUpdateFootPositionOnModel_dragging(TevkSupportTreeData* foot, QVector3D point, QVector3D normal);
    // A press with Alt on the plate: a column of no model at (x, y); startSupport is not read.
    void onDragingStart_GenSup_fromTray(QVector3D platePoint, TevkSupportInstance* startSupport);
    // A move away from the models; hoverSupport is the part in front of the plate point, or null.
    void onDraging_GenSup_OnTray(QVector3D platePoint, bool onPlate, TevkSupportInstance* hoverSupport,
                                 QVector3D hoverPoint);
    void onDragingEnd_GenSup_OnTray(QVector3D lastPlatePoint, bool onPlate);
    // A release with the lower end resting on another support (the magnet); the arguments are not read.
    void onDragingEnd_GenSup_onSupport(TevkSupportInstance* support, QVector3D point);
    // Lower-end helpers of a drawing from a model away from the model.
    void onAddFootOnModel_draggingGen(TevkSupportTreeData* body, QVector3D platePoint);
    void onUpdateChangeIntTouchToFoot_draggingGen(TevkSupportTreeData* record, QVector3D platePoint);
    // The cursor projected onto the plane through point that faces the viewer. Looking straight down
    // the height is not defined: the result is then not finite and callers change nothing.
    QVector3D computeLineAndPlaneIntersection(QVector3D point);
    // The model a little support drawn from a support is filed with: its own, else the start
    // support's, else the snap target's (null: none). Taken once, when its step is pushed.
    TevkModelInstance* littleSupportModel(const spSupportInstanceList& list) const;
    void onInternalRedoCustomDragSingle(spSupportInstanceList list, TevkModelInstance* model);

private:
    // Pushes a step of the drawing in progress and remembers it, so that a drawing discarded after
    // it can take it back.
    void pushDrawingStep(TevkUndoCommand* command);
    // Undoes the steps this drawing pushed, newest first, and drops them from the history.
    void withdrawDrawingSteps();
    // A free-standing support taken over by a snap of a drawing from a model: given back when the
    // snap leaves it or the drawing ends without its step.
    void adoptFreeSupport(TevkModelInstance* model, const QSharedPointer<TevkSupportTreeData>& target);
    void releaseAdoptedSupport();
    // Takes a part of the drawing out of the drawing list, the model's group and list (or the
    // free-standing supports) and the container.
    void takeOutDrawnPart(const spSupportInstanceList& drawing, TevkModelInstance* model,
                          const QSharedPointer<TevkSupportInstance>& node);
    // The drawing's end records and reshaping, shared by the moves.
    QSharedPointer<TevkSupportTreeData> drawingEnd(const spSupportInstanceList& list) const;
    void moveLittleEnd(TevkSupportTreeData* stick, QVector3D to, TevkModelInstance* model);
    void makeFoot(TevkSupportTreeData* body, QVector3D platePoint, const spSupportInstanceList& drawing);
    void drawOverModelFromSupport(TevkModelInstance* model, QVector3D point, QVector3D normal,
                                  TevkSupportInstance* support, QVector3D supportPoint);
    void drawAwayFromModel(QVector3D platePoint, bool onPlate, TevkSupportInstance* hoverSupport,
                           QVector3D hoverPoint);
    void growColumn();
    // The step of a foot given to a drawing from a support.
    void pushFootOfSupportDrawing(const QSharedPointer<TevkSupportTreeData>& body);
    // Ends the drawing's hold on its parts: the holders are emptied, the parts stay where the steps
    // (or the discard) left them.
    void endDrawing();
    // A drawing released where nothing can hold it: its steps withdrawn, its parts out of the scene.
    void discardDrawing(const spSupportInstanceList& drawing);
    // Files a drawing from a model that rests on a support and no step has filed yet.
    void fileRestingDrawing();

    QVector<TevkUndoCommand*> drawingSteps; // not owned; only compared with the stack's entries
    QSharedPointer<TevkSupportTreeData> adoptedTarget;
    TevkModelInstance* adoptedBy = nullptr; // not owned
    QList<QSharedPointer<TevkSupportInstance>> adoptedParts;
    // ---- end of drawing supports by hand
    // ---- Dragging existing supports in the edit modes: a press on a support's end grabs it, the
    // moves carry it over its model or the plate (a lower end turning between foot and internal
    // touch point on the way), and the release leaves one undo step. The grabbed parts are kept in
    // instanceSupportMap, keyed by their model.
public:
    // A press on a part in the edit modes. A body, brace or raft grabs nothing, nor does a part of a
    // support of no model other than its foot.
    void onBeginSelectedSupportInEditMode(TevkSupportInstance* node);
    // A move over model at point with the surface normal there (turned to 30 degrees below or above
    // the horizontal where it is flatter). False when the surface refuses the grabbed top end.
    bool modifySelectedSupports_DraggingOnModel(TevkModelInstance* model, QVector3D point, QVector3D& normal);
    // A move away from the models: point is the cursor on the plate when onPlate, else off it.
    void modifySelectedFootSupports_DraggingOnTray(QVector3D point, bool onPlate);
    // The Normal mode's release with the last accepted position and normal, whether a model was
    // under the cursor and the last cursor point on the plate. A lower end dropped in mid-air
    // deletes the whole support as one step; anything else that moved becomes one drag step.
    void endEditSupport(const QVector3D& point, const QVector3D& normal, bool onModel, const QVector3D& platePoint);
    // The Advanced mode's release: the grabbed parts lose their selected look, then as above.
    void onEndSelectedSupportCustormerMode(QVector3D point, QVector3D normal, bool onModel, QVector3D platePoint);
    // A foot dragged onto the model becomes an internal joint, head and touch point, and the lower
    // end dragged onto the plate a foot; a return to the kind of the press reuses its parts.
    void editOnUpdateFootToIntTouchOnModel(TevkSupportTreeData* foot, QVector3D point, QVector3D normal);
    void editOnUpdateIntTouchToFoot(TevkSupportTreeData* lowerEnd, QVector3D point);
    // The gesture, for the view and the tests.
    SupportMap getGestureSupportMap() const { return instanceSupportMap; }
    SupportMap getFirstSelectSupportMap() const { return firstSelectSupportMap; }
    int getDragType() const { return dragType; }
    bool isEditDragMoved() const { return editDragMoved; }
    spSupportInstanceList getDragRemovedSupportList() const { return dragRemovedSupportList; }
    // Whether the part is one of the scene's supports now. A part a drag or a deletion took out
    // lives only as long as an undo step holds it: a plain pointer kept to it must be checked here
    // before it is used.
    bool holdsSupport(const TevkSupportInstance* node) const;

private:
    SupportMap firstSelectSupportMap; // the grabbed list as it was at the press
    int dragType = 0;                 // of the record saved at the press; 0 without a gesture
    QVector3D dragStartPoint, dragEndPoint;
    float dragUpRadius = -1.0f, dragDownRadius = -1.0f; // mm
    bool editDragMoved = false;
    // The lower end the support had at the press, set aside while the drag turned it into the
    // other kind or carried it off the plate; made on first need, dropped at the release.
    spSupportInstanceList dragRemovedSupportList;
    // The foot under a grabbed top end and its upper end at the press: Shift may carry it.
    QWeakPointer<TevkSupportTreeData> dragFoot;
    QVector3D dragFootStart;
    void clearEditDrag();
    // Out of the model's group and list (or the free list) and the container, kept in the stash.
    void hideDraggedPart(const QSharedPointer<TevkSupportInstance>& node, bool stash);
    // Into the model's group and list and the gesture list, each unless there already.
    void fileDraggedPart(TevkModelInstance* model, const QSharedPointer<TevkSupportInstance>& node);
    void takeOutDraggedPart(TevkModelInstance* model, const QSharedPointer<TevkSupportInstance>& node);
    // The drag's end as one step; the deletion of a support dropped in mid-air as another.
    void fillDragInfo(EditDragCommandInfo& info, const QVector3D& lastPosition, const QVector3D& lastNormal) const;
    void deleteDroppedSupport(const QSharedPointer<TevkSupportInstance>& lowest);
    // ---- end of dragging existing supports
};

Q_DECLARE_METATYPE(spTevkGroup)
Q_DECLARE_METATYPE(spSupportInstanceList)
