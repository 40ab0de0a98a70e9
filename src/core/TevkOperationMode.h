#pragma once

// The workspace's operation modes: the tool the user has taken up on the Control page. The
// workspace chooses it; the view, the support manager and the panels receive it as a plain int
// through their signals, so the values are fixed and shared by all of them from here.
namespace TevkOperationMode {
enum Mode
{
    DefaultMode = 0,
    OnePrintMode = 1,
    MoveMode = 2,
    RotateMode = 3,
    ScaleMode = 4,
    SupportAutoMode = 5,
    SupportEditMode = 6,
    SliceMode = 7,
    FontMode = 8,
    FontDeleteMode = 9,
    SelectFaceMode = 10
};
} // namespace TevkOperationMode
