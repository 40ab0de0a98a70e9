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

TevkSceneImporter::TevkSceneImporter(QObject* parent) : QObject(parent) {}

TevkSceneImporter::~TevkSceneImporter() = default;

void TevkSceneImporter::install()
{
    TevkModelLoader::setSceneReaderFactory([] { return std::unique_ptr<TevkSceneReader>(new TevkSceneImporter); });
}

TevkSceneImporter::SceneRecord TevkSceneImporter::readScene(const QString& path)
{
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
    m_supportRecords.clear();
    TevkReadControl control;
    control.cancelFlag = m_cancel;
    TevkProgressHandler* handler = m_progressHandler;
    if (handler)
        control.progress = [handler](float fraction) { handler->stepUpdate(fraction); };

    TevkSceneImporterCore::Scene scene;
    TevkSceneImporterCore core(control, name);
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
    result.damaged = scene.damaged;
    for (const TevkSceneImporterCore::ModelData& stored : qAsConst(scene.models)) {
        ModelRecord model;
        model.name = stored.name;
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
    const auto factory = QSharedPointer<TevkGeneralSupportFactory1>::create();
    strategy.setTaskCanceled(m_cancel && m_cancel->load(std::memory_order_relaxed));
    try {
        strategy.GenerateSupportsFromTreeData(factory.data(), false);
    } catch (TevkCreateSupports::WorkStatus) {
        throw TevkModelLoader::LoadCanceled;
    }
    const spSupportInstanceList parts = strategy.supportInstanceList();
    if (parts && !parts->isEmpty()) {
        record.supports = parts;
        record.supportGroup = strategy.supportContainer();
    }
}
