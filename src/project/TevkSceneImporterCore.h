#pragma once

#include "SliceSegment.h"
#include "TevkReadControl.h"
#include "TevkSupportTreeData.h"
#include "TevkXmlWalk.h"

#include <QHash>
#include <QMap>
#include <QQuaternion>
#include <QSharedPointer>
#include <QString>
#include <QVector3D>
#include <QVector>
#include <QXmlStreamReader>

class QIODevice;
class QuaZip;
class TevkInflateGuard;

// The project file reader below the importer: reads the archive and its XML document into plain
// records (mesh arrays, placements, support records, height ranges) without making any scene
// node, so that it can be driven from a byte buffer. The importer above turns the records into
// instances and has the support strategy build the support parts.
//
// The document is walked as a stream, element by element, by the walk the model readers use
// (TevkXmlWalk); names it does not know are passed over while their children still come back to
// the enclosing walk. A document that breaks off or is not well-formed ends every open walk
// quietly: what was read before the fault is kept and the result says it is damaged.
class TevkSceneImporterCore
{
public:
    struct ObjectData
    {
        QString unit;
        int mirrorFlag = 0;               // TevkModelInstance::MirrorBits
        QVector3D position;               // mm in the unit of the instance
        QQuaternion attitude;             // identity when the file has no rotation
        QVector3D scale{1, 1, 1};         // factors
        TevkSupportTreeDataList supports; // records in reading order, linked; empty when none
    };
    struct ModelData
    {
        QString name;
        QSharedPointer<QVector<QVector3D>> vertices;   // null when the file has no vertex list
        QSharedPointer<QVector<unsigned int>> indices; // null when the file has no triangle list
        QVector<ObjectData> objects;
    };
    struct Scene
    {
        QVector<ModelData> models;
        QVector<SliceSegment> segments; // bottom range first
        int selectedSegment = -1;       // index into segments, -1 when none
        QString printerType;
        QString version;        // the file's Version attribute
        bool newVersion = true; // rotations are stored as Euler angles
        bool damaged = false;   // the document broke off or is not well-formed
        // Something the file holds was left out because a value of it is not a finite number or
        // lies outside its range: objects, supports, links between supports, height ranges or
        // triangles. The log has one warning naming the file and what was left out.
        bool dropped = false;
    };

    // A legacy height range entry: boundaries rather than ranges.
    struct OldSegment
    {
        int resinType = 0;
        float pixelShrink = 0.0f;
        bool flicker = false;
        float flickerValue = 0.0f;
        float flickerRatio = 0.0f;
        int ledPower = 250;
        double ratio = 0.0;
        double thickness = 0.0;
        float exposure = 0.0f;
        int cooldown = 0;
        int speed = 0;
        int height = 0;
        int infill = 0;
        bool pause = false;
        bool jvx = false;
    };

    // Support elements in one file beyond this fail the file. The program saves plates of
    // 100 000 supports and opens them again; building the parts of a support costs about ten
    // kilobytes, so this keeps the parts of a file within a few gigabytes.
    static constexpr int kMaxSupports = 250000;
    // Base points of one object beyond this make its supports unreadable. A raft has a point
    // under every foot, so it may have as many as there are supports.
    static constexpr int kMaxBasePoints = kMaxSupports;
    // Height ranges in one list beyond this fail the file: more than a plate has layers.
    static constexpr int kMaxSegments = 100000;
    // The bounds of a stored placement. A scale outside them is no scale the size panel (0.001
    // to 1000) or a change of unit (25.4) can give; a translation beyond a kilometre is no place
    // on a build plate.
    static constexpr double kMinScale = 1e-5;
    static constexpr double kMaxScale = 1e5;
    static constexpr double kMaxTranslation = 1e6; // mm
    // The bounds of a height range: a layer from a thousandth of a millimetre to one millimetre
    // (the printers take 0.01 to 0.3, resins of the user up to 0.5), an exposure of up to an
    // hour, ratios within the model's height. The slicer may refuse less; this refuses what is
    // no layer at all.
    static constexpr double kMinThickness = 0.001; // mm
    static constexpr double kMaxThickness = 1.0;   // mm
    static constexpr double kMaxExposure = 3600.0; // s
    // The first three parts of this version are compared; newer files store Euler angles.
    static const char* const kReferenceVersion;

