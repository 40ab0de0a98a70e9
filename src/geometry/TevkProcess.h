#pragma once

#include "HalfEdge.h"

#include <QVector>
#include <vector>

class TevkModelInstance;

// A point of a traced outline; the fourth word is padding the outline never touches.
struct tagPoint3D
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float reserved = 0.0f;
};

// Traces the closed outlines in which the plane z = h cuts a mesh given as half-edges and points.
// An early form of the contour slicer. The outline's y runs the other way round from the mesh's.
class TevkProcess
{
public:
    explicit TevkProcess(TevkModelInstance* instance);

    // The crossing of a-b with z = h, y mirrored. Always true.
    static bool CrossZ(const tagPoint3D& a, const tagPoint3D& b, float h, tagPoint3D& out);
    // Appends the outlines at height h. False, with the outline list emptied, when the plane
    // runs along an edge of a triangle that is not itself horizontal.
    bool GetOutLine(std::vector<HalfEdge>& halfEdges, std::vector<tagPoint3D>& points, float h);

    const QVector<QVector<tagPoint3D>>& getOutlines() const { return m_outlines; }

private:
    QVector<QVector<tagPoint3D>> m_outlines;
    TevkModelInstance* m_instance = nullptr; // not owned, not used
};
