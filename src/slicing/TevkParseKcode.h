#pragma once

#include "TevkSliceLayerInfo.h"

#include <QByteArray>
#include <QSharedPointer>
#include <QString>
#include <QVector>

#include <functional>

class QDomDocument;
class QDomElement;
class QIODevice;
class TevkRSATools;

// Reads an image-job package (a zip of task.xml, lcd.gcode and the layer images) back: the job
// values of its description and one parameter record per layer of its command file.
//
// Both entries are read straight out of the archive into memory, within fixed size caps; nothing
// is ever unpacked to disk, so no name inside the archive becomes a path and no file beside the
// package is touched. The entries are visited in archive order and the visit ends at the command
// file: a description stored after it is not read (the writers always store it first).
class TevkParseKcode
{
public:
    using LayerInfo = TevkSliceLayerInfo;
    using Layers = QSharedPointer<QVector<TevkSliceLayerInfo>>;

    // The facts of the description's "Job" element.
    struct JobInfo
    {
        QString name;
        QString previewImage;
        int layers = 0;
        int time = 0;        // s
        float volume = 0.0f; // mL
        float price = 0.0f;
        float weight = 0.0f;
    };

    // Larger entries are refused, whatever their header claims.
    static constexpr qint64 maxTaskBytes = 1 << 20;
    static constexpr qint64 maxCommandBytes = qint64(64) << 20;
    // A command line is one Base64 block (88 characters for the 512-bit key); anything much longer is no line of ours.
    static constexpr int maxLineBytes = 4096;
    // Records a description's profile may expand to.
    static constexpr int maxProfileLayers = 200000;
    // Element levels a description may nest. The writers nest three (Print, Job, name); the
    // margin is for other tools, and the bound keeps a small hostile file from costing minutes.
    static constexpr int maxTaskDepth = 32;

    explicit TevkParseKcode(const QString& packagePath);
    // The package as bytes (fuzzing, packages held in memory).
    static TevkParseKcode fromBytes(const QByteArray& package);

    // Deciphers with `cipher` (not owned; must outlive the reader) instead of the configured
    // public key.
    void setCipher(const TevkRSATools* cipher) { m_cipher = cipher; }

    // Appends one record per layer of the command file to `layers` (made when null). False, with
    // `layers` unchanged and errorString() set, when the package cannot be read, has no command
    // file, the command file is too large, a line of it does not decipher with the job key
    // (a job made with another key, or no key configured), or it holds no layer.
    bool executeParse(Layers& layers);

    // Reads the job values of task.xml; false, with errorString() naming the cause, when the
    // package holds no readable description before its command file.
    bool parseTask();
    // A description's bytes as a document; false, with `error` set, when they are no XML, expand
    // entities beyond the reader's limit or nest deeper than maxTaskDepth.
    static bool readDescription(const QByteArray& bytes, QDomDocument* document, QString* error = nullptr);
    // Reads the children of a "Job" element into the job values.
    bool parseValueFromJob(const QDomElement& job);
    JobInfo getJobInfo() const { return m_job; }

    // Records from a description's "Profile" element: one per layer of each "Segment" range, or
    // without segments the bottom and the plain values of its "Slice" up to `layerCount`.
    static void parseProfile(int layerCount, float modelHeight, const QDomElement& profile, Layers& layers);

    QString errorString() const { return m_error; }

    // Turns one line (its line end removed) into its command; false when the line does not decode.
    using LineDecoder = std::function<bool(const QByteArray& line, QString* command)>;

    // The per-layer walk over a command file: each image command ("M6054") closes the layer
    // whose platform moves ("G0 Z.. F..") and dwells ("G4 P..", cooldown while the light is
    // off, exposure while it is on) came before it. Fills thickness, cooldown, exposure, lift
    // speed and lift height; a layer with edge flicker also gets its flicker flag and the
    // exposure of both of its images. Lines end at LF, CR LF or a lone CR; blank lines are passed
    // over. A line that does not decode, a line longer than maxLineBytes or more than
    // maxCommandBytes in all fail the walk with `error` set and `layers` unchanged. A file without
    // layers is no failure here: the job reader decides what an empty walk means.
    static bool parseCommandLines(QIODevice& commandFile, QVector<LayerInfo>& layers, const LineDecoder& decode,
                                  QString* error = nullptr);
    // The same over enciphered lines.
    static bool parseCommands(QIODevice& commandFile, QVector<LayerInfo>& layers, const TevkRSATools& cipher,
                              QString* error = nullptr);

    // One line of the command file as its command text: the line deciphered with the job
    // cipher's public key (empty when the line is not a block of that key).
    static QString decodeCommandLine(const QByteArray& line);
    static QString decodeCommandLine(const QByteArray& line, const TevkRSATools& cipher);

private:
    TevkParseKcode() = default;

    // Visits the entries in archive order: keeps task.xml in memory and hands the opened command
    // file to `onCommandFile`, then stops. False when the archive cannot be read or has no command
    // file (or `onCommandFile` fails).
    bool visitEntries(const std::function<bool(QIODevice&)>& onCommandFile);
    void fail(const QString& why);
    bool failArchive(const QString& why); // the package itself cannot be read

    QString m_packagePath;
    QByteArray m_packageBytes;
    bool m_fromBytes = false;
    const TevkRSATools* m_cipher = nullptr;
    QByteArray m_task; // task.xml as read, empty until read
    bool m_taskRead = false;
    QString m_taskError;          // why the description that is there could not be read
    bool m_archiveFailed = false; // the last visit failed on the package itself
    JobInfo m_job;
    QString m_error;
};
