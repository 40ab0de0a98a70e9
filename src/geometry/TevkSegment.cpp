/*
 * Derives the unit normal from the end points; CorrectPointOrder swaps the ends but leaves the
 * normal as it was.
 */
#include "TevkSegment.h"

#include "TevkPlanarGeometry.h"

#include <utility>

TevkSegment::TevkSegment(QVector2D s, QVector2D e) : start(s), end(e)
{
    FormNormal();
}

void TevkSegment::FormNormal()
{
    // From (0, 0) to (2, 0) this gives (0, 1) after normalizing.
    normal = QVector2D(-(end.y() - start.y()), end.x() - start.x());
    normal.normalize();
}

bool TevkSegment::CorrectPointOrder()
{
    const QVector2D middle = (start + end) * 0.5f;
    if (PointLineCompare(middle, normal, start) < 0)
        return false;
    std::swap(start, end);
    return true;
}

bool TevkSegment::lessthanX(TevkSegment* a, TevkSegment* b)
{
    return a->start.x() < b->start.x();
}
