#pragma once

#include "SliceSegment.h"
#include "TevkSceneHandles.h"

#include <QSharedPointer>
#include <QString>
#include <QVector>

#include <atomic>
#include <functional>
#include <memory>

class TevkModelData;
class TevkModelInstance;
class TevkProgressHandler;

// What the loader needs of a project file reader. The reader sits above the support libraries,
// whose records and strategy it uses, so the loader reaches it through this interface and a
// factory the application installs (TevkModelLoader::setSceneReaderFactory).
class TevkSceneReader
{
public:
    // One placed object of a stored model.
    struct ObjectRecord
    {
        QSharedPointer<TevkModelInstance> instance; // transform, unit and mirror set; the model's mesh as child
        spSupportInstanceList supports;             // null when none were built
        spTevkGroup supportGroup;                   // null when none were built
        QString name;
    };
    struct ModelRecord
    {
        QSharedPointer<TevkModelData> modelData; // vertex and index arrays only; indices checked
        QVector<ObjectRecord> objects;           // in file order
        QString name;                            // as stored: display text, never a path
    };
    struct SceneRecord
    {
        QVector<ModelRecord> models;    // in file order
        QVector<SliceSegment> segments; // bottom range first
        int selectedSegment = -1;       // index into segments, -1 when none
        QString printerType;            // empty when the file names none
        bool damaged = false;           // the document broke off: what was read before is here
        // Values out of range or not finite made the reader leave something out: objects, their
        // supports or links between them, height ranges, triangles. The log names the file and
        // what was left out; the user should be told that the plate is not all the file holds.
        bool dropped = false;
    };
    using Factory = std::function<std::unique_ptr<TevkSceneReader>()>;

    virtual ~TevkSceneReader() = default;

    // Not owned; reports the read as the fraction of the handler's current step.
    virtual void setProgressHandler(TevkProgressHandler* handler) = 0;
    // Polled while reading; not owned; null: never cancelled.
    virtual void setCancelSource(const std::atomic_bool* cancel) = 0;
    // Throws TevkModelLoader::LoaderStatus: LoadFailed (the reason is in the log) or
    // LoadCanceled.
    virtual SceneRecord readScene(const QString& path) = 0;
};
