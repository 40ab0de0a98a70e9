#pragma once

#include <polyclipping/clipper.hpp>

// One solid region of a layer in Clipper units (0.01 mm): the outer contour first, then the
// holes directly inside it. Islands inside those holes are parts of their own.
struct PolygonsPart
{
    ClipperLib::Paths paths;
};
