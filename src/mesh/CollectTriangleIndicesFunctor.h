#pragma once

#include <QtGlobal>
#include <array>
#include <vector>

// Gathers the triangles of tessellated polygons as index triples with their winding turned
// ((a, b, c) kept as (a, c, b)): the tessellator winds the other way round than the faces it fills.
class CollectTriangleIndicesFunctor
{
public:
    using Triple = std::array<quint32, 3>;

    void setOutput(std::vector<Triple>* triangles) { m_triangles = triangles; }
    std::vector<Triple>* getOutput() const { return m_triangles; }

    void operator()(unsigned int a, unsigned int b, unsigned int c)
    {
        if (a == b || b == c || a == c || !m_triangles)
            return;
        m_triangles->push_back(Triple{a, c, b});
    }

private:
    std::vector<Triple>* m_triangles = nullptr; // filled, not owned
};
