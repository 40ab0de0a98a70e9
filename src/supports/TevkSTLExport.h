#pragma once

#include <QFile>
#include <QString>
#include <QThread>

#include <atomic>

class QByteArray;
class QVector3D;
class TevkDefaltProgressHandler;
class TevkModelInstance;
class TevkModelInstanceManager;
class TevkSupportInstance;
class TevkSupportManager;

// Writes the selected model instances of the build plate, each followed by its supports, as one
// binary STL file in plate coordinates, on a thread of its own. One exporter per export: the
// workspace configures it, starts it and lets deleteLater end it when the thread finishes. The
// export ends with exactly one of writeFileFinished and writeFileFailed.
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

    // Writes the whole file: the 80-byte header, the record count, the records.
    void execute();
    // Writes the records from offset 84 on and returns how many it wrote.
    int outputBINFile();
    int exportInstanceModelData(TevkModelInstance* instance);
    int exportSupportData(TevkSupportInstance* part);
    // Recorded only: the export is short and nothing offers to stop it.
    void cancel() { m_cancel.store(true, std::memory_order_relaxed); }

signals:
    // The file is complete and closed.
    void writeFileFinished();
    // The file could not be opened, or writing it failed (a partial file has been removed).
    void writeFileFailed();

protected:
    void run() override;

private:
    // Appends one 50-byte record (normal, three corners, attribute) for the corners in the
    // order given; the normal follows that order by the right-hand rule.
    void writeRecord(const QVector3D& p, const QVector3D& q, const QVector3D& r);
    void flushRecords();
    void writeBytes(const QByteArray& bytes);
    void fail(const QString& reason);

    std::atomic_bool m_cancel{false};
    TevkModelInstanceManager* m_instanceManager = nullptr; // not owned
    TevkSupportManager* m_supportManager = nullptr;        // not owned
    QFile m_file;
    QString m_fileName;
    TevkDefaltProgressHandler* m_progressHandler = nullptr; // owned
    QByteArray* m_pending = nullptr;                        // records not yet handed to the file
    bool m_writeFailed = false;
};
