#pragma once

#include <QVector3D>
#include <QVector>
#include <cmath>

// Flat shading: every corner of a triangle gets the triangle's own unit normal, so that a shared
// vertex can still show the crease between two faces. A triangle without area gets (0, 0, 0).
class TevkGenNormalFunctor
{
public:
    void setOutputNormalArray(QVector<QVector3D>* normals) { m_normals = normals; }
    QVector<QVector3D>* getOutputNormalArray() const { return m_normals; }

    void operator()(const QVector3D& a, const QVector3D& b, const QVector3D& c)
    {
        if (!m_normals)
            return;
        const QVector3D normal = unitNormal(a, b, c);
        m_normals->append(normal);
        m_normals->append(normal);
        m_normals->append(normal);
    }

    // Normalised in double precision whatever the length: Qt's own normalisation leaves a vector
    // shorter than 1e-6 as it is, which would darken the small facets of a model drawn in metres.
    static QVector3D unitNormal(const QVector3D& a, const QVector3D& b, const QVector3D& c)
    {
        const QVector3D n = QVector3D::crossProduct(b - a, c - a);
        const double length = std::sqrt(double(n.x()) * n.x() + double(n.y()) * n.y() + double(n.z()) * n.z());
        if (!(length > 0.0) || !std::isfinite(length))
            return QVector3D();
        return QVector3D(float(n.x() / length), float(n.y() / length), float(n.z() / length));
    }

private:
    QVector<QVector3D>* m_normals = nullptr; // filled, not owned
};
