#include "TevkDrawBoundingBoxUpdater.h"

#include "TevkBox.h"

TevkDrawBoundingBoxUpdater::TevkDrawBoundingBoxUpdater(TevkBox* box) : m_box(box) {}

void TevkDrawBoundingBoxUpdater::onChanged(const TevkBoundingBoxf& box)
{
    if (!m_box)
        return;
    // A flat box (max equal to min on an axis) is still a selection and is drawn.
    if (box.xMax >= box.xMin && box.yMax >= box.yMin && box.zMax >= box.zMin) {
        m_box->setMaxPoint(box.maximum());
        m_box->setMinPoint(box.minimum());
        m_box->build();
    } else {
        m_box->reset();
    }
}
