#pragma once

// Stand-in for the mesh record in the fuzz builds: the importers only hand it their arrays and
// the unit, so the scene graph and OpenGL stay out of the fuzzer. Same accessors as the real one.

#include <QSharedPointer>
#include <QString>
#include <QVector3D>
#include <QVector>

class TevkModelData
{
public:
    void setVertexArray(const QSharedPointer<QVector<QVector3D>>& vertices) { m_vertices = vertices; }
    QVector<QVector3D>* getVertexArray() const { return m_vertices.data(); }
    void setIndiceArray(const QSharedPointer<QVector<unsigned int>>& indices) { m_indices = indices; }
    QVector<unsigned int>* getIndexArray() const { return m_indices.data(); }
    void setValueUnit(const QString& unit) { m_valueUnit = unit; }
    QString getValueUnit() const { return m_valueUnit; }

private:
    QSharedPointer<QVector<QVector3D>> m_vertices;
    QSharedPointer<QVector<unsigned int>> m_indices;
    QString m_valueUnit;
};
