#include "TevkCCRC32.h"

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
        m_table[0][i] = mirror(crc, 32);
    }
    for (int k = 1; k < 8; ++k) {
        for (uint32_t i = 0; i < 256; ++i)
            m_table[k][i] = (m_table[k - 1][i] >> 8) ^ m_table[0][m_table[k - 1][i] & 0xFF];
    }
}

uint32_t TevkCCRC32::FullCRC(const unsigned char* data, unsigned long length) const
{
    if (length == 0)
        return 0;
    uint32_t crc = 0xFFFFFFFFu;
    unsigned long i = 0;
    for (; i + 8 <= length; i += 8) {
        const uint32_t low = crc ^ (uint32_t(data[i]) | (uint32_t(data[i + 1]) << 8) | (uint32_t(data[i + 2]) << 16) |
                                    (uint32_t(data[i + 3]) << 24));
        crc = m_table[7][low & 0xFF] ^ m_table[6][(low >> 8) & 0xFF] ^ m_table[5][(low >> 16) & 0xFF] ^
              m_table[4][low >> 24] ^ m_table[3][data[i + 4]] ^ m_table[2][data[i + 5]] ^ m_table[1][data[i + 6]] ^
              m_table[0][data[i + 7]];
    }
    for (; i < length; ++i)
        crc = (crc >> 8) ^ m_table[0][(crc ^ data[i]) & 0xFF];
    return crc ^ 0xFFFFFFFFu;
}
