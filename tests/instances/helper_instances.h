#pragma once

#include "TevkModelInstanceManager.h"

#include <QMap>
#include <QStringList>

class TevkModelInstance;

namespace InstanceTesting {
using Entry = TevkModelInstanceManager::InstanceEntry;

// An instance whose model is a box of the given size, standing on the plate with its centre above
// (x, y).
QSharedPointer<TevkModelInstance> boxInstance(float sizeX, float sizeY, float sizeZ, float x = 0.0f, float y = 0.0f);
// An instance at the origin whose model is a box spanning x0..x1 and y0..y1 of its own
// coordinates, which need not be centred on its origin (as a turned model's are not).
QSharedPointer<TevkModelInstance> boxInstanceSpanning(float x0, float x1, float y0, float y1, float sizeZ = 20.0f);
QSharedPointer<Entry> boxEntry(const QString& name = QString(), float size = 20.0f);

// Stands in for the support manager: keeps one group and list per instance as it would, and
// writes down every call.
class RecordingSupportDelegate : public TevkModelInstanceManager::SelectedModelSupportChangedDelegate
{
public:
    void onSelectedChanged(QVector<TevkModelInstance*> instances) override;
    void onSelectedMoving(TevkModelInstance* instance, QVector3D delta) override;
    void onSelectedBeginRotate(TevkModelInstance* instance, const QQuaternion& rotation) override;
    void onSelectedRotating(TevkModelInstance* instance, const QQuaternion& rotation) override;
    void onSelectedEndRotating(TevkModelInstance* instance) override;
    void onSelectedBeginScale(TevkModelInstance* instance) override;
    bool onAddSupportToTheInstance(TevkModelInstance* instance, spTevkGroup& group,
                                   spSupportInstanceList& list) override;
    void onRemoveSupportFromInstance(TevkModelInstance* instance) override;
    void onRemoveSupportsFromInstance(QVector<TevkModelInstance*> instances) override;
    void onRemoveSupportsDetached() override;
    void onGetInstanceSupportInfo(TevkModelInstance* instance, spTevkGroup& group,
                                  spSupportInstanceList& list) override;
    TevkBoundingBoxf onGetSelectedBoundingBox() override;
    TevkBoundingBoxf onGetAllBoundingBox() override;

    // Gives the instance a fresh group and list, as a generation would.
    spTevkGroup giveSupports(TevkModelInstance* instance);

    QMap<TevkModelInstance*, spTevkGroup> groups;
    QMap<TevkModelInstance*, spSupportInstanceList> lists;
    QMap<TevkModelInstance*, QVector3D> moved;       // sum of all moves per instance
    QMap<TevkModelInstance*, QQuaternion> turned;    // product of all turns per instance
    QVector<QVector<TevkModelInstance*>> selections; // every onSelectedChanged
    QStringList calls;                               // operation names in call order
};

// Every notice a panel can get, as a list of names.
class RecordingUIDelegate : public TevkUIDelegate
{
public:
    void onHaveModel() override;
    void onNotHaveModel() override;
    void onSelectedModel(const NotifySelectModelArgs& args) override;
    void onDeselectedModel() override;
    void onMovedModel(const QVector3D& point) override;
    void onRotatedModel() override;
    void onScaledModel(const NotifyScaleArgs& args) override;

    QStringList calls;
    NotifySelectModelArgs lastSelect;
    NotifyScaleArgs lastScale;
    QVector3D lastMoved;
};
} // namespace InstanceTesting
