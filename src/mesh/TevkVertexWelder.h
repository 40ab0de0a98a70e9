#pragma once

#include <QVector3D>
#include <QVector>
#include <QtGlobal>
#include <cstdint>
#include <cstring>
#include <vector>

// Merges positions that lie within the weld tolerance of an earlier one on every axis (identical
// positions always, even infinite ones; NaN is in reach of nothing but itself). The first
// position stored wins: a later one takes its index and is not averaged in. Among several stored
// positions in reach, the earliest stored one is taken, so the result never depends on how the
// store is laid out. Positions are kept in the output array only; a spatial hash of cells four
// tolerances wide finds the candidates: whatever lies in reach of a position is in its own cell
// or, where it lies near a cell wall, in the cell behind that wall. Welding is linear in the
// number of corners and correct for every input.
//
// A welder is made for one output array and lives no longer than it: there is no welder without
// a place to put the positions. Weld the next mesh with a new welder.
class TevkVertexWelder
{
public:
    static constexpr float kTolerance = 1e-5f;

    // weld() appends to vertices. Positions already in it are not welded against.
    explicit TevkVertexWelder(QVector<QVector3D>& vertices);
    TevkVertexWelder(const TevkVertexWelder&) = delete;
    TevkVertexWelder& operator=(const TevkVertexWelder&) = delete;

    QVector<QVector3D>& output() const { return m_vertices; }

    // The index of the stored position that v welds to, storing v when there is none.
    quint32 weld(const QVector3D& v)
    {
        // A mesh file names each corner position several times, mostly within a few hundred
        // triangles: a small cache of exact positions answers those without touching the hash.
        // An answer never changes once given (positions stored later come later in the order).
        // Inline, as the cache answers most corners of a large mesh.
        Recent& recent = m_recent[recentSlot(v)];
        if (recent.index != kNone && sameBits(recent.position, v))
            return recent.index;
        const quint32 index = weldThroughHash(v);
        recent.position = v;
        recent.index = index;
        return index;
    }

    // A hint that v will be welded soon: brings its home bucket into the cache.
    void prefetch(const QVector3D& v) const
    {
        const Recent& recent = m_recent[recentSlot(v)];
        if (recent.index != kNone && sameBits(recent.position, v))
            return; // answered from the cache, no hash lookup to prepare
        prefetchBuckets(v);
    }

    // Room for this many stored positions without growing the hash.
    void reserve(int positions);

    // True when a and b are within the tolerance of each other on every axis.
    static bool within(const QVector3D& a, const QVector3D& b);

    // The hash of a grid cell, by its integer coordinates: also the bucket key of other grids
    // over positions (near-edge pairing), so that one hash serves every grid of the mesh code.
    static std::uint64_t hashCell(std::int64_t x, std::int64_t y, std::int64_t z);

private:
    void rehash(std::size_t buckets);

    static constexpr quint32 kNone = 0xFFFFFFFFu;
    static constexpr int kRecentBits = 13;

    struct Recent
    {
        QVector3D position;
        quint32 index = kNone; // kNone: empty
    };
    static std::size_t recentSlot(const QVector3D& v)
    {
        std::uint32_t bits[3];
        std::memcpy(bits, &v, sizeof bits);
        const std::uint64_t h = (std::uint64_t(bits[0]) * 0x9E3779B97F4A7C15ull) ^
                                (std::uint64_t(bits[1]) * 0xC2B2AE3D27D4EB4Full) ^
                                (std::uint64_t(bits[2]) * 0x165667B19E3779F9ull);
        return std::size_t(h >> (64 - kRecentBits));
    }
    static bool sameBits(const QVector3D& a, const QVector3D& b) { return std::memcmp(&a, &b, sizeof(QVector3D)) == 0; }
    quint32 weldThroughHash(const QVector3D& v);
    void prefetchBuckets(const QVector3D& v) const;

    QVector<QVector3D>& m_vertices; // not owned
    int m_first = 0;                // output entries before this were not stored here
    std::vector<quint32> m_heads;   // per bucket: most recent stored vertex, or kNone
    std::vector<quint32> m_next;    // per stored vertex (offset by m_first): next in its bucket
    int m_shift = 64;               // 64 - log2(bucket count)
    std::vector<Recent> m_recent;   // exact positions welded lately, by a hash of their bits
};
