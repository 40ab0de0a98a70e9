// libFuzzer target: the project document itself, wrapped here as the one entry of a valid
// archive, so that the fuzzer spends its inputs on the XML rather than on the zip container.
#include "FuzzCommon.h"
#include "FuzzProject.h"

#include <QBuffer>

#include <quazip.h>
#include <quazipfile.h>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzCommon::silenceQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QBuffer buffer;
    {
        QuaZip archive(&buffer);
        if (!archive.open(QuaZip::mdCreate))
            abort();
        QuaZipFile entry(&archive);
        if (!entry.open(QIODevice::WriteOnly, QuaZipNewInfo(QStringLiteral("scene.info"))))
            abort();
        entry.write(reinterpret_cast<const char*>(data), qint64(size));
        entry.close();
        archive.close();
    }
    FuzzProject::readAndCheck(buffer.data());
    return 0;
}
