#include "TevkPayload.h"

#include <cstdlib>

void* TevkPayload::allocate(std::size_t bytes)
{
    return std::calloc(bytes ? bytes : 1, 1);
}

void TevkPayload::release(void* block)
{
    std::free(block);
}
