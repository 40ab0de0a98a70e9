#pragma once

#include <QMatrix4x4>
#include <QSaveFile>
#include <QString>
#include <QThread>
#include <QVector3D>
#include <QVector>

#include <atomic>

class QByteArray;
class QVector3D;
class TevkProgressHandler;
class TevkModelInstance;
class TevkModelInstanceManager;
class TevkSupportInstance;
class TevkSupportManager;

// Writes the selected model instances of the build plate, each followed by its supports, as one
// binary STL file in plate coordinates, on a thread of its own. One exporter per export: the
// workspace configures it, starts it and lets deleteLater end it when the thread finishes. The
// export ends with exactly one of writeFileFinished, writeFileFailed and writeFileCanceled.
//
// The thread never touches the scene: start() takes a snapshot of what is exported on the calling
// (GUI) thread first, the meshes' arrays shared rather than copied, and their placement. The file
// is written beside its name and replaces it only when complete, so a failed or canceled export
// leaves no partial file and an older file of that name as it was.
//
// It lives with the support manager rather than with the other mesh files because it reads both
// the instance manager and the support manager, which stand above the mesh library.
class TevkSTLExport : public QThread
{
    Q_OBJECT
public:
    TevkSTLExport();
    ~TevkSTLExport() override;

    void setFileName(const QString& fileName);
    void setModelInstanceManager(TevkModelInstanceManager* manager) { m_instanceManager = manager; }
    void setSupportManager(TevkSupportManager* manager) { m_supportManager = manager; }

    // GUI thread: takes the selected instances with their supports, as they are now.
    void takeSnapshot();
    // Takes the snapshot, then starts the thread.
    void start(QThread::Priority priority = InheritPriority);

    // Writes the whole file from the snapshot: the 80-byte header, the record count, the records.
    // Called directly (not through start()), it takes the snapshot first on the calling thread.
    void execute();
    // Writes the records of the snapshot after the header and returns how many it wrote; stops
    // early when canceled.
    int outputBINFile();
    // Add one instance's mesh, or one support part's, to the snapshot; return its record count.
    int exportInstanceModelData(TevkModelInstance* instance);
    int exportSupportData(TevkSupportInstance* part);
    // Any thread, any time: the export stops at its next record and leaves no file behind.
    void cancel() { m_cancel.store(true, std::memory_order_relaxed); }

signals:
    // The file is complete and in place.
    void writeFileFinished();
    // The file could not be opened or written; nothing was left under its name.
    void writeFileFailed();
    // Canceled before the file was complete; nothing was left under its name.
    void writeFileCanceled();

protected:
    void run() override;

private:
    // One mesh as the export writes it. The arrays are implicitly shared with the scene: taking
    // them costs nothing, and whatever the scene does to its own arrays later leaves these as
    // they were.
    struct Part
    {
        QVector<QVector3D> vertices;
        QVector<unsigned int> indices;
        QMatrix4x4 toWorld;
        bool reverse = false; // write the corners as a, c, b
        int instance = 0;     // 1-based number of the selected instance it belongs to
    };
    int addPart(const QVector<QVector3D>* vertices, const QVector<unsigned int>* indices, const QMatrix4x4& m,
                bool reverse);

    // Appends one 50-byte record (normal, three corners, attribute) for the corners in the
    // order given; the normal follows that order by the right-hand rule.
    void writeRecord(const QVector3D& p, const QVector3D& q, const QVector3D& r);
    void flushRecords();
    void writeBytes(const QByteArray& bytes);
    void fail(const QString& reason);
    bool isCanceled() const { return m_cancel.load(std::memory_order_relaxed); }

    std::atomic_bool m_cancel{false};
    TevkModelInstanceManager* m_instanceManager = nullptr; // not owned
    TevkSupportManager* m_supportManager = nullptr;        // not owned
    QSaveFile m_file;
    QString m_fileName;
    QVector<Part> m_parts;
    int m_instances = 0;     // selected instances in the snapshot
    bool m_snapshot = false; // taken
    int m_instanceBeingAdded = 0;
    TevkProgressHandler* m_progressHandler = nullptr; // a child
    QByteArray* m_pending = nullptr;                  // records not yet handed to the file
    bool m_writeFailed = false;
};
