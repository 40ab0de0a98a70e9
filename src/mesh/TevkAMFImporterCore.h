#pragma once

#include "TevkRawMesh.h"
#include "TevkReadControl.h"
#include "TevkXmlWalk.h"

#include <QList>
#include <QMatrix4x4>
#include <QSharedPointer>
#include <QString>
#include <QXmlStreamReader>

#include <array>
#include <map>
#include <set>
#include <vector>

class QIODevice;
class TevkInflateGuard;

// The AMF reader below the importer: the document (plain or as the first entry of a zip archive)
// to a table of objects and constellations, and the table to one triangle list. Works on any
// device (a file or a byte buffer); zip entries are read in memory, never extracted. A document
// that cannot be read as written (not well-formed, a number or index that does not parse, a
// corner that names no vertex) is refused, with its line in the log.
class TevkAMFImporterCore
{
public:
    using Triangle = std::array<quint32, 3>; // vertex indices within one mesh, from 0

    struct Mesh
    {
        QSharedPointer<QVector<QVector3D>> vertices = QSharedPointer<QVector<QVector3D>>::create();
        QList<QSharedPointer<QVector<Triangle>>> volumes;
    };
    struct Object
    {
        QList<Mesh> meshes;
    };
    struct Instance
    {
        quint32 objectId = 0;
        QMatrix4x4 placement; // object coordinates to the constellation's
    };
    struct Constellation
    {
        QList<Instance> instances;
    };
    struct Model
    {
        QSharedPointer<Constellation> constellation; // null for an object
        QSharedPointer<Object> object;               // null for a constellation
        quint32 id = 0xFFFFFFFF;
    };

    // Nested constellations deeper than this are not followed.
    static constexpr int kMaxNesting = 64;

    TevkAMFImporterCore(const TevkReadControl& control, const QString& name);

    // device is a closed file or buffer: it is read as a zip archive when it is one, as an AMF
    // document otherwise. On failure or cancellation out is left untouched.
    TevkReadControl::Status read(QIODevice* device, TevkRawMesh* out);
    static TevkReadControl::Status readBuffer(const QByteArray& bytes, const TevkReadControl& control,
                                              TevkRawMesh* out);

private:
    struct Abort
    {
        TevkReadControl::Status status;
    };

    // guard: the device itself when the document inflates through one, else null.
    void parseAMFFile(QIODevice* device, qint64 documentBytes, const TevkInflateGuard* guard, TevkRawMesh* out);
    Model parseObject();
    Model parseConstellation();
    Mesh parseMesh();
    QSharedPointer<QVector<QVector3D>> parseVertices();
    QVector3D parseVertex();
    QVector3D parseCoordinates();
    QSharedPointer<QVector<Triangle>> parseVolume();
    Triangle parseTriangle();
    Instance parseInstance();
    float parseNumber();
    quint32 parseIndex();
    quint32 readId(const QString& attribute) const;
    void parseModel(QVector<QVector3D>* vertices, QVector<unsigned int>* indices, const Model& model,
                    const QMatrix4x4& m, std::vector<quint32>& path);
    void checkCancel();
    [[noreturn]] void fail(const QString& why);
    // Refuses a zipped document that does not read as an archive, named for what the file is.
    [[noreturn]] void failArchive(QIODevice* device);

    const TevkReadControl& m_control;
    QString m_name;
    QXmlStreamReader m_reader;
    TevkXmlWalk m_walk{m_reader};
    qint64 m_parsedVertices = 0;
    qint64 m_placements = 0;
    std::set<quint32> m_unknownIds; // ids already reported, once each
    std::set<quint32> m_cycleIds;
    bool m_depthWarned = false;
    std::map<quint32, Model> m_models;
    // The highest corner of the mesh being read and the line of its triangle; 0: no triangle yet.
    quint32 m_highestCorner = 0;
    qint64 m_highestCornerLine = 0;
};