    TevkSceneImporterCore(const TevkReadControl& control, const QString& name);

    // A lower bound on the supports of a file than kMaxSupports, as tests and the fuzz harness
    // set it.
    void setMaxSupports(int count) { m_maxSupports = count; }

    // device: a closed file or buffer holding the archive. On failure or cancellation the scene
    // is left untouched; the reason of a failure is in the log.
    TevkReadControl::Status read(QIODevice* device, Scene* scene);
    static TevkReadControl::Status readBuffer(const QByteArray& bytes, const TevkReadControl& control, Scene* scene);

    static bool checkNewVersion(const QString& version);
    // The stored rotation of an older file (degrees about the fixed axes, X first) as an attitude.
    static QQuaternion oldRotation(const QVector3D& degrees);
    // Euler angles (pitch, yaw, roll) in degrees of a quaternion, as older files need them.
    static QVector3D quaternionToEuler(const QQuaternion& q);

private:
    struct Abort
    {
        TevkReadControl::Status status;
    };

    void fail(const QString& why);
    void readDocument(QuaZip& zip);
    bool readToEndElement(const char* name);
    bool isElement(const char* name) const;
    void checkCancel() const;

    void parsePrinter();
    void parseResource();
    void parseModel();
    void parseMesh(ModelData& model);
    QSharedPointer<QVector<QVector3D>> parseVertexes();
    QSharedPointer<QVector<unsigned int>> parseTriangles();
    QVector<ObjectData> parseObjects();
    bool parseObject(ObjectData& object); // false: the object is left out
    void parseTransform(ObjectData& object, QVector3D& rotation);
    QVector3D parseAttr3D() const;

    void parseSupport(TevkSupportTreeDataList& nodes);
    void parseBase(TevkSupportTreeDataList& nodes);
    void linkSupports();
    bool checkSupports(const TevkSupportTreeDataList& nodes, QString* why) const;
    static bool checkPlacement(const ObjectData& object, const QVector3D& rotation, QString* why);
    static bool checkSegments(const QVector<SliceSegment>& segments, QString* why);
    void keepFiniteGeometry(ModelData& model);

    void parseSlice();
    QVector<SliceSegment> parseNewSegments(int* selected);
    SliceSegment parseNewSegment() const;
    QVector<SliceSegment> parseSegments(int* selected);
    OldSegment parseSegment() const;

    QString readText();
    // Notes something left out, for the one warning of the file.
    void leaveOut(const QString& what);
    void grant(qint64 bytes);
    int attrInt(const char* name, int missing = 0) const;
    double attrDouble(const char* name) const;
    float attrFloat(const char* name) const;
    QString attrText(const char* name) const;

    const TevkReadControl& m_control;
    QString m_name; // the file, for the log
    QXmlStreamReader m_reader;
    TevkXmlWalk m_walk{m_reader};
    TevkInflateGuard* m_guard = nullptr; // of the document being read: its records grant it room
    QString m_entryName;
    bool m_sawScene = false;
    Scene m_scene;

    QMap<QString, int> m_leftOut; // what was left out, and how often
    int m_supportCount = 0;       // Support elements of the file so far
    int m_maxSupports = kMaxSupports;
    int m_objectCount = 0; // Object elements of the file so far

    // Per object: the record that carries each support index (a chain's body or a brace), each
    // body that continues into another support and the index it names, the supports each brace
    // joins, and the source of indices for braces stored without one.
    QHash<int, QSharedPointer<TevkSupportTreeData>> m_supportNodes;
    struct NextLink
    {
        QSharedPointer<TevkSupportTreeData> upper;
        int next = -1;
    };
    QVector<NextLink> m_nextLinks;
    struct BraceEnds
    {
        QSharedPointer<TevkSupportTreeData> brace;
        int first = -1;
        int second = -1;
    };
    QVector<BraceEnds> m_braceEnds;
    int m_autoIndex = 0;
    bool m_baseOverflow = false; // a Foundation of this object held too many points
};
