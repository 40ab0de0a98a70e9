#pragma once

#include "TevkSceneWriteInfo.h"

#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QVector3D>
#include <QVector>
#include <QXmlStreamWriter>

#include <atomic>
#include <memory>

class QIODevice;
class TevkProgressHandler;

// Writes the project file (".tevk": a zip archive whose one entry, "scene.info", is the XML
// document of the plate) on the workspace worker thread, from the snapshot that the request
// carries (TevkSceneSnapshot takes it on the GUI thread): it reads nothing of the scene. Every
// request ends with exactly one of writeFileFinished() / prepareSceneFileFinished() (success),
// writeFileCanceled() or writeFileFailed(). The document goes to a temporary file beside the target, which replaces the
// target by one rename only once every byte is known to be on disk, so a failed or cancelled save
// leaves the previous project exactly as it was.
class TevkSceneExporter : public QObject
{
    Q_OBJECT
public:
    // Thrown by the writing steps to abandon a write.
    enum WriterStatus
    {
        Cancelled = 0,
        Failed = 1 // the output device reported a write error
    };

    // One entry of the legacy list of height ranges.
    struct SliceOldSegment
    {
        int resinType = 0;
        float pixelShrink = 0.0f;
        bool flicker = false;
        float flickerValue = 1.0f;
        float flickerRatio = 0.0f;
        int ledPower = 250;
        double ratio = 1.0; // lower bound of the range as a fraction of the model height; 1 for the head entry
        double thickness = 0.1;
        float exposure = 2.0f;
        int cooldown = -1;
        int speed = 0;
        int height = 0; // tenths of a millimetre
        int hollowing = 0;
        bool pause = false;
        bool jvx = false;
        double offsetX = 1.0; // kept, not written
        double offsetY = 1.0;
    };

    explicit TevkSceneExporter(QObject* parent = nullptr);
    ~TevkSceneExporter() override;

    // Callable from any thread; the write in progress stops at its next vertex or triangle.
    void cancel();
    // A token for the next request's info; thread-safe.
    TevkCancelTokens::Token makeCancelToken();

public slots:
    void onWriteSceneFile(TevkDB::TevkSceneWriteInfo info);
    // The same file for the model upload, under the title "Prepare: ".
    void onPrepareSceneFile(TevkDB::TevkSceneWriteInfo info);

signals:
    void writeFileFinished();
    void prepareSceneFileFinished();
    void writeFileCanceled();
    void writeFileFailed(QString reason);
    // Just before writeFileFinished() or prepareSceneFileFinished(): the file holds the plate
    // but for count supports whose chains break what the format expects (TevkSceneSnapshot
    // left them out, each with a warning). A success, but not the whole plate.
    void supportsLeftOut(int count);
    void closeWindow();                                     // kept for the workspace's connections; never emitted
    void PercentCompletedUpdate(QString info, int percent); // progress goes through the handler

protected:
    // Test seams: the device the document is written through (the zip entry by default; a
    // replacement must pass the bytes on to it) and the progress handler of each write.
    virtual QIODevice* outputDevice(QIODevice* entry);
    virtual TevkProgressHandler* createProgressHandler();

private:
    enum class Outcome
    {
        Written,
        Cancelled,
        Failed
    };

    // Writes and answers with done, writeFileCanceled() or writeFileFailed().
    void run(const TevkDB::TevkSceneWriteInfo& info, const QString& title, void (TevkSceneExporter::*done)());
    Outcome write(const TevkDB::TevkSceneWriteInfo& info, const QString& title, QString& error);
    bool writeArchive(const QString& tmpPath, QString& error); // throws WriterStatus
    void writePreprocess(const TevkDB::TevkSceneWriteInfo& info);
    void checkpoint(); // throws WriterStatus

    void writeScene();
    void writePrinter();
    void writeModels();
    void writeModel(const TevkDB::TevkModelSnapshot& model);
    void writeVertexes(const QVector<QVector3D>& vertices);
    void writeTriangles(const QVector<unsigned int>& indices);
    void writeObject(const TevkDB::TevkObjectSnapshot& object);
    void writeUnit(const QString& unit);
    void writeMirrorInfo(int flag);
    void writeTransfrom(const TevkDB::TevkObjectSnapshot& object);
    void writeSupports(const QVector<TevkDB::TevkSupportElement>& supports);
    void writeSupport(const TevkDB::TevkSupportElement& support);
    void writeHeadType(const TevkDB::TevkSupportElement& support);
    void writeBase(const TevkDB::TevkBaseElement& base);
    void insertBaseData(const QVector3D& point);
    void writeSegments();
    void writeNewSegments();
    void writeSegment(const SliceOldSegment& segment);
    void writeNewSegment(const SliceSegment& segment);
    void writeAttr3D(const char* name, const QVector3D& v);
    void writeAttr2d(const char* name, double top, double bottom);
    void writeTextElement(const char* name, const QString& text);

    std::unique_ptr<QXmlStreamWriter> m_xml; // one per write: its error flag never outlives the write
    std::unique_ptr<TevkProgressHandler> m_progress;
    const QVector<TevkDB::TevkModelSnapshot>* m_models = nullptr; // of the request being written
    QVector<SliceSegment> m_segments;
    int m_selectedSegment = -1;
    QString m_printerType;
    TevkCancelTokens m_tokens;        // of the requests sent and not yet answered
    TevkCancelTokens::Token m_cancel; // of the running write
};
