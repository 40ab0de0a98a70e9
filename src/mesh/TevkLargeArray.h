#pragma once

#include <QVector>
#include <cstddef>
#include <cstdint>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

// The arrays of a large mesh run to tens of megabytes each, and on a virtual machine a page
// fault can cost tens of microseconds: backing them with 2 MB pages instead of 4 kB ones cuts the
// faults five-hundredfold and the TLB misses of the hash lookups with them. Only a hint: where the
// kernel has no huge pages to give, nothing changes.
namespace TevkLargeArray {

constexpr std::size_t kHugePage = std::size_t(2) << 20;

// Advises the whole 2 MB pages inside [data, data + bytes); call before the memory is touched.
inline void adviseHugePages(const void* data, std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (!data || bytes < 2 * kHugePage)
        return;
    const std::uintptr_t begin = (std::uintptr_t(data) + kHugePage - 1) & ~std::uintptr_t(kHugePage - 1);
    const std::uintptr_t end = (std::uintptr_t(data) + bytes) & ~std::uintptr_t(kHugePage - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

// count and the room a repair usually needs past it (the triangles hole filling adds). Qt's
// vectors never grow in place: a per-corner array reserved this much takes a repair's new
// triangles without being copied into fresh memory. Reserved room that is never written costs
// no memory.
inline int withRoom(int count)
{
    const int room = count / 64 > 3 * 1024 ? count / 64 : 3 * 1024;
    return count > INT32_MAX - room ? INT32_MAX : count + room;
}

template <class T> void reserve(QVector<T>& array, int count)
{
    if (count <= array.capacity())
        return;
    array.reserve(count);
    adviseHugePages(array.constData(), std::size_t(count) * sizeof(T));
}

template <class T> void reserve(std::vector<T>& array, std::size_t count)
{
    if (count <= array.capacity())
        return;
    array.reserve(count);
    adviseHugePages(array.data(), count * sizeof(T));
}

} // namespace TevkLargeArray
