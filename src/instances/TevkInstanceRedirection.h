#pragma once

#include <QMatrix4x4>
#include <QQuaternion>

class TevkModelData;

// Lays a model on the face direction most of its triangles share, before one-click printing
// arranges it. Both operations answer a turn to apply in world axes (new attitude = turn x
// attitude); neither touches a scene node, so a worker can use them on copies.
class TevkInstanceRedirection
{
public:
    // The shortest turn that points the most frequent triangle direction (as the transform
    // shows it) straight down. Ties go to the lowest Z, then Y, then X. The identity for a mesh
    // without triangles.
    static QQuaternion calculateBottomPlane(const TevkModelData& mesh, const QMatrix4x4& localToWorld);
    // A turn of 10 to 39 degrees about the vertical axis, seeded by the time of day in seconds.
    static QQuaternion redirectedTurn();
};
