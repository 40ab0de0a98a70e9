#include "TevkFloorInstanceVistor.h"

#include "TevkModelInstance.h"

TevkFloorInstanceVistor::TevkFloorInstanceVistor() : TevkNodeVistor(TRAVERSE_ALL_CHILDREN) {}

void TevkFloorInstanceVistor::apply(TevkModelInstance& instance)
{
    const TevkBoundingBoxf box = instance.getBoundingBox();
    // An instance without vertices has the empty box, whose minimum is +FLT_MAX: moving by it
    // would throw the instance out of reach. It has no lowest point to stand on; leave it.
    if (!box.valid())
        return;
    QVector3D position = instance.getPosition();
    position.setZ(position.z() - box.zMin);
    instance.setPosition(position);
}
