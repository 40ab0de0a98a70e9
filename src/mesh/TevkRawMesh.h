#pragma once

#include <QString>
#include <QVector3D>
#include <QVector>

// Triangles as a byte-level reader hands them back before they reach a mesh record: positions may
// repeat (the loader welds them later), three indices per triangle, every index below the vertex count.
struct TevkRawMesh
{
    QVector<QVector3D> vertices; // in the file's length unit
    QVector<unsigned int> indices;
    QString unit;         // the file's unit name, as written
    bool hasUnit = false; // false: the file names no unit, the caller keeps its default
};
