#pragma once

#include "TevkRawMesh.h"
#include "TevkReadControl.h"
#include "TevkXmlWalk.h"

#include <QList>
#include <QMatrix4x4>
#include <QSharedPointer>
#include <QString>
#include <QXmlStreamReader>

#include <map>
#include <set>
#include <vector>

class QIODevice;
class QuaZip;
class TevkInflateGuard;

// The 3MF reader below the importer: finds the model part through the package relationships,
// reads its objects and flattens its build into one triangle list in build coordinates. Works on
// any device (a file or a byte buffer); the package's parts are read in memory, never extracted.
// A model part that cannot be read as written (not well-formed, a coordinate, corner or transform
// that does not parse, a corner that names no vertex) is refused, with its line in the log.
class Tevk3MFImporterCore
{
public:
    struct Mesh
    {
        QSharedPointer<QVector<QVector3D>> vertices = QSharedPointer<QVector<QVector3D>>::create();
        QSharedPointer<QVector<unsigned int>> indices = QSharedPointer<QVector<unsigned int>>::create();
    };
    struct Component
    {
        quint32 objectId = 0;
        QMatrix4x4 transform; // component coordinates to its object's
    };
    struct Object
    {
        std::vector<Component> components;
        QList<Mesh> meshes;
    };

    // The relationship type that names the model part of a package.
    static const char* const kModelRelationshipType;
    // Components nested deeper than this are not followed.
    static constexpr int kMaxNesting = 64;

    Tevk3MFImporterCore(const TevkReadControl& control, const QString& name);

    // device is a closed file or buffer holding the package. On failure or cancellation out is
    // left untouched.
    TevkReadControl::Status read(QIODevice* device, TevkRawMesh* out);
    static TevkReadControl::Status readBuffer(const QByteArray& bytes, const TevkReadControl& control,
                                              TevkRawMesh* out);

    // Twelve numbers of the 3MF core format (row vectors) as a matrix for column vectors.
    // Returns false when the text does not hold exactly twelve numbers.
    static bool parseTransform(const QString& text, QMatrix4x4* matrix);

private:
    struct Abort
    {
        TevkReadControl::Status status;
    };

    QString getModelFile(QuaZip& zip);
    static QString parseRelationships(QIODevice* device);
    void load3MF(QuaZip& zip, TevkRawMesh* out);
    void parseObject();
    Mesh parseMesh();
    QSharedPointer<QVector<QVector3D>> parseVertices();
    QVector3D parseVertex();
    QSharedPointer<QVector<unsigned int>> parseTriangles();
    void parseComponents(std::vector<Component>& components);
    Component parseComponent();
    void parseBuild(TevkRawMesh* out);
    void parseItem(QVector<QVector3D>* vertices, QVector<unsigned int>* indices);
    QMatrix4x4 readTransform();
    quint32 readUInt(const QString& attribute) const;
    // A corner that is missing or not a number refuses the file, and so does a coordinate
    // that is not a number; a coordinate left out reads as 0.
    quint32 readIndex(const QString& attribute);
    float readFloat(const QString& attribute);
    void loadObject(quint32 id, const QMatrix4x4& m, QVector<QVector3D>* vertices, QVector<unsigned int>* indices,
                    std::vector<quint32>& path);
    void checkCancel(const char* message);
    [[noreturn]] void fail(const QString& why);
    [[noreturn]] void failInflated(const QString& part, const TevkInflateGuard& guard);

    const TevkReadControl& m_control;
    QString m_name;
    QXmlStreamReader m_reader;
    TevkXmlWalk m_walk{m_reader};
    qint64 m_parsedVertices = 0;
    qint64 m_placements = 0;
    std::set<quint32> m_unknownIds; // ids already reported, once each
    std::set<quint32> m_cycleIds;
    bool m_depthWarned = false;
    std::map<quint32, Object> m_objects;
    // The highest corner of the mesh being read and the line of its triangle; 0: no triangle yet.
    unsigned int m_highestCorner = 0;
    qint64 m_highestCornerLine = 0;
};
