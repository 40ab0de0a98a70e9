#include "BaseImporter.h"

#include "Tevk3MFImporter.h"
#include "TevkAMFImporter.h"
#include "TevkModelData.h"
#include "TevkOBJImporter.h"
#include "TevkSTLImporter.h"

#include <QDebug>

#include <memory>

void registerImporterList(std::vector<BaseImporter*>& list)
{
    // The order is the order of consultation; the suffixes are distinct, so it decides nothing
    // today, but the first importer that accepts a path reads it.
    list.push_back(new TevkSTLImporter);
    list.push_back(new TevkOBJImporter);
    list.push_back(new Tevk3MFImporter);
    list.push_back(new TevkAMFImporter);
}

bool importerReadsFile(const QString& path, const std::atomic_bool* cancel)
{
    std::vector<BaseImporter*> list;
    registerImporterList(list);
    std::vector<std::unique_ptr<BaseImporter>> owned(list.begin(), list.end());
    for (const auto& importer : owned) {
        if (!importer->canRead(path))
            continue;
        importer->setCancelSource(cancel);
        TevkModelData model;
        try {
            importer->readFile(path, &model);
        } catch (BaseImporter::ImportStatus) {
            return false;
        } catch (const std::bad_alloc&) {
            qCritical().noquote() << "Loading Error:" << path << " is too large.";
            return false;
        }
        return true;
    }
    return false;
}
