#pragma once

#include "BaseImporter.h"
#include "TevkReadControl.h"

#include <QVector3D>
#include <QVector>

class QIODevice;

// Reads OBJ files: vertex positions and polygon faces, triangulated and turned to face outward.
// Texture coordinates, normals, groups and materials are ignored. The reading itself is
// TevkOBJImporterCore's; this class ties it to the importer framework and the mesh record.
class TevkOBJImporter : public BaseImporter
{
public:
    bool canRead(const QString& path) const override;

    // Fills the mesh record's vertex and index arrays from the open device; throws ImportStatus.
    void loadOBJ(QIODevice* device, const QString& name, TevkModelData* model);
    // normals receives one unit normal per vertex of the mesh record.
    void genVertexNorm(TevkModelData* model, QVector<QVector3D>* normals);
    // Reverses the mesh when its extreme vertices vote that it faces inward; true when it did.
    bool flipNormalsOutside(TevkModelData* model, QVector<QVector3D>* normals);
    void flipMesh(TevkModelData* model);

protected:
    void internalReadFile(const QString& path, TevkModelData* model) override;
    void internalReadBuffer(const QByteArray& bytes, const QString& name, TevkModelData* model) override;
};
