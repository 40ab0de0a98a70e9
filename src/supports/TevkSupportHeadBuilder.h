#pragma once

#include "TevkSupportBuilder.h"

#include <QVector3D>

// A head's own mesh: a ten-sided frustum along local Z, centred on the origin, the up ring at
// +length/2. The centres enter only through their distance; the node turns and places it.
class TevkSupportHeadBuilder : public TevkSupportBuilder
{
public:
    void setUpCenter(const QVector3D& centre) { upCenter = centre; }
    void setDownCenter(const QVector3D& centre) { downCenter = centre; }
    void setUpRadius(float radius) { upRadius = radius; }
    void setDownRadius(float radius) { downRadius = radius; }
    void setSupportData(QSharedPointer<TevkSupportData> data) override { supportData = data; }
    QSharedPointer<TevkSupportData> FormSupportData(TevkSupportParam::SupportShape shape) override;

private:
    QVector3D upCenter;
    QVector3D downCenter;
    float upRadius = 0.0f;
    float downRadius = 0.0f;
    QSharedPointer<TevkSupportData> supportData;
};
