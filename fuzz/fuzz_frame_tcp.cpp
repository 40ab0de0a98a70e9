// libFuzzer target: a TCP byte stream from a printer, joined into frames. The first input byte
// chooses how the stream is cut into arriving pieces, as a socket would deliver it.
#include "FuzzQuiet.h"
#include "TevkFrameCodec.h"

#include <QtGlobal>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return FuzzQuiet::silence();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t piece = size_t(data[0]) * 7 + 1;
    ++data;
    --size;
    TevkFrameCodec::Assembler assembler;
    // What the socket still holds: bytes arrived and not yet consumed.
    std::vector<unsigned char> held;
    size_t at = 0;
    while (at < size) {
        const size_t n = std::min(piece, size - at);
        held.insert(held.end(), data + at, data + at + n);
        at += n;
        // An exact-size copy, so that a read past what arrived is caught.
        unsigned char* buffer = static_cast<unsigned char*>(std::malloc(held.size() ? held.size() : 1));
        std::memcpy(buffer, held.data(), held.size());
        QList<GeneralTransferFrame> frames;
        qint64 consumed = -1;
        const auto status = assembler.consume(buffer, qint64(held.size()), &consumed, &frames);
        std::free(buffer);
        if (consumed < 0 || size_t(consumed) > held.size())
            abort();
        for (const GeneralTransferFrame& f : frames) {
            if (f.length < 16 || f.length > 4096 || f.payloadBuffer.size() != f.length - 16)
                abort();
            if (f.payloadLength() > 0 &&
                f.payload != reinterpret_cast<const unsigned char*>(f.payloadBuffer.constData()))
                abort();
        }
        if (status == TevkFrameCodec::Assembler::Status::BadLength)
            return 0; // the channel drops the connection here
        held.erase(held.begin(), held.begin() + consumed);
    }
    return 0;
}
