#include "TevkPageWarmer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {
// Slices of one 2 MB page (a large array is backed by such pages where the kernel has them):
// small enough that a stop waits for little, large enough that taking one costs nothing.
constexpr std::size_t kSliceBytes = std::size_t(2) << 20;
constexpr std::size_t kPage = 4096;
} // namespace

TevkPageWarmer::~TevkPageWarmer()
{
    stop();
}

void TevkPageWarmer::stop()
{
    m_nextSlice.store(m_slices, std::memory_order_relaxed);
    wait();
}

void TevkPageWarmer::populate(const void* data, std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    if (!data || bytes == 0)
        return;
    // Whole pages around the range: the pages that hold it are mapped, and populating does not
    // change what they hold.
    const std::uintptr_t begin = std::uintptr_t(data) & ~std::uintptr_t(kPage - 1);
    const std::uintptr_t end = (std::uintptr_t(data) + bytes + kPage - 1) & ~std::uintptr_t(kPage - 1);
    madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
    (void)data;
    (void)bytes;
#endif
}

void TevkPageWarmer::add(const void* data, std::size_t bytes)
{
    if (!data || bytes == 0)
        return;
    m_ranges.push_back(Range{static_cast<const char*>(data), bytes});
}

void TevkPageWarmer::start(int threads)
{
    // Helpers of an earlier start finish its ranges first; the queue keeps the new ones.
    if (!m_helpers.empty())
        run();
    joinHelpers();
    std::size_t total = 0;
    m_sliceStarts.clear();
    m_slices = 0;
    for (const Range& r : m_ranges) {
        total += r.bytes;
        m_sliceStarts.push_back(m_slices);
        m_slices += (r.bytes + kSliceBytes - 1) / kSliceBytes;
    }
    if (total < kMinBytes || threads < 1) {
        m_ranges.clear();
        m_sliceStarts.clear();
        m_slices = 0;
        return;
    }
    m_nextSlice.store(0);
    const int helpers = int(std::min<std::size_t>(std::size_t(threads), m_slices));
    try {
        for (int i = 0; i < helpers; ++i)
            m_helpers.emplace_back([this] { run(); });
    } catch (...) {
        // No thread to be had: the faults happen where the arrays are written, as without warming.
    }
}

void TevkPageWarmer::run()
{
    for (;;) {
        const std::size_t slice = m_nextSlice.fetch_add(1, std::memory_order_relaxed);
        if (slice >= m_slices)
            return;
        const std::size_t r =
            std::size_t(std::upper_bound(m_sliceStarts.begin(), m_sliceStarts.end(), slice) - m_sliceStarts.begin()) -
            1;
        const std::size_t offset = (slice - m_sliceStarts[r]) * kSliceBytes;
        populate(m_ranges[r].data + offset, std::min(kSliceBytes, m_ranges[r].bytes - offset));
    }
}

void TevkPageWarmer::wait()
{
    if (!m_helpers.empty())
        run(); // the calling thread takes the slices left
    joinHelpers();
    m_ranges.clear();
    m_sliceStarts.clear();
    m_slices = 0;
}

void TevkPageWarmer::joinHelpers()
{
    for (std::thread& helper : m_helpers)
        helper.join();
    m_helpers.clear();
}

void TevkPageWarmer::warmNow(const void* data, std::size_t bytes, int threads)
{
    TevkPageWarmer warmer;
    warmer.add(data, bytes);
    warmer.start(threads);
    warmer.wait();
}
