#include "TevkVertexWelder.h"

#include "TevkLargeArray.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>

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
inline std::uint64_t hashBits(const QVector3D& v)
{
    std::uint32_t bits[3];
    std::memcpy(bits, &v, sizeof bits);
    std::uint64_t h = std::uint64_t(bits[0]) * 0x9E3779B97F4A7C15ull;
    h ^= std::uint64_t(bits[1]) * 0xC2B2AE3D27D4EB4Full + (h >> 29);
    h ^= std::uint64_t(bits[2]) * 0x165667B19E3779F9ull + (h >> 31);
    h ^= h >> 33;
    return h * 0xFF51AFD7ED558CCDull;
}

// For the corners whose bits hash into one share: out[c] = the first corner with the same bits
// (c itself for a first occurrence). An open-addressing table of (corner, hash tag) entries.
class FirstOccurrences
{
public:
    // expected: the distinct positions this share will likely see; the table grows past it.
    FirstOccurrences(const QVector3D* positions, const unsigned int* indices, std::size_t expected)
        : m_positions(positions), m_indices(indices), m_recent(std::size_t(1) << kRecentBits, kEmpty)
    {
        std::size_t size = std::size_t(1) << 12;
        while (size < 2 * expected)
            size *= 2;
        grow(size);
    }

    quint32 find(std::uint64_t h, quint32 corner)
    {
        const QVector3D& v = m_positions[m_indices[corner]];
        // Repeats mostly follow within a few hundred triangles: a small table of the latest first
        // occurrences, which stays in the cache, answers them before the large one is touched.
        quint32& recent = m_recent[std::size_t(h >> (64 - kRecentBits))];
        if (recent != kEmpty && std::memcmp(&m_positions[m_indices[recent]], &v, sizeof v) == 0)
            return recent;
        recent = findInTable(h, corner, v);
        return recent;
    }

private:
    static constexpr int kRecentBits = 12;

    quint32 findInTable(std::uint64_t h, quint32 corner, const QVector3D& v)
    {
        const quint32 tag = quint32(h >> 32);
        for (std::size_t slot = std::size_t(h) & m_mask;; slot = (slot + 1) & m_mask) {
            Entry& e = m_entries[slot];
            if (e.corner == kEmpty) {
                e = Entry{corner, tag};
                if (++m_used * 2 > m_entries.size())
                    grow(m_entries.size() * 2);
                return corner;
            }
            if (e.tag == tag && std::memcmp(&m_positions[m_indices[e.corner]], &v, sizeof v) == 0)
                return e.corner;
        }
    }

    struct Entry
    {
        quint32 corner;
        quint32 tag; // the high half of the hash
    };
    static constexpr quint32 kEmpty = 0xFFFFFFFFu;

    void grow(std::size_t size)
    {
        std::vector<Entry> old(size, Entry{kEmpty, 0});
        old.swap(m_entries);
        m_mask = size - 1;
        for (const Entry& e : old) {
            if (e.corner == kEmpty)
                continue;
            std::size_t slot = std::size_t(hashBits(m_positions[m_indices[e.corner]])) & m_mask;
            while (m_entries[slot].corner != kEmpty)
                slot = (slot + 1) & m_mask;
            m_entries[slot] = e;
        }
    }

