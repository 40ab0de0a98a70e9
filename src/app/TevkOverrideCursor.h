#pragma once

#include <Qt>

// The one application-wide override cursor of the main window's frame and its page area. Each
// shape replaces the current one in place instead of pushing another, so the override stack
// holds at most this one entry, which release() takes off again.
class TevkOverrideCursor
{
public:
    TevkOverrideCursor() = delete;

    static void set(Qt::CursorShape shape);
    // Restores the cursor the application had before, when an override of ours is on.
    static void release();
    // Whether an override of ours is on.
    static bool active();
};
