#pragma once

#include <QtGlobal>
#include <array>
#include <vector>

// Gathers triangles as index triples in the winding they come in: the side walls of extruded
// outlines are built already facing outward.
class CollectTriangleIndicesFunctorEdge
{
public:
    using Triple = std::array<quint32, 3>;

    void setOutput(std::vector<Triple>* triangles) { m_triangles = triangles; }
    std::vector<Triple>* getOutput() const { return m_triangles; }

    void operator()(unsigned int a, unsigned int b, unsigned int c)
    {
        if (a == b || b == c || a == c || !m_triangles)
            return;
        m_triangles->push_back(Triple{a, b, c});
    }

private:
    std::vector<Triple>* m_triangles = nullptr; // filled, not owned
};
