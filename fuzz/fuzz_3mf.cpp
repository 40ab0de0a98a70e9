// libFuzzer target: 3MF package bytes as they come (the zip container and everything in it).
#include "FuzzCommon.h"
#include "Tevk3MFImporterCore.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzCommon::silenceQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TevkRawMesh mesh;
    const auto status = Tevk3MFImporterCore::readBuffer(FuzzCommon::bytes(data, size), FuzzCommon::control(), &mesh);
    FuzzCommon::checkMesh(status, mesh);
    return 0;
}
