#pragma once

#include <QtGlobal>

#include <cstddef>

class QByteArray;

// The CRC-32 of zlib, PNG and zip (ISO-HDLC: reflected polynomial 0x04C11DB7, initial value and
// final XOR 0xFFFFFFFF), which the printer frames carry too. One routine for all of them: it is
// libdeflate's, which folds with carry-less multiplication where the processor has it, several
// times faster than a byte table on a job's chunk frames and layer images.
class TevkCrc32
{
public:
    TevkCrc32() = delete;

    // The sum of `length` bytes at `data`; 0 for none.
    static quint32 of(const void* data, size_t length) { return extend(0, data, length); }
    static quint32 of(const QByteArray& data);
    // The sum of the bytes that gave `crc` followed by these, so that a message is summed in
    // steps: extend(of(a), b) is of(a followed by b).
    static quint32 extend(quint32 crc, const void* data, size_t length);
};
