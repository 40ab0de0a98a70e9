#include "TevkSupportData.h"

#include <QMatrix4x4>

TevkSupportData::TevkSupportData() = default;

TevkSupportData::~TevkSupportData() = default;

void TevkSupportData::accept(TevkNodeVistor& visitor)
{
    acceptAs(visitor, *this);
}

TevkBoundingBoxf TevkSupportData::computeBoundingBox(const QMatrix4x4& matrix)
{
    TevkBoundingBoxf box;
    if (!m_vertices)
        return box;
    for (const QVector3D& v : qAsConst(*m_vertices))
        box.expandBy(matrix.map(v));
    return box;
}
