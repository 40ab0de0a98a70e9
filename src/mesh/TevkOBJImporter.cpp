/*
 * Feeds OBJ text from a file or a byte array through TevkOBJImporterCore and puts the result in
 * the mesh record. The two internalRead methods take a mesh that the core has already triangulated
 * and turned outward. loadOBJ stores the triangles as wound in the text, so a caller that wants
 * them turned runs genVertexNorm next and hands its normals to flipNormalsOutside.
 */
#include "TevkOBJImporter.h"

#include "TevkFileTypes.h"
#include "TevkModelData.h"
#include "TevkOBJImporterCore.h"

#include <QBuffer>
#include <QDebug>
#include <QFile>

bool TevkOBJImporter::canRead(const QString& path) const
{
    return suffixOf(path) == QLatin1String(TevkFileTypes::kObj);
}

void TevkOBJImporter::internalReadFile(const QString& path, TevkModelData* model)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCritical().noquote() << "Loading Error:" << path << "  cannot be opened.";
        throw BaseImporter::Failed;
    }
    TevkRawMesh mesh;
    throwOnFailure(TevkOBJImporterCore::read(&file, path, readControl(), &mesh));
    storeRawMesh(mesh, model);
}

void TevkOBJImporter::internalReadBuffer(const QByteArray& bytes, const QString& name, TevkModelData* model)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    TevkRawMesh mesh;
    throwOnFailure(TevkOBJImporterCore::read(&buffer, name, readControl(), &mesh));
    storeRawMesh(mesh, model);
}

void TevkOBJImporter::loadOBJ(QIODevice* device, const QString& name, TevkModelData* model)
{
    auto vertices = QSharedPointer<QVector<QVector3D>>::create();
    auto indices = QSharedPointer<QVector<unsigned int>>::create();
    // A failed or canceled read throws here, before either setter runs, so the record keeps the
    // arrays it had.
    throwOnFailure(TevkOBJImporterCore::loadOBJ(device, name, readControl(), vertices.data(), indices.data()));
    model->setVertexArray(vertices);
    model->setIndiceArray(indices);
}

void TevkOBJImporter::genVertexNorm(TevkModelData* model, QVector<QVector3D>* normals)
{
    const QVector<QVector3D>* vertices = model->getVertexArray();
    const QVector<unsigned int>* indices = model->getIndexArray();
    if (!vertices || !indices) {
        // Empty normals match no vertex count, so flipNormalsOutside then leaves the mesh alone.
        normals->clear();
        return;
    }
    *normals = TevkOBJImporterCore::genVertexNorm(*vertices, *indices);
}

bool TevkOBJImporter::flipNormalsOutside(TevkModelData* model, QVector<QVector3D>* normals)
{
    const QVector<QVector3D>* vertices = model->getVertexArray();
    // Needs one normal per vertex; seven directions give up to 14 votes, and three are enough to
    // flip.
    if (!vertices || !TevkOBJImporterCore::isInsideOut(*vertices, *normals))
        return false;
    flipMesh(model);
    return true;
}

void TevkOBJImporter::flipMesh(TevkModelData* model)
{
    const QVector<unsigned int>* indices = model->getIndexArray();
    if (!indices)
        return;
    // Only the winding changes, (0, 1, 2) becoming (0, 2, 1); the vertices stay in place.
    model->setIndiceArray(QSharedPointer<QVector<unsigned int>>::create(TevkOBJImporterCore::flipMesh(*indices)));
}
