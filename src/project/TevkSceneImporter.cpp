/*
 * Turns a project, from disk or from bytes in memory, into the scene record the loader takes. Both
 * public calls meet in read(), which lets the core parse the whole document before a single mesh,
 * instance or support part is made. Each object's support records then go through the support
 * strategy, and what the core or the strategy reports as a stop leaves here as a loader exception.
 * The progress handler and the cancel flag have to be set before the read starts.
 */
#include "TevkSceneImporter.h"

#include "TevkCreateSupportStrategy.h"
#include "TevkCreateSupports.h"
#include "TevkGeneralSupportFactory1.h"
#include "TevkModelData.h"
#include "TevkModelInstance.h"
#include "TevkModelLoader.h"
#include "TevkProgressHandler.h"
#include "TevkSceneImporterCore.h"

#include <QBuffer>
#include <QFile>

#include <algorithm>

namespace {
// The share of a read's progress that reading the document takes; building the supports' parts
// takes the rest.
constexpr double kReadShare = 0.6;
} // namespace

TevkSceneImporter::TevkSceneImporter(QObject* parent) : QObject(parent) {}

TevkSceneImporter::~TevkSceneImporter() = default;

void TevkSceneImporter::install()
{
    TevkModelLoader::setSceneReaderFactory([] { return std::unique_ptr<TevkSceneReader>(new TevkSceneImporter); });
}

TevkSceneImporter::SceneRecord TevkSceneImporter::readScene(const QString& path)
{
    // Handed over unopened: the zip reader in the core opens it, and the core closes it on success
    // and on failure.
    QFile file(path);
    return read(&file, path);
}

TevkSceneImporter::SceneRecord TevkSceneImporter::readSceneBytes(const QByteArray& bytes, const QString& name)
{
    QBuffer buffer;
    buffer.setData(bytes);
    return read(&buffer, name);
}

TevkSceneImporter::SceneRecord TevkSceneImporter::read(QIODevice* device, const QString& name)
{
    // A read that fails in the core leaves this list empty; one cancelled while parts are being
    // built keeps the objects finished before it.
    m_supportRecords.clear();
    TevkReadControl control;
    control.cancelFlag = m_cancel;
    TevkProgressHandler* handler = m_progressHandler;
    if (handler)
        control.progress = [handler](float fraction) { handler->stepUpdate(kReadShare * fraction); };

    TevkSceneImporterCore::Scene scene;
    TevkSceneImporterCore core(control, name);
    // The core fills the scene only on Ok, so the other two statuses must leave before it is used.
    switch (core.read(device, &scene)) {
    case TevkReadControl::Status::Ok:
        break;
    case TevkReadControl::Status::Canceled:
        throw TevkModelLoader::LoadCanceled;
    case TevkReadControl::Status::Failed:
        throw TevkModelLoader::LoadFailed;
    }

    SceneRecord result;
    result.segments = scene.segments;
    result.selectedSegment = scene.selectedSegment;
    result.printerType = scene.printerType;
    // A damaged or partly dropped document still loads, and these two flags carry that to the
    // caller.
    result.damaged = scene.damaged;
    result.dropped = scene.dropped;
    m_recordsBuilt = 0;
    m_recordCount = 0;
    // The total is needed before the first part is built, as the divisor of the progress of every
    // object.
    for (const TevkSceneImporterCore::ModelData& stored : qAsConst(scene.models)) {
        for (const TevkSceneImporterCore::ObjectData& object : stored.objects)
            m_recordCount += object.supports.size();
    }
    for (const TevkSceneImporterCore::ModelData& stored : qAsConst(scene.models)) {
        ModelRecord model;
        model.name = stored.name;
        // Made once per model and added as a child to each of its instances.
        model.modelData = QSharedPointer<TevkModelData>::create();
        model.modelData->setVertexArray(stored.vertices);
        model.modelData->setIndiceArray(stored.indices);
        for (const TevkSceneImporterCore::ObjectData& object : stored.objects) {
            ObjectRecord record;
            record.instance = QSharedPointer<TevkModelInstance>::create();
            record.instance->setValueUnit(object.unit);
            record.instance->setMirrorFlag(object.mirrorFlag);
            record.instance->setPosition(object.position);
            record.instance->setAttitude(object.attitude);
            record.instance->setScale(object.scale);
            record.instance->addChild(model.modelData);
            buildSupports(record, object.supports);
            // An object without supports adds an empty list, which keeps entries in step with
            // objects: after a model of two objects, entry 2 is the next model's first.
            m_supportRecords.append(object.supports);
            model.objects.append(record);
        }
        result.models.append(model);
    }
    return result;
}

void TevkSceneImporter::buildSupports(ObjectRecord& record, const TevkSupportTreeDataList& records)
{
    if (records.isEmpty())
        return;
    // The records come back as parts; the base is the one stored, never one made from the
    // current settings.
    TevkCreateSupportStrategy strategy;
    strategy.setCurrentModel(record.instance.data());
    strategy.setTreeDataList(records);
    // Polled at every record: the building of a large plate's parts takes long enough to be
    // cancelled in the middle.
    strategy.setCancelFlag(m_cancel);
    if (TevkProgressHandler* handler = m_progressHandler) {
        // With 100 records in all, 20 built before and 40 in this object, a fraction of 0.5 gives
        // built = 40 and a progress of 0.6 + 0.4 * 0.4 = 0.76.
        const qint64 before = m_recordsBuilt;
        const qint64 all = std::max<qint64>(m_recordCount, 1);
        const int count = records.size();
        strategy.setBuildProgress([handler, before, all, count](float fraction) {
            const double built = double(before) + double(fraction) * count;
            handler->stepUpdate(float(kReadShare + (1.0 - kReadShare) * built / double(all)));
        });
    }
    TevkSupportFactory* factory = m_factory ? m_factory : &m_generalFactory;
    try {
        strategy.GenerateSupportsFromTreeData(factory, false);
    } catch (TevkCreateSupports::WorkStatus) {
        throw TevkModelLoader::LoadCanceled;
    }
    // Advanced only after the build, so the next object's progress starts where this one's ended.
    m_recordsBuilt += records.size();
    const spSupportInstanceList parts = strategy.supportInstanceList();
    // Parts and their group are set together or not at all.
    if (parts && !parts->isEmpty()) {
        record.supports = parts;
        record.supportGroup = strategy.supportContainer();
    }
}
