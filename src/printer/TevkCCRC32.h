#pragma once

#include <cstdint>

// CRC-32 of ISO-HDLC / IEEE 802.3 / zlib: reflected 0x04C11DB7, initial and final XOR 0xFFFFFFFF.
class TevkCCRC32
{
public:
    TevkCCRC32();

    uint32_t FullCRC(const unsigned char* data, unsigned long length) const;
    uint32_t tableEntry(int index) const { return m_table[0][index & 0xFF]; }

private:
    // m_table[0] is the byte table; the others fold eight bytes per step (slicing-by-8) over
    // the same polynomial, so that a 4000-byte chunk frame costs little.
    uint32_t m_table[8][256];
};
