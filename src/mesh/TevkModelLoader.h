#pragma once

#include "SliceSegment.h"
#include "TevkCancelTokens.h"
#include "TevkSceneHandles.h"
#include "TevkSceneReader.h"

#include "TevkUnifyVertFunctor.h"
#include "TriangleFunctor.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVector>
#include <atomic>
#include <vector>

class BaseImporter;
class TevkGroup;
class TevkModelData;
class TevkModelInstance;
class TevkProgressHandler;
class TevkSupportInstance;

// Turns model files into meshes ready to place, on the workspace worker thread: for each file it
// picks an importer, reads the raw triangles, welds them, drops collapsed triangles, recentres the
// mesh, derives normals, picking colours, half-edges and face records, decides whether the mesh is
// closed and stands a new instance of it on the plate. The whole batch is answered in one signal.
//
// Every request ends with exactly one signal: loadModels with loadModelFinished or taskCanceled.
//
// Each request carries a cancel token of its own, made by makeCancelToken() on the GUI thread when
// the request is sent. cancel() sets the token of every request sent and not yet answered, the
// one running and those still queued behind it; a request sent after cancel() is not touched.
class TevkModelLoader : public QObject
{
    Q_OBJECT
public:
    struct LoadItem
    {
        QSharedPointer<TevkModelInstance> instance; // its mesh record as child; null when not loaded
        spSupportInstanceList supports;             // null for model files
        spTevkGroup supportGroup;                   // null for model files
        // As requested; for an object of a project the stored model name, which is display
        // text only and never to be opened.
        QString path;
        bool closed = false; // every half-edge has a twin
        bool loaded = false; // read and built
        // What the user should be told about a loaded model beyond its arrival (the picking
        // limit); empty: nothing.
        QString notice;
        // Why a model file was not loaded, as the log gives it after the file's name; empty when
        // it was loaded.
        QString reason;
    };
    using ModelInfo = QVector<LoadItem>; // one item per requested path, in order
    // A loaded project: its objects (models in file order, objects in model order), its height
    // ranges and the printer it was made for.
    struct SceneInfo
    {
        ModelInfo modelInfo;
        QVector<SliceSegment> segments; // bottom range first
        int selectedSegment = -1;       // -1 when none
        QString scenePath;              // as requested
        QString printerType;            // empty when the file names none
        // The document broke off or is not well-formed: what was read before the fault is here,
        // and the user must be told that something may be missing.
        bool damaged = false;
        // The reader left out objects, supports, height ranges or triangles whose values are out
        // of range (TevkSceneReader::SceneRecord::dropped): the user must be told.
        bool dropped = false;
    };
    // Thrown by a project reader; the values are those of the reader's status.
    enum LoaderStatus
    {
        LoadCanceled = 0,
        LoadFailed = 1
    };
    // Set: the request it was made for stops at its next check and answers taskCanceled.
    using CancelToken = TevkCancelTokens::Token;

    explicit TevkModelLoader(QObject* parent = nullptr);
    ~TevkModelLoader() override;

    // The token of a request about to be sent; cancel() reaches it from now until the request
    // has answered. Thread-safe; called on the sending (GUI) thread.
    CancelToken makeCancelToken();
    // Sets the token of every request made and not yet answered. Thread-safe.
    void cancel();

    // The project reader; installed once by the application before any project is opened, an
    // empty factory uninstalls. Thread-safe.
    static void setSceneReaderFactory(TevkSceneReader::Factory factory);

public slots:
    // A null token is a request that nothing cancels.
    void loadModels(QStringList modelNames, TevkModelLoader::CancelToken cancelToken);
    // Loads a project file. Ends with exactly one of loadSceneFinished, loadedFailed or
    // taskCanceled.
    void loadScene(QString sceneName, TevkModelLoader::CancelToken cancelToken);

signals:
    void loadModelFinished(TevkModelLoader::ModelInfo modelInfo);
    void loadSceneFinished(TevkModelLoader::SceneInfo sceneInfo);
    void loadedFailed();
    void taskCanceled();

protected:
    // The handler of one request, owned by the request. A test may hand in one of its own.
    virtual TevkProgressHandler* createProgressHandler();

private:
    enum class FileResult
    {
        Loaded,
        NotLoaded,
        Canceled
    };
    FileResult loadOne(const QString& path, int firstStep, TevkProgressHandler* handler, LoadItem& item,
                       QSharedPointer<TevkModelData>& record, const std::atomic_bool& cancel);
    void buildMesh(TevkModelData& record, int firstStep, TevkProgressHandler* handler, LoadItem& item,
                   const std::atomic_bool& cancel);
    BaseImporter* importerFor(const QString& path) const;
    void emptyPasses();
    // Normals, picking colours, connectivity and faces of a stored mesh, as model m of count in
    // the current step.
    FileResult completeStoredMesh(TevkModelData& record, int m, int count, TevkProgressHandler* handler, bool& closed,
                                  const std::atomic_bool& cancel);

    std::vector<BaseImporter*> m_importers; // owned
    TriangleFunctor<TevkUnifyVertFunctor> m_weld;
    TevkCancelTokens m_tokens; // of the requests made and not yet answered
};

Q_DECLARE_METATYPE(TevkModelLoader::LoadItem)
Q_DECLARE_METATYPE(TevkModelLoader::SceneInfo)
