#pragma once

#include <QtGlobal>
#include <cstdint>
#include <vector>

// Directed edge (from vertex, to vertex) to the half-edge that first carried it. An open-addressing
// hash with linear probing: a mesh of a million triangles has three million edges, and a tree of
// that many nodes costs several times the memory and a cache miss per level.
class TevkEdgeMap
{
public:
    static constexpr quint32 kNone = 0xFFFFFFFFu;

    // Room for this many edges without growing.
    void reserve(std::size_t edges)
    {
        std::size_t slotCount = 16;
        while (slotCount * 4 < edges * 5) // at most 80 % full
            slotCount *= 2;
        if (slotCount > m_keys.size())
            grow(slotCount);
    }

    void clear()
    {
        m_keys.clear();
        m_keys.shrink_to_fit();
        m_values.clear();
        m_values.shrink_to_fit();
        m_size = 0;
        m_shift = 64;
    }

    std::size_t size() const { return m_size; }

    quint32 find(quint32 from, quint32 to) const
    {
        if (m_keys.empty())
            return kNone;
        const std::uint64_t key = makeKey(from, to);
        const std::size_t mask = m_keys.size() - 1;
        for (std::size_t s = slotOf(key);; s = (s + 1) & mask) {
            if (m_keys[s] == key)
                return m_values[s];
            if (m_keys[s] == kEmpty)
                return kNone;
        }
    }

    // The half-edge already stored for the edge, or kNone after storing halfEdge for it.
    quint32 findOrInsert(quint32 from, quint32 to, quint32 halfEdge)
    {
        if ((m_size + 1) * 5 > m_keys.size() * 4)
            grow(m_keys.empty() ? 16 : m_keys.size() * 2);
        const std::uint64_t key = makeKey(from, to);
        const std::size_t mask = m_keys.size() - 1;
        for (std::size_t s = slotOf(key);; s = (s + 1) & mask) {
            if (m_keys[s] == key)
                return m_values[s];
            if (m_keys[s] == kEmpty) {
                m_keys[s] = key;
                m_values[s] = halfEdge;
                ++m_size;
                return kNone;
            }
        }
    }

private:
    // (kNone, kNone) is a collapsed edge that is never stored, so it can mark an empty slot.
    static constexpr std::uint64_t kEmpty = ~std::uint64_t(0);

    static std::uint64_t makeKey(quint32 from, quint32 to) { return (std::uint64_t(from) << 32) | to; }
    std::size_t slotOf(std::uint64_t key) const
    {
        key ^= key >> 31;
        return std::size_t((key * 0x9E3779B97F4A7C15ull) >> m_shift);
    }

    void grow(std::size_t slotCount)
    {
        std::vector<std::uint64_t> keys(slotCount, kEmpty);
        std::vector<quint32> values(slotCount, kNone);
        keys.swap(m_keys);
        values.swap(m_values);
        int bits = 0;
        while ((std::size_t(1) << bits) < slotCount)
            ++bits;
        m_shift = 64 - bits;
        const std::size_t mask = slotCount - 1;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (keys[i] == kEmpty)
                continue;
            std::size_t s = slotOf(keys[i]);
            while (m_keys[s] != kEmpty)
                s = (s + 1) & mask;
            m_keys[s] = keys[i];
            m_values[s] = values[i];
        }
    }

    std::vector<std::uint64_t> m_keys;
    std::vector<quint32> m_values;
    std::size_t m_size = 0;
    int m_shift = 64;
};
