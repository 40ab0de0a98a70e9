#include "BaseImporter.h"

#include "TevkSTLImporter.h"

// The other formats register themselves here as soon as their importers exist, each a
// default-constructible BaseImporter named as below.
#if __has_include("TevkOBJImporter.h")
#include "TevkOBJImporter.h"
#define TEVK_HAS_OBJ_IMPORTER 1
#endif
#if __has_include("Tevk3MFImporter.h")
#include "Tevk3MFImporter.h"
#define TEVK_HAS_3MF_IMPORTER 1
#endif
#if __has_include("TevkAMFImporter.h")
#include "TevkAMFImporter.h"
#define TEVK_HAS_AMF_IMPORTER 1
#endif

void registerImporterList(std::vector<BaseImporter*>& list)
{
    // The order is the order of consultation; the suffixes are distinct, so it decides nothing
    // today, but the first importer that accepts a path reads it.
    list.push_back(new TevkSTLImporter);
#ifdef TEVK_HAS_OBJ_IMPORTER
    list.push_back(new TevkOBJImporter);
#endif
#ifdef TEVK_HAS_3MF_IMPORTER
    list.push_back(new Tevk3MFImporter);
#endif
#ifdef TEVK_HAS_AMF_IMPORTER
    list.push_back(new TevkAMFImporter);
#endif
}
