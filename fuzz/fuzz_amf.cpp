// libFuzzer target: AMF bytes, a plain document or a zip archive holding one.
#include "FuzzCommon.h"
#include "TevkAMFImporterCore.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzCommon::silenceQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TevkRawMesh mesh;
    const auto status = TevkAMFImporterCore::readBuffer(FuzzCommon::bytes(data, size), FuzzCommon::control(), &mesh);
    FuzzCommon::checkMesh(status, mesh);
    return 0;
}