    const QVector3D* m_positions;
    const unsigned int* m_indices;
    std::vector<quint32> m_recent; // by the top bits of the hash: a corner, or kEmpty
    std::vector<Entry> m_entries;
    std::size_t m_mask = 0;
    std::size_t m_used = 0;
};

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
    // position in reach: had an earlier one been in reach, the hit would have welded to it.
    const std::size_t home = std::size_t(mixCell(cell.c[0], cell.c[1], cell.c[2]) >> m_shift);
    for (quint32 i = m_heads[home]; i != kNone; i = m_next[i]) {
        if (sameBits(stored[i], v))
            return quint32(m_first) + i;
    }

    quint32 best = kNone;
    // The own cell and, on each axis where the position lies near a cell wall, the neighbour
    // behind that wall: one to eight cells.
    for (int dz = 0; dz <= (cell.side[2] ? 1 : 0); ++dz) {
        for (int dy = 0; dy <= (cell.side[1] ? 1 : 0); ++dy) {
            for (int dx = 0; dx <= (cell.side[0] ? 1 : 0); ++dx) {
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

bool TevkVertexWelder::weldAll(const QVector3D* positions, const unsigned int* indices, std::size_t count, quint32* out,
                               const std::function<bool()>& isCanceled, const std::function<void(float)>& progress,
                               int threads)
{
    constexpr std::size_t kCheckEvery = 1 << 15;
    if (count == 0)
        return true;
    // Corner numbers are kept in 32 bits, with all bits set meaning none.
    if (count >= std::size_t(kNone) || threads < 1)
        threads = 1;
    const int shares = count < kCheckEvery ? 1 : std::min(threads, 8);
    std::atomic_bool stop{false};
    // A closed mesh has about one position for every six corners.
    const std::size_t expected = count / 6 / std::size_t(shares);
    auto findRepeats = [&](int share) {
        FirstOccurrences table(positions, indices, expected);
        for (std::size_t c = 0; c < count; ++c) {
            if ((c & (kCheckEvery - 1)) == 0 && stop.load(std::memory_order_relaxed))
                return;
            const std::uint64_t h = hashBits(positions[indices[c]]);
            if (shares > 1 && int((std::uint64_t(quint32(h >> 32)) * std::uint64_t(shares)) >> 32) != share)
                continue;
            out[c] = table.find(h, quint32(c));
        }
    };
    std::vector<std::thread> helpers;
    int inHere = 1; // shares this thread takes: its own and those no thread could be had for
    for (int share = 1; share < shares; ++share) {
        try {
            helpers.emplace_back(findRepeats, share);
        } catch (const std::system_error&) {
            inHere = shares - share + 1;
            break;
        }
    }
    // The calling thread takes share 0 (and, without helpers, the rest) and watches the cancel.
    struct Join
    {
        std::vector<std::thread>& helpers;
        std::atomic_bool& stop;
        ~Join()
        {
            stop.store(true);
            for (std::thread& t : helpers)
                t.join();
        }
    } join{helpers, stop};
    {
        FirstOccurrences own(positions, indices, expected);
        std::vector<std::unique_ptr<FirstOccurrences>> extra;
        for (int k = 1; k < inHere; ++k)
            extra.push_back(std::make_unique<FirstOccurrences>(positions, indices, expected));
        const int firstExtra = shares - inHere + 1;
        for (std::size_t c = 0; c < count; ++c) {
            if ((c & (kCheckEvery - 1)) == 0 && isCanceled && isCanceled()) {
                stop.store(true);
                return false;
            }
            const std::uint64_t h = hashBits(positions[indices[c]]);
            const int share = shares > 1 ? int((std::uint64_t(quint32(h >> 32)) * std::uint64_t(shares)) >> 32) : 0;
            if (share == 0)
                out[c] = own.find(h, quint32(c));
            else if (share >= firstExtra)
                out[c] = extra[std::size_t(share - firstExtra)]->find(h, quint32(c));
        }
    }
    for (std::thread& t : helpers)
        t.join();
    helpers.clear();

    // In corner order: a first occurrence is welded as weld() would, a repeat takes the answer
    // of its first occurrence, which weld() would have given it too (see weld()).
    constexpr std::size_t kAhead = 16;
    for (std::size_t c = 0; c < count; ++c) {
        if ((c & (kCheckEvery - 1)) == 0) {
            if (isCanceled && isCanceled())
                return false;
            if (progress && c > 0)
                progress(float(c) / float(count));
        }
        if (c + kAhead < count && out[c + kAhead] == quint32(c + kAhead))
            prefetchBuckets(positions[indices[c + kAhead]]);
        const quint32 first = out[c];
        out[c] = first == quint32(c) ? weldThroughHash(positions[indices[c]]) : out[first];
    }
    if (progress)
        progress(1.0f);
    return true;
}
