#pragma once

// The fuzz targets' entry points as the replay program of the normal build sees them.

#include <cstddef>
#include <cstdint>

struct FuzzTarget
{
    const char* name; // the file name without "fuzz_"
    int (*testOneInput)(const uint8_t* data, size_t size);
    int (*initialize)(int* argc, char*** argv); // null for a target without one
};

// Ends with an entry whose name is null.
extern const FuzzTarget kFuzzTargets[];
