#pragma once

#include "TevkSceneHandles.h"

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
// cancel() may be called from any thread while a request runs.
class TevkModelLoader : public QObject
{
    Q_OBJECT
public:
    struct LoadItem
    {
        QSharedPointer<TevkModelInstance> instance; // its mesh record as child; null when not loaded
        spSupportInstanceList supports;             // null for model files
        spTevkGroup supportGroup;                   // null for model files
        QString path;                               // as requested
        bool closed = false;                        // every half-edge has a twin
        bool loaded = false;                        // read and built
        // What the user should be told about a loaded model beyond its arrival (the picking
        // limit); empty: nothing.
        QString notice;
    };
    using ModelInfo = QVector<LoadItem>; // one item per requested path, in order

    // Thrown by the project reader to end a request early: 0 cancelled, 1 failed.
    enum LoaderStatus
    {
        Canceled = 0,
        Failed = 1
    };

    explicit TevkModelLoader(QObject* parent = nullptr);
    ~TevkModelLoader() override;

    // Sets every cancel flag of the loader and its passes. Thread-safe.
    void cancel();
    // Clears them again; each request does so itself when it starts.
    void reset();

public slots:
    void loadModels(QStringList modelNames);

signals:
    void loadModelFinished(TevkModelLoader::ModelInfo modelInfo);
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
                       QSharedPointer<TevkModelData>& record);
    void buildMesh(TevkModelData& record, int firstStep, TevkProgressHandler* handler, LoadItem& item);
    BaseImporter* importerFor(const QString& path) const;
    void emptyPasses();

    std::vector<BaseImporter*> m_importers; // owned
    TriangleFunctor<TevkUnifyVertFunctor> m_weld;
    // Cancels the passes made afresh for each mesh (check, normals, colours, connectivity, faces),
    // so that a cancel never waits for a whole pass of a large mesh.
    std::atomic_bool m_cancel{false};
};

Q_DECLARE_METATYPE(TevkModelLoader::LoadItem)
