#include "TevkBillBoard.h"

TevkBillBoard::TevkBillBoard() = default;

void TevkBillBoard::accept(TevkNodeVistor& visitor)
{
    acceptAs(visitor, *this);
}

bool TevkBillBoard::computeMatrix(QMatrix4x4& modelView)
{
    // The transpose of a pure rotation undoes it, so modelView x F keeps only the translation.
    QMatrix4x4 facing;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            facing(r, c) = modelView(c, r);
    facing(0, 3) = m_pivotPoint.x();
    facing(1, 3) = m_pivotPoint.y();
    facing(2, 3) = m_pivotPoint.z();
    m_facingMatrix = facing;

    QMatrix4x4 local;
    local.translate(m_movingOffset);
    local.scale(m_frustumFactor, m_frustumFactor, 1.0f);
    local.translate(m_localPosition);
    modelView = modelView * facing * local;
    return true;
}
