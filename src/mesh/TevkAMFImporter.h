#pragma once

#include "BaseImporter.h"
#include "TevkAMFImporterCore.h"
#include "TevkReadControl.h"

class QIODevice;

// Reads AMF files, plain XML or zip-compressed: the objects and the constellations that place
// them, all written into one mesh record, in millimetres when the document declares its unit.
// The reading itself is TevkAMFImporterCore's; this class ties it to the importer framework.
class TevkAMFImporter : public BaseImporter
{
public:
    using Model = TevkAMFImporterCore::Model;
    using Object = TevkAMFImporterCore::Object;
    using Mesh = TevkAMFImporterCore::Mesh;
    using Constellation = TevkAMFImporterCore::Constellation;
    using Instance = TevkAMFImporterCore::Instance;

    bool canRead(const QString& path) const override;

protected:
    void internalReadFile(const QString& path, TevkModelData* model) override;
    void internalReadBuffer(const QByteArray& bytes, const QString& name, TevkModelData* model) override;

private:
    // device is closed; it is opened as a zip archive or as a plain document.
    void loadAMF(QIODevice* device, const QString& name, TevkModelData* model);
};
