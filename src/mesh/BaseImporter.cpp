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

double BaseImporter::millimetresPerUnit(const QString& unit)
{
    // The unit names of AMF and of 3MF ("foot" there, "feet" here and in AMF).
    if (unit == TevkUnitNames::MILLIMETER)
        return 1.0;
    if (unit == TevkUnitNames::INCH)
        return 25.4;
    if (unit == TevkUnitNames::METER)
        return 1000.0;
    if (unit == TevkUnitNames::FEET || unit == QLatin1String("foot"))
        return 304.8;
    if (unit == TevkUnitNames::MICRON)
        return 0.001;
    if (unit == QLatin1String("centimeter"))
        return 10.0;
    return 0.0;
}

void BaseImporter::storeRawMesh(TevkRawMesh& mesh, TevkModelData* model)
{
    if (mesh.hasUnit) {
        // Everything after the import (plate, size panel, slicer, project file) measures the mesh
        // in millimetres; only the name "inch" means more to the rest of the program (the size
        // panel shows such a model in inches), so it is kept, the others become millimetres.
        const double factor = millimetresPerUnit(mesh.unit);
        if (factor > 0.0 && factor != 1.0) {
            const float f = float(factor);
            for (QVector3D& v : mesh.vertices)
                v *= f;
        }
        if (factor > 0.0)
            model->setValueUnit(mesh.unit == TevkUnitNames::INCH ? TevkUnitNames::INCH : TevkUnitNames::MILLIMETER);
        else
            model->setValueUnit(mesh.unit);
    }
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
