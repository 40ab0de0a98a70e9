#pragma once

#include "TevkReadControl.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <vector>

class TevkModelData;
class TevkProgressHandler;
struct TevkRawMesh;

// Base of the model file readers. An importer says whether it can read a path and fills an empty
// mesh record with the file's raw triangles: a vertex array and three indices per triangle in the
// file's corner order (positions may repeat; the loader welds them), in millimetres when the file
// declares a unit the program knows. Everything else is derived later by the loading task.
//
// An import ends early only by throwing ImportStatus: Failed after the importer has logged its
// reason at critical level ("Loading Error:" and the file name), Canceled when it saw the cancel
// flag of the request it reads for. An importer is reused for every file of its format and keeps
// nothing from one to the next.
class BaseImporter
{
public:
    enum ImportStatus
    {
        Canceled = 0,
        Failed = 1
    };

    BaseImporter();
    virtual ~BaseImporter();

    // True when the lower-cased suffix of the path (after the last dot of the file name) is the
    // importer's own.
    virtual bool canRead(const QString& path) const = 0;

    // Sets the unit to "millimeter", reads the file into model, checks that every index names a
    // vertex (Failed otherwise) and logs "Loading model:" with the path. A status thrown on the
    // way passes through unchanged, and nothing is logged then.
    void readFile(const QString& path, TevkModelData* model);
    // The same for bytes already in memory (a fuzzer's input, an entry of an archive). name stands
    // for the file in the log lines and gives the format nothing: the caller chose the importer.
    void readBuffer(const QByteArray& bytes, const QString& name, TevkModelData* model);

    // The handler's current step is set by the caller; the importer fills it by stepUpdate with
    // the fraction of the file read. Null: no reports.
    void setProgressHandler(TevkProgressHandler* handler) { m_progressHandler = handler; }
    TevkProgressHandler* getProgressHandler() const { return m_progressHandler; }

    // The cancel flag of the request this importer reads for: set on the GUI thread, polled while
    // reading. Owned by the request, which outlives the read. Null: never canceled.
    void setCancelSource(const std::atomic_bool* cancel) { m_cancel = cancel; }
    bool isCanceled() const { return m_cancel && m_cancel->load(std::memory_order_relaxed); }

    // The lower-cased suffix of a path as canRead compares it.
    static QString suffixOf(const QString& path);

public:
    // Millimetres in one unit of that name; 0 for a text that names no unit the program knows.
    static double millimetresPerUnit(const QString& unit);

protected:
    virtual void internalReadFile(const QString& path, TevkModelData* model) = 0;
    virtual void internalReadBuffer(const QByteArray& bytes, const QString& name, TevkModelData* model) = 0;

    // Fraction of the file read, 0..1, into the handler's current step.
    void reportProgress(float fraction) const;

    // The cancel flag and progress sink handed to the byte-level readers under the importers.
    TevkReadControl readControl() const;
    // Ends the import with the reader's status unless it is Ok.
    static void throwOnFailure(TevkReadControl::Status status);
    // Moves a reader's triangles into the mesh record in millimetres: a unit the file names and
    // the program knows is turned into millimetres ("inch" keeps its name, the others become
    // "millimeter"); an unknown unit text is handed on with the coordinates as written.
    static void storeRawMesh(TevkRawMesh& mesh, TevkModelData* model);

private:
    // Every index below the vertex count and whole triangles only; otherwise logged and Failed.
    static void checkIndices(const QString& name, TevkModelData* model);

    TevkProgressHandler* m_progressHandler = nullptr; // not owned
    const std::atomic_bool* m_cancel = nullptr;       // not owned
};

// Appends one new importer of each format, in the order the loading task consults them: STL, OBJ,
// 3MF, AMF. The caller owns them.
void registerImporterList(std::vector<BaseImporter*>& list);

// Reads the model file at path with the importer of its suffix, as the loading task does, and
// keeps nothing: whether that read succeeds. False when no importer takes the suffix, when the
// read fails (the importer has logged why) and when cancel is set meanwhile.
bool importerReadsFile(const QString& path, const std::atomic_bool* cancel = nullptr);
