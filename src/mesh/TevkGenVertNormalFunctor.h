#pragma once

#include <QVector3D>
#include <QVector>

// Adds the unit normal of triangle t (from a face-normal list made over the same triangles in the
// same order) to the normals of its three vertices; the sum is unweighted.
class TevkGenVertNormalFunctor
{
public:
    void setFaceNormals(const QVector<QVector3D>* faceNormals) { m_faceNormals = faceNormals; }
    void setOutputArray(QVector<QVector3D>* vertexNormals) { m_vertexNormals = vertexNormals; }

    void operator()(unsigned int a, unsigned int b, unsigned int c)
    {
        const int t = m_triangle++;
        if (!m_faceNormals || !m_vertexNormals || t >= m_faceNormals->size())
            return;
        const QVector3D n = m_faceNormals->at(t);
        const unsigned int count = unsigned(m_vertexNormals->size());
        for (unsigned int v : {a, b, c}) {
            if (v < count)
                (*m_vertexNormals)[int(v)] += n;
        }
    }

private:
    const QVector<QVector3D>* m_faceNormals = nullptr; // not owned
    QVector<QVector3D>* m_vertexNormals = nullptr;     // filled, not owned; one entry per vertex
    int m_triangle = 0;
};
