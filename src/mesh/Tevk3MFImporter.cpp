#include "Tevk3MFImporter.h"

#include "TevkModelData.h"

#include <QBuffer>
#include <QFile>

bool Tevk3MFImporter::canRead(const QString& path) const
{
    return suffixOf(path) == QLatin1String("3mf");
}

TevkReadControl Tevk3MFImporter::control() const
{
    TevkReadControl control;
    control.cancelFlag = &sCancelFlag;
    control.progress = [this](float fraction) { reportProgress(fraction); };
    return control;
}

void Tevk3MFImporter::internalReadFile(const QString& path, TevkModelData* model)
{
    QFile file(path);
    load3MF(&file, path, model);
}

void Tevk3MFImporter::internalReadBuffer(const QByteArray& bytes, const QString& name, TevkModelData* model)
{
    QBuffer buffer;
    buffer.setData(bytes);
    load3MF(&buffer, name, model);
}

void Tevk3MFImporter::load3MF(QIODevice* device, const QString& name, TevkModelData* model)
{
    const TevkReadControl readControl = control();
    Tevk3MFImporterCore core(readControl, name);
    TevkRawMesh mesh;
    switch (core.read(device, &mesh)) {
    case TevkReadControl::Status::Cancelled:
        throw BaseImporter::Canceled;
    case TevkReadControl::Status::Failed:
        throw BaseImporter::Failed;
    case TevkReadControl::Status::Ok:
        break;
    }
    // A model element without a unit is in millimetres, which the framework has already set.
    if (mesh.hasUnit)
        model->setValueUnit(mesh.unit);
    model->setVertexArray(QSharedPointer<QVector<QVector3D>>::create(std::move(mesh.vertices)));
    model->setIndiceArray(QSharedPointer<QVector<unsigned int>>::create(std::move(mesh.indices)));
}
