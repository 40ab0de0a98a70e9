#pragma once

// A container the older slicer declared for its vertical triangles; it was never filled.
class TevkVerticalTriContainer
{
public:
    TevkVerticalTriContainer() = default;
};
