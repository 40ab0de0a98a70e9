#pragma once

#include "TevkCancelTokens.h"
#include "TevkModelLoader.h"

#include <QMetaType>
#include <QObject>
#include <QStringList>
#include <QVector>
#include <atomic>
#include <vector>

class TevkModelData;
class TevkModelInstance;
class TevkProgressHandler;

// Repairs the meshes of loaded items on the workspace worker thread (see TevkMeshRepairer for
// what a repair does). The workspace hands the items over with setModelInstance and starts the
// run with repair(); the run ends with exactly one of repairFinished (the same items, their
// shared meshes repaired in place and their closed flags recomputed) or cancelRepairTask.
//
// Each mesh is repaired once however many items show it, on copies of its arrays that replace
// the record's contents only when that mesh is done: a cancel leaves the mesh it interrupted as
// it was. cancel() may be called from any thread and also reaches a request still queued.
class TevkModelRepair : public QObject
{
    Q_OBJECT
public:
    struct ModelInfo
    {
        TevkModelLoader::ModelInfo items;
        bool fromScene = false; // the items come from a project file; passed back unchanged
        // From makeCancelToken() when the request is sent; null: only a cancel() during the run
        // reaches it.
        TevkCancelTokens::Token cancelToken = {};
        // What the user should be told of the repair, a line per mesh ("path: text"); filled by
        // the run, empty when there is nothing to tell.
        QStringList notices = {};
    };

    explicit TevkModelRepair(QObject* parent = nullptr);
    ~TevkModelRepair() override;

    // The token of a request about to be sent. Thread-safe; called on the sending (GUI) thread.
    TevkCancelTokens::Token makeCancelToken();
    // Stops the run and every request sent and not yet answered; a request sent later runs.
    // Thread-safe.
    void cancel();

public slots:
    void setModelInstance(TevkModelRepair::ModelInfo failLoadedItems);
    void repair();

signals:
    void repairFinished(TevkModelRepair::ModelInfo repairedItems);
    void cancelRepairTask();
    void rebuildTopology(std::vector<TevkModelInstance*> instances);

protected:
    // The handler of one run, owned by the run. A test may hand in one of its own.
    virtual TevkProgressHandler* createProgressHandler();

private:
    enum class MeshResult
    {
        Repaired,
        Skipped,
        Canceled
    };
    // Normals and picking colours of the record brought in line with the repaired triangles:
    // removed triangles' entries dropped, new triangles' appended, colours renumbered.
    static void updateNormalsAndColors(TevkModelData& record, const QVector<unsigned int>& indices,
                                       const std::vector<unsigned int>& removed, int oldTriangles);
    MeshResult repairMesh(TevkModelData& record, const QString& path, TevkProgressHandler* handler,
                          const std::atomic_bool& cancel, bool& closed, QString& notice);

    ModelInfo m_pending;
    bool m_fromScene = false;
    TevkCancelTokens m_tokens; // of the requests sent and not yet answered
};

Q_DECLARE_METATYPE(TevkModelRepair::ModelInfo)
