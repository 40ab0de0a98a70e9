#pragma once

#include "TevkLargeArray.h"
#include "TevkVertexWelder.h"

#include <QVector3D>
#include <QVector>
#include <memory>

// Welds a triangle soup into an indexed mesh: each corner, in order, takes the index of the first
// stored position within the weld tolerance (TevkVertexWelder), or is stored as a new vertex.
// Until both outputs are set it welds nothing.
class TevkUnifyVertFunctor
{
public:
    // A fresh welder for each output array: nothing stored for one mesh is welded against the next.
    void setOutputVertexArray(QVector<QVector3D>* vertices)
    {
        m_vertices = vertices;
        m_welder.reset(vertices ? new TevkVertexWelder(*vertices) : nullptr);
    }
    QVector<QVector3D>* getOutputVertexArray() const { return m_vertices; }
    void setOutputIndexArray(QVector<unsigned int>* indices) { m_indices = indices; }
    QVector<unsigned int>* getOutputIndexArray() const { return m_indices; }

    // Room for a mesh of this many corners (set the outputs first).
    void reserve(int corners)
    {
        if (m_indices)
            TevkLargeArray::reserve(*m_indices, corners);
        // Closed meshes have about one vertex for every six corners; both grow past that.
        if (m_vertices)
            TevkLargeArray::reserve(*m_vertices, corners / 5);
        if (m_welder)
            m_welder->reserve(corners / 5);
    }

    // Forgets the stored positions and the outputs, ready for the next mesh.
    void clear()
    {
        m_welder.reset();
        m_vertices = nullptr;
        m_indices = nullptr;
    }

    void operator()(const QVector3D& a, const QVector3D& b, const QVector3D& c)
    {
        if (!m_welder || !m_indices)
            return;
        m_indices->append(m_welder->weld(a));
        m_indices->append(m_welder->weld(b));
        m_indices->append(m_welder->weld(c));
    }

    // The hash buckets a coming triangle will look at.
    void prefetch(const QVector3D& a, const QVector3D& b, const QVector3D& c) const
    {
        if (!m_welder)
            return;
        m_welder->prefetch(a);
        m_welder->prefetch(b);
        m_welder->prefetch(c);
    }

private:
    std::unique_ptr<TevkVertexWelder> m_welder; // exists exactly while there is a vertex output
    QVector<QVector3D>* m_vertices = nullptr;   // filled, not owned
    QVector<unsigned int>* m_indices = nullptr; // filled, not owned
};
