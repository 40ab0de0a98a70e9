#pragma once

#include "TevkGeneralSupportFactory1.h"
#include "TevkSceneReader.h"
#include "TevkSupportTreeData.h"

#include <QObject>
#include <QVector>

#include <atomic>

class QIODevice;
class TevkSupportFactory;

// Reads a project file (".tevk") for the loader: the archive and document through
// TevkSceneImporterCore, then one mesh record per stored model, one placed instance per stored
// object with the model's mesh as its child, and the supports of each object rebuilt from their
// records by the support strategy. One reader serves one readScene call.
class TevkSceneImporter : public QObject, public TevkSceneReader
{
public:
    using SceneRecord = TevkSceneReader::SceneRecord;
    using ModelRecord = TevkSceneReader::ModelRecord;

    explicit TevkSceneImporter(QObject* parent = nullptr);
    ~TevkSceneImporter() override;

    // Makes this the loader's project reader.
    static void install();

    void setProgressHandler(TevkProgressHandler* handler) override { m_progressHandler = handler; }
    void setCancelSource(const std::atomic_bool* cancel) override { m_cancel = cancel; }
    // Throws TevkModelLoader::LoaderStatus.
    SceneRecord readScene(const QString& path) override;
    // The same from the bytes of a file; name stands for the file in the log.
    SceneRecord readSceneBytes(const QByteArray& bytes, const QString& name);

    // The support records of each object of the last read, models in file order and objects in
    // model order, linked as read.
    const QVector<TevkSupportTreeDataList>& supportRecords() const { return m_supportRecords; }
    // Test seam: the factory the supports' parts are built with; not owned; null: the system's.
    void setSupportFactory(TevkSupportFactory* factory) { m_factory = factory; }

private:
    SceneRecord read(QIODevice* device, const QString& name);
    // Has the support strategy build the parts of one object's records.
    void buildSupports(ObjectRecord& record, const TevkSupportTreeDataList& records);

    TevkProgressHandler* m_progressHandler = nullptr; // not owned
    const std::atomic_bool* m_cancel = nullptr;       // not owned
    TevkSupportFactory* m_factory = nullptr;          // not owned
    TevkGeneralSupportFactory1 m_generalFactory;
    QVector<TevkSupportTreeDataList> m_supportRecords;
    qint64 m_recordsBuilt = 0; // records of the read whose parts are built
    qint64 m_recordCount = 0;  // records of the read
};
