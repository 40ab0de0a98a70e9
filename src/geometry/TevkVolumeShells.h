#pragma once

#include "HalfEdge.h"

#include <QMultiMap>
#include <QVector3D>
#include <QVector>
#include <functional>
#include <vector>

// The closed shells among a mesh's triangles: sets of triangles whose every edge is matched with
// one running back along it. An edge of one triangle each way matches as the loader's twins have
// it; an edge that more than two triangles share (two bodies that touch along it) is matched by
// the triangles' angles around it, so that each body keeps its own shell.
class TevkVolumeShells
{
public:
    using OverlapMap = QMultiMap<unsigned int, unsigned int>;
    using Poll = std::function<void(std::size_t)>; // called inside the loops; may throw to stop

    struct Shell
    {
        std::vector<unsigned int> triangles;
        double volume = 0; // positive for outward triangles
        QVector3D low, high;
    };

    // overlap: every directed edge claimed twice, as the loader found them; may be null.
    static std::vector<Shell> find(const std::vector<HalfEdge>& halfEdges, const QVector<QVector3D>& vertices,
                                   const OverlapMap* overlap, const Poll& poll);

    static bool boxesMeet(const QVector3D& lowA, const QVector3D& highA, const QVector3D& lowB, const QVector3D& highB,
                          float slack);
    // A shell that encloses room: not a triangle and its back, whose two halves cancel.
    static bool enclosesRoom(const Shell& shell);
};
