#pragma once

#include <QVector>

// Drops the triangles that welding collapsed: a triangle with two equal indices has no area and no
// proper edges, and would give the connectivity pass a corner that meets itself.
class TevkTriangleCheckFunctor
{
public:
    void setOutputIndexArray(QVector<unsigned int>* indices) { m_indices = indices; }
    QVector<unsigned int>* getOutputIndexArray() const { return m_indices; }

    void operator()(unsigned int a, unsigned int b, unsigned int c)
    {
        if (a == b || b == c || a == c || !m_indices)
            return;
        m_indices->append(a);
        m_indices->append(b);
        m_indices->append(c);
    }

private:
    QVector<unsigned int>* m_indices = nullptr; // filled, not owned
};
