#pragma once

#include <functional>

// Encodes and writes the job previews one after another, away from the GUI thread. A write holds
// only its picture and its path, so it may outlive the view that rendered the picture, but not the
// application: the image writers it uses go with the application object. The writers therefore end
// when the application quits, and at the latest when its object is destroyed: the write under way
// finishes, the queued ones are dropped (their jobs end with the program and wait for them only a
// bounded time), and no write starts afterwards.
class TevkPreviewWriters
{
public:
    // Queues a write; false when it is dropped instead, because no application runs or it ends.
    static bool start(std::function<void()> write);
    // Finishes the write under way and drops the queued ones; every later start is dropped. Runs
    // by itself when the application ends.
    static void finish();
};
