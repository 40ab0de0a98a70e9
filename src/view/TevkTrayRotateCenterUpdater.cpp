#include "TevkTrayRotateCenterUpdater.h"

#include "TevkWorldViewTransfrom.h"

TevkTrayRotateCenterUpdater::TevkTrayRotateCenterUpdater(TevkWorldViewTransfrom* camera) : m_camera(camera) {}

void TevkTrayRotateCenterUpdater::onChanged(const TevkBoundingBoxf& box)
{
    if (!m_camera)
        return;
    // An empty box's bounds (+-FLT_MAX) cancel exactly, which puts the pivot at the plate centre.
    m_camera->setPivotPoint(QVector3D((box.xMin + box.xMax) / 2, (box.yMin + box.yMax) / 2, 0.0f));
}
