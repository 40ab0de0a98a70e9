#pragma once

#include <cstddef>

// Payload blocks handed to the frame writer, and the records the dialogs hand to the typed
// requests, are allocated here and released here, whatever their type: one allocator for every
// block whose ownership travels with a request.
namespace TevkPayload {
void* allocate(std::size_t bytes); // zero-filled
void release(void* block);         // null is fine
// Blocks allocated and not yet released: a request path that forgets one shows here.
int liveBlocks();
} // namespace TevkPayload
