#pragma once

#include <QVector3D>
#include <QVector>
#include <QtGlobal>
#include <cstdint>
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
    quint32 weld(const QVector3D& v);

    // A hint that v will be welded soon: brings its home bucket into the cache.
    void prefetch(const QVector3D& v) const;

    // Room for this many stored positions without growing the hash.
    void reserve(int positions);

    // True when a and b are within the tolerance of each other on every axis.
    static bool within(const QVector3D& a, const QVector3D& b);

    // The hash of a grid cell, by its integer coordinates: also the bucket key of other grids
    // over positions (near-edge pairing), so that one hash serves every grid of the mesh code.
    static std::uint64_t hashCell(std::int64_t x, std::int64_t y, std::int64_t z);

private:
    struct Cell
    {
        std::int64_t c[3];
        int side[3]; // the neighbour cell that may hold positions in reach: -1, +1, or 0 for none
    };
    static Cell cellOf(const QVector3D& v);
    std::size_t bucketOf(std::int64_t x, std::int64_t y, std::int64_t z) const;
    void rehash(std::size_t buckets);

    static constexpr quint32 kNone = 0xFFFFFFFFu;
    static constexpr int kRecentBits = 13;

    struct Recent
    {
        QVector3D position;
        quint32 index = kNone; // kNone: empty
    };
    static std::size_t recentSlot(const QVector3D& v);
    quint32 weldThroughHash(const QVector3D& v);

    QVector<QVector3D>& m_vertices; // not owned
    int m_first = 0;                // output entries before this were not stored here
    std::vector<quint32> m_heads;   // per bucket: most recent stored vertex, or kNone
    std::vector<quint32> m_next;    // per stored vertex (offset by m_first): next in its bucket
    int m_shift = 64;               // 64 - log2(bucket count)
    std::vector<Recent> m_recent;   // exact positions welded lately, by a hash of their bits
};
