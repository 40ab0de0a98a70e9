#include "BaseImporter.h"

#include "Tevk3MFImporter.h"
#include "TevkAMFImporter.h"
#include "TevkOBJImporter.h"
#include "TevkSTLImporter.h"

void registerImporterList(std::vector<BaseImporter*>& list)
{
    // The order is the order of consultation; the suffixes are distinct, so it decides nothing
    // today, but the first importer that accepts a path reads it.
    list.push_back(new TevkSTLImporter);
    list.push_back(new TevkOBJImporter);
    list.push_back(new Tevk3MFImporter);
    list.push_back(new TevkAMFImporter);
}
