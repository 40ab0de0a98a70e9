#pragma once

#include "TevkOBJTriangulation.h"
#include "TevkRawMesh.h"
#include "TevkReadControl.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class QIODevice;

// The OBJ reader below the importer: statements to vertices and polygon faces, faces to
// triangles, triangles turned to face outward. Works on any readable device (a file or a byte
// buffer), so that it can be driven without a mesh record.
class TevkOBJImporterCore
{
public:
    // Reads the whole OBJ text of device (open for reading), triangulates and orients it.
    // name only labels the diagnostics. On failure or cancellation out is left untouched.
    static TevkReadControl::Status read(QIODevice* device, const QString& name, const TevkReadControl& control,
                                        TevkRawMesh* out);
    static TevkReadControl::Status readBuffer(const QByteArray& bytes, const TevkReadControl& control,
                                              TevkRawMesh* out);

    // Statements to vertices and triangles (no orientation yet). Lines end in LF, CR LF or CR;
    // a device open in text mode is read as bytes all the same, so that no CR is lost.
    static TevkReadControl::Status loadOBJ(QIODevice* device, const QString& name, const TevkReadControl& control,
                                           QVector<QVector3D>* vertices, QVector<unsigned int>* indices);
    // One unit normal per vertex: the normalised sum of the unit normals of its triangles.
    static QVector<QVector3D> genVertexNorm(const QVector<QVector3D>& vertices, const QVector<unsigned int>& indices);
    // True when the extreme vertices of the mesh vote that its triangles face inward.
    static bool isInsideOut(const QVector<QVector3D>& vertices, const QVector<QVector3D>& normals);
    // Every triangle (a, b, c) as (a, c, b).
    static QVector<unsigned int> flipMesh(const QVector<unsigned int>& indices);

private:
    struct ReadState;
    static bool processStatement(const QStringList& words, ReadState& state, const QString& name);
};
