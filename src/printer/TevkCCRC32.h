#pragma once

#include <cstdint>

// CRC-32 of ISO-HDLC / IEEE 802.3 / zlib: reflected 0x04C11DB7, initial and final XOR 0xFFFFFFFF.
class TevkCCRC32
{
public:
    TevkCCRC32();

    uint32_t FullCRC(const unsigned char* data, unsigned long length) const;
    uint32_t tableEntry(int index) const { return m_table[index & 0xFF]; }

private:
    uint32_t m_table[256]; // the byte table
};
