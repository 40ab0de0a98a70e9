/*
 * Wraps calloc and free with an atomic count of the blocks still out.
 */
#include "TevkPayload.h"

#include <atomic>
#include <cstdlib>

namespace {
std::atomic_int g_live{0};
}

void* TevkPayload::allocate(std::size_t bytes)
{
    // calloc may return null for zero bytes, which would read as a failure.
    void* block = std::calloc(bytes ? bytes : 1, 1);
    if (block)
        ++g_live;
    return block;
}

void TevkPayload::release(void* block)
{
    if (!block)
        return;
    --g_live;
    std::free(block);
}

int TevkPayload::liveBlocks()
{
    return g_live;
}
