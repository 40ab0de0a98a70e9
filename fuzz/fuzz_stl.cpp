// libFuzzer target: STL bytes, text or binary, through the importer's byte-buffer entry point
// (with the stand-in mesh record of fuzz/stubs).
#include "FuzzCommon.h"
#include "TevkModelData.h"
#include "TevkSTLImporter.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzCommon::silenceQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One importer serves every file, as in the loader.
    static TevkSTLImporter importer;
    TevkModelData model;
    try {
        importer.readBuffer(FuzzCommon::bytes(data, size), QStringLiteral("fuzz.stl"), &model);
    } catch (BaseImporter::ImportStatus) {
        return 0;
    }
    TevkRawMesh mesh;
    if (model.getVertexArray())
        mesh.vertices = *model.getVertexArray();
    if (model.getIndexArray())
        mesh.indices = *model.getIndexArray();
    FuzzCommon::checkMesh(TevkReadControl::Status::Ok, mesh);
    return 0;
}
