#pragma once

#include "ISupportModifyObserver.h"
#include "TevkFaceHitVisitor.h"
#include "TevkModelInstanceManager.h"
#include "TevkSceneHandles.h"
#include "TevkSupportInstance.h"

#include <QMap>
#include <QMatrix4x4>
#include <QObject>
#include <QPoint>
#include <QQuaternion>
#include <QSharedPointer>
#include <QVector3D>
#include <QVector>

class DeleteSupportInfo;
class QUndoCommand;
class QUndoStack;
class TevkStateSet;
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
    using GroupMap = QMap<TevkModelInstance*, spTevkGroup>;
    using SupportMap = QMap<TevkModelInstance*, spSupportInstanceList>;
    using ValueMap = QMap<TevkSupportInstance*, float>;
    using ConnectionMap = QMap<QSharedPointer<TevkSupportInstance>, spSupportInstanceList>;

    explicit TevkSupportManager(QObject* parent = nullptr);
    ~TevkSupportManager() override;

    // Wiring, by the view and the workspace controller.
    void setPSupportContainerNode(const spTevkGroup& node) { supportContainerNode = node; }
    spTevkGroup getSupportContainerNode() const { return supportContainerNode; }
    void setUndoRedoStack(QUndoStack* stack) { undoRedoStack = stack; }
    void addUIDelegate(TevkUIDelegate* delegate) { uiDelegates.append(delegate); }
    void setRequestDrawCallBack(TevkModelInstanceManager::RequestDrawCallBack* callBack)
    {
        requestDrawCallBack = callBack;
    }
    void setCurrentOperationMode(int mode);
    void setAngleValue(float value) { angleValue = value; }
    void setSupportTransparentValue(float value);
    void setFacingScreenNormal(QVector3D normal) { facingScreenNormal = normal; }
    void setScreenPosition(QPoint position) { screenPosition = position; }
    void setMatrix(QMatrix4x4 value) { matrix = value; }
    void setSupportGrowVertical(bool on) { supportGrowVertical = on; }
    void onShiftKeyStatusChanged(bool down) { shiftKeyDown = down; }
    float getTransparency() const { return transparency; }
    QVector3D getFacingScreenNormal() const { return facingScreenNormal; }
    bool getSupportGrowVertical() const { return supportGrowVertical; }
    TevkSupportInstance* getMagneticSupportInstance() const { return magneticSupportInstance; }
    bool isGeneratingSupportByMouse() const { return generatingSupportByMouse; }
    int getCurrentOperationMode() const { return currentOperationMode; }

    // The instance manager's window onto the supports.
    void onSelectedChanged(QVector<TevkModelInstance*> instances) override;
    void onSelectedMoving(TevkModelInstance* instance, QVector3D offset) override;
    void onSelectedBeginRotate(TevkModelInstance* instance, const QQuaternion& rotation) override;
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
    void initStateSet();
    void recolourForMode(int mode);
    void requestDraw();
    void push(QUndoCommand* command);
    // The selected instances' groups, from the instance selection last reported.
    void rebuildSelectedGroups();
    bool isTouchPart(const TevkSupportInstance* node) const;
    void renewTransparency();
    void applyUnselectedLook(TevkSupportInstance* node);
    void notifyPanels(float touchRadius, float headLength, float bodyRadius, float rate);
    // Tip radius over touch radius; the panel's current rate when the touch radius is 0.
    static float rateOf(float tipRadius, float touchRadius);
    void rebuildHead(TevkSupportTreeData* headRecord);
    void followMatrix(const QSharedPointer<TevkSupportInstance>& node, const QMatrix4x4& m);
    void rebuildBase(const QSharedPointer<TevkSupportInstance>& node, const QMatrix4x4& m);
    void mirrorRecord(const QSharedPointer<TevkSupportTreeData>& record, float centre, int axis);
    void removeFromScene(TevkModelInstance* instance, const QSharedPointer<TevkSupportInstance>& node);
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
    TevkSupportInstance* magneticSupportInstance = nullptr;
    bool generatingSupportByMouse = false;
    bool shiftKeyDown = false;
    bool supportGrowVertical = false;
    int currentOperationMode = 0;
    spTevkGroup supportContainerNode;
    QUndoStack* undoRedoStack = nullptr; // not owned
    // The removal pushed right before a generation started, taken back when it is cancelled.
    QUndoCommand* lastRemoval = nullptr;             // not owned; only compared with the stack's top
    QUndoCommand* removalBeforeGeneration = nullptr; // not owned
    bool generationCommitted = false;
    QVector<TevkUIDelegate*> uiDelegates;                                         // not owned
    TevkModelInstanceManager::RequestDrawCallBack* requestDrawCallBack = nullptr; // not owned
    float transparency = 1.0f; // alpha of non-touch parts in support editing
    float angleValue = 0.0f;
    QPoint screenPosition;
    QVector3D facingScreenNormal;
    QMatrix4x4 matrix;
};

Q_DECLARE_METATYPE(spTevkGroup)
Q_DECLARE_METATYPE(spSupportInstanceList)
