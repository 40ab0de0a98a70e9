#pragma once

#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

// Faults in the pages of freshly allocated arrays on helper threads, so that the thread about to
// fill them finds them ready. On the virtual machines this runs on, the first touch of a page the
// host has not backed yet costs far more than the work written into it (a large load spends
// about half its time there), and such faults proceed in parallel on several cores. The pages
// are populated without their contents being written (MADV_POPULATE_WRITE), so a range may be
// warmed while its owner already writes to it. Only an optimisation: where the kernel lacks the
// call, nothing happens.
//
// The ranges must stay allocated until wait() or the destructor, which joins the helpers:
// declare the warmer after the arrays it warms.
class TevkPageWarmer
{
public:
    // Ranges smaller than this are left to the ordinary faults: a thread costs more.
    static constexpr std::size_t kMinBytes = std::size_t(4) << 20;

    TevkPageWarmer() = default;
    ~TevkPageWarmer();
    TevkPageWarmer(const TevkPageWarmer&) = delete;
    TevkPageWarmer& operator=(const TevkPageWarmer&) = delete;

    // Queues [data, data + bytes); start() hands the queued ranges to the helpers.
    void add(const void* data, std::size_t bytes);
    // Starts up to `threads` helpers over the queued ranges, which they take in queued order in
    // slices of two megabytes. Nothing starts when less than kMinBytes is queued.
    void start(int threads = kDefaultThreads);
    // Takes the slices still left on the calling thread too and joins the helpers; the queue is
    // empty afterwards.
    void wait();
    // Hands out no further slices and joins the helpers once they finish the ones they hold; the
    // pages not reached are faulted in where they are written. The queue is empty afterwards.
    void stop();

    // Warms the range at once on helpers and the calling thread.
    static void warmNow(const void* data, std::size_t bytes, int threads = kDefaultThreads);
    // Populates the pages of the range on the calling thread.
    static void populate(const void* data, std::size_t bytes);

private:
    static constexpr int kDefaultThreads = 3;
    struct Range
    {
        const char* data;
        std::size_t bytes;
    };
    void run();
    void joinHelpers();

    std::vector<Range> m_ranges;
    std::vector<std::size_t> m_sliceStarts; // per range: the first slice number of the range
    std::size_t m_slices = 0;
    std::atomic<std::size_t> m_nextSlice{0};
    std::vector<std::thread> m_helpers;
};
