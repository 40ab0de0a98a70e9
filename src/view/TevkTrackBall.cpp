#include "TevkTrackBall.h"

TevkTrackBall::TevkTrackBall() = default;

void TevkTrackBall::accept(TevkNodeVistor& visitor)
{
    acceptAs(visitor, *this);
}
