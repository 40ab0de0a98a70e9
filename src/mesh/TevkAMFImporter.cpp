#include "TevkAMFImporter.h"

#include "TevkModelData.h"

#include <QBuffer>
#include <QFile>

bool TevkAMFImporter::canRead(const QString& path) const
{
    return suffixOf(path) == QLatin1String("amf");
}

TevkReadControl TevkAMFImporter::control() const
{
    TevkReadControl control;
    control.cancelFlag = &sCancelFlag;
    control.progress = [this](float fraction) { reportProgress(fraction); };
    return control;
}

void TevkAMFImporter::internalReadFile(const QString& path, TevkModelData* model)
{
    QFile file(path);
    loadAMF(&file, path, model);
}

void TevkAMFImporter::internalReadBuffer(const QByteArray& bytes, const QString& name, TevkModelData* model)
{
    QBuffer buffer;
    buffer.setData(bytes);
    loadAMF(&buffer, name, model);
}

void TevkAMFImporter::loadAMF(QIODevice* device, const QString& name, TevkModelData* model)
{
    const TevkReadControl readControl = control();
    TevkAMFImporterCore core(readControl, name);
    TevkRawMesh mesh;
    switch (core.read(device, &mesh)) {
    case TevkReadControl::Status::Cancelled:
        throw BaseImporter::Canceled;
    case TevkReadControl::Status::Failed:
        throw BaseImporter::Failed;
    case TevkReadControl::Status::Ok:
        break;
    }
    if (mesh.hasUnit)
        model->setValueUnit(mesh.unit);
    model->setVertexArray(QSharedPointer<QVector<QVector3D>>::create(std::move(mesh.vertices)));
    model->setIndiceArray(QSharedPointer<QVector<unsigned int>>::create(std::move(mesh.indices)));
}
