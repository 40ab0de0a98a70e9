// libFuzzer target: SLC contour files through the reader's byte-buffer entry point. Every count
// the file claims must be checked against its size before anything is allocated, so the
// fuzzer's malloc limit is never reached by a small input.
#include "TevkSlcReader.h"

#include <QByteArray>
#include <QtGlobal>

#include <cstdint>

namespace {
void dropMessage(QtMsgType, const QMessageLogContext&, const QString&) {}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler(dropMessage);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    int layers = 0;
    TevkSlcReader::readAll(bytes, &layers);
    // A layer takes at least 8 bytes of its own in the file.
    if (qint64(layers) * 8 > qint64(size))
        abort();
    return 0;
}
