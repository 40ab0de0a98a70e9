#pragma once

#include "TevkLargeArray.h"

#include <QtGlobal>
#include <cstdint>
#include <vector>

// Directed edge (from vertex, to vertex) to the half-edge that first carried it. An open-addressing
// hash with linear probing: a mesh of a million triangles has three million edges, and a tree of
// that many nodes costs several times the memory and a cache miss per level. Key and value share
// one slot, so a lookup usually touches a single cache line.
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
        if (slotCount > m_slots.size())
            grow(slotCount);
    }

    void clear()
    {
        m_slots.clear();
        m_slots.shrink_to_fit();
        m_size = 0;
        m_shift = 64;
    }

    std::size_t size() const { return m_size; }

    quint32 find(quint32 from, quint32 to) const
    {
        if (m_slots.empty())
            return kNone;
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t s = slotOf(from, to);; s = (s + 1) & mask) {
            const Slot& slot = m_slots[s];
            if (slot.halfEdge == kNone)
                return kNone;
            if (slot.from == from && slot.to == to)
                return slot.halfEdge;
        }
    }

    // The half-edge already stored for the edge, or kNone after storing halfEdge for it (which
    // must not be kNone).
    quint32 findOrInsert(quint32 from, quint32 to, quint32 halfEdge)
    {
        if ((m_size + 1) * 5 > m_slots.size() * 4)
            grow(m_slots.empty() ? 16 : m_slots.size() * 2);
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t s = slotOf(from, to);; s = (s + 1) & mask) {
            Slot& slot = m_slots[s];
            if (slot.halfEdge == kNone) {
                slot = Slot{from, to, halfEdge};
                ++m_size;
                return kNone;
            }
            if (slot.from == from && slot.to == to)
                return slot.halfEdge;
        }
    }

    // A hint that the edge will be looked up soon.
    void prefetch(quint32 from, quint32 to) const
    {
        if (!m_slots.empty())
            __builtin_prefetch(&m_slots[slotOf(from, to)]);
    }

private:
    struct Slot
    {
        quint32 from = kNone;
        quint32 to = kNone;
        quint32 halfEdge = kNone; // kNone: the slot is empty
    };

    std::size_t slotOf(quint32 from, quint32 to) const
    {
        std::uint64_t key = (std::uint64_t(from) << 32) | to;
        key ^= key >> 31;
        return std::size_t((key * 0x9E3779B97F4A7C15ull) >> m_shift);
    }

    void grow(std::size_t slotCount)
    {
        std::vector<Slot> fresh;
        TevkLargeArray::reserve(fresh, slotCount);
        fresh.resize(slotCount);
        fresh.swap(m_slots);
        int bits = 0;
        while ((std::size_t(1) << bits) < slotCount)
            ++bits;
        m_shift = 64 - bits;
        const std::size_t mask = slotCount - 1;
        for (const Slot& old : fresh) {
            if (old.halfEdge == kNone)
                continue;
            std::size_t s = slotOf(old.from, old.to);
            while (m_slots[s].halfEdge != kNone)
                s = (s + 1) & mask;
            m_slots[s] = old;
        }
    }

    std::vector<Slot> m_slots;
    std::size_t m_size = 0;
    int m_shift = 64;
};
