// libFuzzer target: OBJ text, from statements to oriented triangles.
#include "FuzzCommon.h"
#include "TevkOBJImporterCore.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzCommon::silenceQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TevkRawMesh mesh;
    const auto status = TevkOBJImporterCore::readBuffer(FuzzCommon::bytes(data, size), FuzzCommon::control(), &mesh);
    FuzzCommon::checkMesh(status, mesh);
    return 0;
}
