#pragma once

#include <QVector3D>
#include <QVector>

// De-indexes a mesh: one position per triangle corner, in corner order, as the non-indexed draw
// call of a mesh record wants them.
class CollectVertexesFunctor
{
public:
    void operator()(const QVector3D& a, const QVector3D& b, const QVector3D& c)
    {
        m_vertexes.append(a);
        m_vertexes.append(b);
        m_vertexes.append(c);
    }

    QVector<QVector3D>& vertexes() { return m_vertexes; }
    const QVector<QVector3D>& vertexes() const { return m_vertexes; }

private:
    QVector<QVector3D> m_vertexes;
};
