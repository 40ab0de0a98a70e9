// libFuzzer target: USB blocks from a printer, and frames built by the writer and read back.
// Every 4096 input bytes are one block; a shorter tail is zero-padded as a device would send it.
#include "FuzzQuiet.h"
#include "TevkFrameCodec.h"

#include <QtGlobal>

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return FuzzQuiet::silence();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr int kBlock = TevkFrameCodec::kBlockSize;
    for (size_t at = 0; at < size; at += kBlock) {
        unsigned char* block = static_cast<unsigned char*>(std::calloc(kBlock, 1));
        std::memcpy(block, data + at, std::min<size_t>(kBlock, size - at));
        GeneralTransferFrame frame;
        if (TevkFrameCodec::parseUsbBlock(block, &frame)) {
            const int padded = (frame.length + 3) & ~3;
            if (frame.length < 16 || frame.length > kBlock || frame.payloadBuffer.size() != padded - 16)
                abort();
            if (std::memcmp(frame.payloadBuffer.constData(), block + 16, size_t(padded - 16)) != 0)
                abort();
            // The writer's block of the same frame: the same header and payload, zeros after.
            unsigned char* out = static_cast<unsigned char*>(std::malloc(kBlock));
            if (TevkFrameCodec::encode(frame, out) != frame.length)
                abort();
            if (std::memcmp(out, block, 4) != 0 || std::memcmp(out + 8, block + 8, size_t(frame.length - 8)) != 0)
                abort();
            for (int i = frame.length; i < kBlock; ++i) {
                if (out[i] != 0)
                    abort();
            }
            std::free(out);
        }
        std::free(block);
    }
    return 0;
}
