#include "TevkOBJImporter.h"

#include "TevkModelData.h"
#include "TevkOBJImporterCore.h"

#include <QBuffer>
#include <QDebug>
#include <QFile>

bool TevkOBJImporter::canRead(const QString& path) const
{
    return suffixOf(path) == QLatin1String("obj");
}

void TevkOBJImporter::internalReadFile(const QString& path, TevkModelData* model)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qCritical().noquote() << "Loading Error:" << path << "  cannot be opened.";
        throw BaseImporter::Failed;
    }
    readDevice(&file, path, model);
}

void TevkOBJImporter::internalReadBuffer(const QByteArray& bytes, const QString& name, TevkModelData* model)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly | QIODevice::Text);
    readDevice(&buffer, name, model);
}

void TevkOBJImporter::readDevice(QIODevice* device, const QString& name, TevkModelData* model)
{
    loadOBJ(device, name, model);
    device->close();
    QVector<QVector3D> normals;
    genVertexNorm(model, &normals);
    flipNormalsOutside(model, &normals);
}

void TevkOBJImporter::loadOBJ(QIODevice* device, const QString& name, TevkModelData* model)
{
    auto vertices = QSharedPointer<QVector<QVector3D>>::create();
    auto indices = QSharedPointer<QVector<unsigned int>>::create();
    throwOnFailure(TevkOBJImporterCore::loadOBJ(device, name, readControl(), vertices.data(), indices.data()));
    model->setVertexArray(vertices);
    model->setIndiceArray(indices);
}

void TevkOBJImporter::trianglateMesh(const std::vector<TevkOBJTriangulation::Face>& faces, QVector<QVector3D>* vertices,
                                     QVector<unsigned int>* indices)
{
    if (!TevkOBJTriangulation::trianglateMesh(faces, *vertices, indices, readControl()))
        throw BaseImporter::Canceled;
}

void TevkOBJImporter::genVertexNorm(TevkModelData* model, QVector<QVector3D>* normals)
{
    const QVector<QVector3D>* vertices = model->getVertexArray();
    const QVector<unsigned int>* indices = model->getIndexArray();
    if (!vertices || !indices) {
        normals->clear();
        return;
    }
    *normals = TevkOBJImporterCore::genVertexNorm(*vertices, *indices);
}

bool TevkOBJImporter::flipNormalsOutside(TevkModelData* model, QVector<QVector3D>* normals)
{
    const QVector<QVector3D>* vertices = model->getVertexArray();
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
    model->setIndiceArray(QSharedPointer<QVector<unsigned int>>::create(TevkOBJImporterCore::flipMesh(*indices)));
}
