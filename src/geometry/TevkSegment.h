#pragma once

#include <QVector2D>

class TevkLoop;

// One 2D line segment of a cross-section, linked end to start with its neighbours into chains.
// Owned by the cross-section's segment list; loops only refer to it.
class TevkSegment
{
public:
    TevkSegment() = default;
    TevkSegment(QVector2D start, QVector2D end);

    // The left-hand unit normal of start -> end (zero for a segment of no length).
    void FormNormal();
    // Turns the segment round when its normal does not point left of it; true when it did.
    bool CorrectPointOrder();
    // Ascending start x: the order of the cross-section's segment list.
    static bool lessthanX(TevkSegment* a, TevkSegment* b);

    QVector2D start;
    QVector2D end;
    QVector2D normal;
    TevkSegment* prev = nullptr; // its end joins this start
    TevkSegment* next = nullptr; // its start joins this end
    TevkLoop* loop = nullptr;    // the loop listing this segment
    bool marked = false;         // scratch mark of the clean-ups, false outside them
};
