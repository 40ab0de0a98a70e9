#include "BaseImporter.h"

#include "TevkRawMesh.h"

#include "TevkModelData.h"
#include "TevkProgressHandler.h"
#include "TevkUnitNames.h"

#include <QDebug>
#include <QFileInfo>

BaseImporter::BaseImporter() = default;

BaseImporter::~BaseImporter() = default;

QString BaseImporter::suffixOf(const QString& path)
{
    return QFileInfo(path).suffix().toLower();
}

void BaseImporter::readFile(const QString& path, TevkModelData* model)
{
    model->setValueUnit(TevkUnitNames::MILLIMETER);
    internalReadFile(path, model);
    checkIndices(path, model);
    qInfo().noquote() << "Loading model:" << path;
}

void BaseImporter::readBuffer(const QByteArray& bytes, const QString& name, TevkModelData* model)
{
    model->setValueUnit(TevkUnitNames::MILLIMETER);
    internalReadBuffer(bytes, name, model);
    checkIndices(name, model);
    qInfo().noquote() << "Loading model:" << name;
}

void BaseImporter::reportProgress(float fraction) const
{
    if (m_progressHandler)
        m_progressHandler->stepUpdate(fraction);
}

TevkReadControl BaseImporter::readControl() const
{
    TevkReadControl control;
    control.cancelFlag = m_cancel;
    control.progress = [this](float fraction) { reportProgress(fraction); };
    return control;
}

void BaseImporter::throwOnFailure(TevkReadControl::Status status)
{
    if (status == TevkReadControl::Status::Canceled)
        throw BaseImporter::Canceled;
    if (status == TevkReadControl::Status::Failed)
        throw BaseImporter::Failed;
}

void BaseImporter::storeRawMesh(TevkRawMesh& mesh, TevkModelData* model)
{
    if (mesh.hasUnit)
        model->setValueUnit(mesh.unit);
    model->setVertexArray(QSharedPointer<QVector<QVector3D>>::create(std::move(mesh.vertices)));
    model->setIndiceArray(QSharedPointer<QVector<unsigned int>>::create(std::move(mesh.indices)));
}

void BaseImporter::checkIndices(const QString& name, TevkModelData* model)
{
    const QVector<QVector3D>* vertices = model->getVertexArray();
    const QVector<unsigned int>* indices = model->getIndexArray();
    if (!indices || indices->isEmpty())
        return;
    const unsigned int count = vertices ? unsigned(vertices->size()) : 0u;
    bool ok = indices->size() % 3 == 0;
    for (const unsigned int index : *indices)
        ok = ok && index < count;
    if (!ok) {
        // Every later pass indexes the vertex array with these; a file that names a vertex it
        // does not have is broken, not a mesh with a few stray triangles.
        qCritical().noquote() << "Loading Error:" << name << " index out of range.";
        throw BaseImporter::Failed;
    }
}
