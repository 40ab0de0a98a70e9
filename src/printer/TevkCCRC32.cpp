#include "TevkCCRC32.h"

#include "TevkCrc32.h"

namespace {

uint32_t mirror(uint32_t value, int bits)
{
    uint32_t out = 0;
    for (int i = 0; i < bits; ++i) {
        if (value & (1u << i))
            out |= 1u << (bits - 1 - i);
    }
    return out;
}

} // namespace

TevkCCRC32::TevkCCRC32()
{
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t crc = mirror(i, 8) << 24;
        for (int round = 0; round < 8; ++round)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
        m_table[i] = mirror(crc, 32);
    }
}

uint32_t TevkCCRC32::FullCRC(const unsigned char* data, unsigned long length) const
{
    if (length == 0)
        return 0;
    // The same polynomial, reflection and XORs as the table, by the program's one CRC routine,
    // several times faster than the table on a chunk frame.
    return TevkCrc32::of(data, size_t(length));
}
