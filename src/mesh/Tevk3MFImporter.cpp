#include "Tevk3MFImporter.h"

#include "TevkFileTypes.h"
#include "TevkModelData.h"

#include <QBuffer>
#include <QFile>

bool Tevk3MFImporter::canRead(const QString& path) const
{
    return suffixOf(path) == QLatin1String(TevkFileTypes::k3mf);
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
    // The reader keeps a reference to its control for the whole read.
    const TevkReadControl control = readControl();
    Tevk3MFImporterCore core(control, name);
    TevkRawMesh mesh;
    throwOnFailure(core.read(device, &mesh));
    // A model element without a unit is in millimetres, which the framework has already set.
    storeRawMesh(mesh, model);
}
