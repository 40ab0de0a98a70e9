#pragma once

#include "BaseImporter.h"
#include "Tevk3MFImporterCore.h"
#include "TevkReadControl.h"

class QIODevice;

// Reads 3MF packages: the model part named by the package relationships, its objects (with their
// components) placed by the build items, all flattened into one mesh record in build coordinates;
// in millimetres when the model declares its unit. The reading itself is Tevk3MFImporterCore's; this class
// ties it to the importer framework.
class Tevk3MFImporter : public BaseImporter
{
public:
    using Object = Tevk3MFImporterCore::Object;
    using Mesh = Tevk3MFImporterCore::Mesh;
    using Component = Tevk3MFImporterCore::Component;

    bool canRead(const QString& path) const override;

protected:
    void internalReadFile(const QString& path, TevkModelData* model) override;
    void internalReadBuffer(const QByteArray& bytes, const QString& name, TevkModelData* model) override;

private:
    void load3MF(QIODevice* device, const QString& name, TevkModelData* model);
};
