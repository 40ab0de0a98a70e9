#pragma once

#include "TevkGenNormalFunctor.h"

#include <QVector3D>
#include <QVector>

// One unit normal per triangle, for the outward vote of the OBJ import. Normalised whatever the
// triangle's size, so that a model drawn in metres votes as well as one in millimetres; a
// triangle without area gets (0, 0, 0).
class TevkGenFaceNormalFunctor
{
public:
    void setOutputArray(QVector<QVector3D>* faceNormals) { m_faceNormals = faceNormals; }

    void operator()(const QVector3D& a, const QVector3D& b, const QVector3D& c)
    {
        if (m_faceNormals)
            m_faceNormals->append(TevkGenNormalFunctor::unitNormal(a, b, c));
    }

private:
    QVector<QVector3D>* m_faceNormals = nullptr; // filled, not owned
};
