/*
 * Wraps a file or a byte buffer as an unopened QIODevice, so that both take the same path through
 * loadAMF: the core fills a raw mesh, its status is checked, and only then is the mesh stored.
 */
#include "TevkAMFImporter.h"

#include "TevkFileTypes.h"
#include "TevkModelData.h"

#include <QBuffer>
#include <QFile>

bool TevkAMFImporter::canRead(const QString& path) const
{
    // The suffix alone decides; the content is not looked at.
    return suffixOf(path) == QLatin1String(TevkFileTypes::kAmf);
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
    // The reader keeps a reference to its control for the whole read.
    const TevkReadControl control = readControl();
    TevkAMFImporterCore core(control, name);
    TevkRawMesh mesh;
    throwOnFailure(core.read(device, &mesh));
    storeRawMesh(mesh, model);
}
