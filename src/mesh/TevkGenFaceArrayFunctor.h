#pragma once

#include "FacetTri.h"

#include <QSharedPointer>
#include <vector>

// Numbers the triangles: triangle t's face record points at its first half-edge 3t. Collapsed
// triangles are numbered too, so that the count stays aligned with the index array it is run on.
class TevkGenFaceArrayFunctor
{
public:
    void setFaceArray(const QSharedPointer<std::vector<FacetTri>>& faces) { m_faces = faces; }
    QSharedPointer<std::vector<FacetTri>> getFaceArray() const { return m_faces; }
    unsigned int getCounter() const { return m_counter; }

    void operator()(unsigned int, unsigned int, unsigned int)
    {
        if (m_faces)
            m_faces->push_back(FacetTri{3u * m_counter});
        ++m_counter;
    }

private:
    QSharedPointer<std::vector<FacetTri>> m_faces;
    unsigned int m_counter = 0;
};
