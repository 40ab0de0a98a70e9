#include "TevkVertexWelder.h"

#include "TevkLargeArray.h"

#include <cmath>
#include <cstring>

namespace {
constexpr double kEps = double(TevkVertexWelder::kTolerance);
// Cells four tolerances wide: a position in reach of another lies within a quarter cell of it, so
// only a position in the outer quarter of its cell on an axis needs the neighbour on that side
// searched too. kNear is that quarter with a margin far above the rounding of the cell number.
constexpr double kInvCell = 1.0 / (4.0 * kEps);
constexpr double kNear = 0.25 * 1.002;
// Beyond this a float's spacing is thousands of times the tolerance: only equal values can weld,
// and the cell number would lose its meaning, so such an axis is hashed by its exact value.
constexpr double kGridLimit = 1.0e6;

struct Cell
{
    std::int64_t c[3];
    int side[3]; // the neighbour cell that may hold positions in reach: -1, +1, or 0 for none
};

// The helpers of the hot path live here, not as members, so that the compiler may inline them
// (members of a position-independent library are not).
inline bool inReach(const QVector3D& a, const QVector3D& b)
{
    // In double, where the difference of two floats is exact; NaN is never within reach.
    return std::fabs(double(a.x()) - double(b.x())) <= kEps && std::fabs(double(a.y()) - double(b.y())) <= kEps &&
           std::fabs(double(a.z()) - double(b.z())) <= kEps;
}

inline Cell cellAt(const QVector3D& v)
{
    Cell cell;
    const float values[3] = {v.x(), v.y(), v.z()};
    for (int axis = 0; axis < 3; ++axis) {
        const double x = values[axis];
        if (std::fabs(x) < kGridLimit) { // false for NaN and infinities
            const double t = x * kInvCell;
            const double floor = std::floor(t);
            const double inside = t - floor;
            cell.c[axis] = std::int64_t(floor);
            cell.side[axis] = inside < kNear ? -1 : inside > 1.0 - kNear ? 1 : 0;
        } else {
            std::uint32_t bits;
            std::memcpy(&bits, &values[axis], sizeof bits);
            cell.c[axis] = std::int64_t(bits);
            cell.side[axis] = 0;
        }
    }
    return cell;
}

inline std::uint64_t mixCell(std::int64_t x, std::int64_t y, std::int64_t z)
{
    std::uint64_t h = std::uint64_t(x) * 0x9E3779B97F4A7C15ull;
    h ^= std::uint64_t(y) * 0xC2B2AE3D27D4EB4Full + (h >> 29);
    h ^= std::uint64_t(z) * 0x165667B19E3779F9ull + (h >> 31);
    h ^= h >> 33;
    return h * 0xFF51AFD7ED558CCDull;
}
} // namespace

TevkVertexWelder::TevkVertexWelder(QVector<QVector3D>& vertices) : m_vertices(vertices), m_first(vertices.size())
{
    m_recent.assign(std::size_t(1) << kRecentBits, Recent());
    rehash(1024);
}

void TevkVertexWelder::reserve(int positions)
{
    std::size_t buckets = 1024;
    while (buckets < std::size_t(positions > 0 ? positions : 0))
        buckets *= 2;
    if (buckets > m_heads.size())
        rehash(buckets);
    m_next.reserve(std::size_t(positions > 0 ? positions : 0));
}

bool TevkVertexWelder::within(const QVector3D& a, const QVector3D& b)
{
    return inReach(a, b);
}

std::uint64_t TevkVertexWelder::hashCell(std::int64_t x, std::int64_t y, std::int64_t z)
{
    return mixCell(x, y, z);
}

void TevkVertexWelder::rehash(std::size_t buckets)
{
    int bits = 0;
    while ((std::size_t(1) << bits) < buckets)
        ++bits;
    std::vector<quint32> heads;
    TevkLargeArray::reserve(heads, std::size_t(1) << bits);
    heads.assign(std::size_t(1) << bits, kNone);
    m_heads.swap(heads);
    m_shift = 64 - bits;
    // Re-linking in storing order keeps every chain newest first, as weld() builds them.
    const QVector3D* stored = m_vertices.constData() + m_first;
    for (std::size_t i = 0; i < m_next.size(); ++i) {
        const Cell cell = cellAt(stored[i]);
        const std::size_t b = std::size_t(mixCell(cell.c[0], cell.c[1], cell.c[2]) >> m_shift);
        m_next[i] = m_heads[b];
        m_heads[b] = quint32(i);
    }
}

void TevkVertexWelder::prefetchBuckets(const QVector3D& v) const
{
    const Cell cell = cellAt(v);
    for (int dz = 0; dz <= (cell.side[2] ? 1 : 0); ++dz) {
        for (int dy = 0; dy <= (cell.side[1] ? 1 : 0); ++dy) {
            for (int dx = 0; dx <= (cell.side[0] ? 1 : 0); ++dx)
                __builtin_prefetch(&m_heads[mixCell(cell.c[0] + dx * cell.side[0], cell.c[1] + dy * cell.side[1],
                                                    cell.c[2] + dz * cell.side[2]) >>
                                            m_shift]);
        }
    }
}

quint32 TevkVertexWelder::weldThroughHash(const QVector3D& v)
{
    const QVector3D* stored = m_vertices.constData() + m_first;
    const Cell cell = cellAt(v);

    // Most corners repeat a stored position exactly. An exact hit is also the earliest stored
    // position in reach: had an earlier one been in reach, the hit would have welded to it. The
    // same walk finds the earliest in reach within the home cell, which is not walked again.
    const std::size_t home = std::size_t(mixCell(cell.c[0], cell.c[1], cell.c[2]) >> m_shift);
    quint32 best = kNone;
    for (quint32 i = m_heads[home]; i != kNone; i = m_next[i]) {
        if (sameBits(stored[i], v))
            return quint32(m_first) + i;
        if (i < best && inReach(stored[i], v))
            best = i;
    }

    // On each axis where the position lies near a cell wall, the neighbour behind that wall:
    // up to seven cells besides the home one.
    for (int dz = 0; dz <= (cell.side[2] ? 1 : 0); ++dz) {
        for (int dy = 0; dy <= (cell.side[1] ? 1 : 0); ++dy) {
            for (int dx = 0; dx <= (cell.side[0] ? 1 : 0); ++dx) {
                if (dx == 0 && dy == 0 && dz == 0)
                    continue;
                const std::size_t b = std::size_t(mixCell(cell.c[0] + dx * cell.side[0], cell.c[1] + dy * cell.side[1],
                                                          cell.c[2] + dz * cell.side[2]) >>
                                                  m_shift);
                for (quint32 i = m_heads[b]; i != kNone; i = m_next[i]) {
                    if (i < best && inReach(stored[i], v))
                        best = i;
                }
            }
        }
    }
    if (best != kNone)
        return quint32(m_first) + best;

    const quint32 index = quint32(m_next.size());
    m_vertices.append(v);
    m_next.push_back(m_heads[home]);
    m_heads[home] = index;
    if (m_next.size() > m_heads.size())
        rehash(m_heads.size() * 2);
    return quint32(m_first) + index;
}
