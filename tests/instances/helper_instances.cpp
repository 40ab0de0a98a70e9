/*
 * Builds box-shaped model instances and entries for the instance tests, and implements two
 * delegates that record what they are told. boxInstance delegates the mesh to boxInstanceSpanning
 * and then adds the plate position; boxEntry wraps a cube made this way. The support delegate
 * appends each callback's name to calls and keeps groups and lists in step under the same instance
 * pointer. Moves and turns are added up only while an instance has a group, so a test calls
 * giveSupports or onAddSupportToTheInstance before it expects them.
 */
#include "helper_instances.h"

#include "TevkGroup.h"
#include "TevkModelData.h"
#include "TevkModelInstance.h"

namespace InstanceTesting {

QSharedPointer<TevkModelInstance> boxInstance(float sizeX, float sizeY, float sizeZ, float x, float y)
{
    // Half extents centre the mesh on its own x/y origin: sizeX 10 gives -5..5. The plate position
    // goes into the instance and leaves the vertices alone.
    const float hx = sizeX / 2, hy = sizeY / 2;
    auto instance = boxInstanceSpanning(-hx, hx, -hy, hy, sizeZ);
    instance->setPosition(QVector3D(x, y, 0));
    return instance;
}

QSharedPointer<TevkModelInstance> boxInstanceSpanning(float x0, float x1, float y0, float y1, float sizeZ)
{
    // Corners 0 to 3 run round the bottom at z 0, and corner i + 4 stands above corner i.
    auto vertices = QSharedPointer<QVector<QVector3D>>::create(QVector<QVector3D>{{x0, y0, 0},
                                                                                  {x1, y0, 0},
                                                                                  {x1, y1, 0},
                                                                                  {x0, y1, 0},
                                                                                  {x0, y0, sizeZ},
                                                                                  {x1, y0, sizeZ},
                                                                                  {x1, y1, sizeZ},
                                                                                  {x0, y1, sizeZ}});
    // Two triangles per face, wound counter-clockwise seen from outside as long as x0 < x1, y0 <
    // y1 and sizeZ > 0.
    auto indices = QSharedPointer<QVector<unsigned int>>::create(QVector<unsigned int>{
        0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4, 1, 2, 6, 1, 6, 5, 2, 3, 7, 2, 7, 6, 3, 0, 4, 3, 4, 7});
    auto mesh = QSharedPointer<TevkModelData>::create();
    mesh->setVertexArray(vertices);
    mesh->setIndiceArray(indices);
    auto instance = QSharedPointer<TevkModelInstance>::create();
    instance->addChild(mesh);
    return instance;
}

QSharedPointer<Entry> boxEntry(const QString& name, float size)
{
    auto entry = QSharedPointer<Entry>::create();
    entry->instance = boxInstance(size, size, size);
    entry->name = name;
    return entry;
}

void RecordingSupportDelegate::onSelectedChanged(QVector<TevkModelInstance*> instances)
{
    calls << QStringLiteral("onSelectedChanged");
    selections.append(instances);
}

void RecordingSupportDelegate::onSelectedMoving(TevkModelInstance* instance, QVector3D delta)
{
    // The name is recorded even for an instance without a group; only the sum below depends on
    // having one.
    calls << QStringLiteral("onSelectedMoving");
    if (groups.contains(instance))
        moved[instance] += delta;
}

void RecordingSupportDelegate::onSelectedBeginRotate(TevkModelInstance* instance, const QQuaternion& rotation)
{
    calls << QStringLiteral("onSelectedBeginRotate");
    // The new turn multiplies from the left, so it applies after those already stored; an instance
    // not yet turned starts from the identity.
    if (groups.contains(instance))
        turned[instance] = rotation * turned.value(instance, QQuaternion());
}

void RecordingSupportDelegate::onSelectedRotating(TevkModelInstance* instance, const QQuaternion& rotation)
{
    calls << QStringLiteral("onSelectedRotating");
    if (groups.contains(instance))
        turned[instance] = rotation * turned.value(instance, QQuaternion());
}

void RecordingSupportDelegate::onSelectedEndRotating(TevkModelInstance*)
{
    calls << QStringLiteral("onSelectedEndRotating");
}

void RecordingSupportDelegate::onSelectedBeginScale(TevkModelInstance*)
{
    calls << QStringLiteral("onSelectedBeginScale");
}

bool RecordingSupportDelegate::onAddSupportToTheInstance(TevkModelInstance* instance, spTevkGroup& group,
                                                         spSupportInstanceList& list)
{
    calls << QStringLiteral("onAddSupportToTheInstance");
    // A second add for the same instance is refused and leaves the stored group and list as they
    // were.
    if (groups.contains(instance))
        return false;
    groups.insert(instance, group);
    lists.insert(instance, list);
    return true;
}

void RecordingSupportDelegate::onRemoveSupportFromInstance(TevkModelInstance* instance)
{
    calls << QStringLiteral("onRemoveSupportFromInstance");
    // The sums in moved and turned stay, so a test can still read them after the removal.
    groups.remove(instance);
    lists.remove(instance);
}

void RecordingSupportDelegate::onRemoveSupportsFromInstance(QVector<TevkModelInstance*>)
{
    calls << QStringLiteral("onRemoveSupportsFromInstance");
}

void RecordingSupportDelegate::onRemoveSupportsDetached()
{
    calls << QStringLiteral("onRemoveSupportsDetached");
}

void RecordingSupportDelegate::onGetInstanceSupportInfo(TevkModelInstance* instance, spTevkGroup& group,
                                                        spSupportInstanceList& list)
{
    // An instance without supports gets null pointers here, overwriting whatever the caller passed
    // in.
    group = groups.value(instance);
    list = lists.value(instance);
}

TevkBoundingBoxf RecordingSupportDelegate::onGetSelectedBoundingBox()
{
    return TevkBoundingBoxf();
}

TevkBoundingBoxf RecordingSupportDelegate::onGetAllBoundingBox()
{
    return TevkBoundingBoxf();
}

spTevkGroup RecordingSupportDelegate::giveSupports(TevkModelInstance* instance)
{
    auto group = spTevkGroup::create();
    // Replaces an existing group and list without a check, and adds nothing to calls, so preparing
    // a scene does not disturb the recorded order.
    groups.insert(instance, group);
    lists.insert(instance, spSupportInstanceList::create());
    return group;
}

void RecordingUIDelegate::onHaveModel()
{
    calls << QStringLiteral("onHaveModel");
}

void RecordingUIDelegate::onNotHaveModel()
{
    calls << QStringLiteral("onNotHaveModel");
}

void RecordingUIDelegate::onSelectedModel(const NotifySelectModelArgs& args)
{
    calls << QStringLiteral("onSelectedModel");
    // Keeps the latest arguments only; calls tells how often the notice came.
    lastSelect = args;
}

void RecordingUIDelegate::onDeselectedModel()
{
    calls << QStringLiteral("onDeselectedModel");
}

void RecordingUIDelegate::onMovedModel(const QVector3D& point)
{
    calls << QStringLiteral("onMovedModel");
    lastMoved = point;
}

void RecordingUIDelegate::onRotatedModel()
{
    calls << QStringLiteral("onRotatedModel");
}

void RecordingUIDelegate::onScaledModel(const NotifyScaleArgs& args)
{
    calls << QStringLiteral("onScaledModel");
    lastScale = args;
}
} // namespace InstanceTesting
