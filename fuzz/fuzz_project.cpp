// libFuzzer target: project file bytes as they come (the zip container and the document in it).
#include "FuzzCommon.h"
#include "FuzzProject.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzCommon::silenceQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzProject::readAndCheck(FuzzCommon::bytes(data, size));
    return 0;
}
