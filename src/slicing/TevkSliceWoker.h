#pragma once

#include "TevkSliceLayerInfo.h"

#include <QObject>

// The slicer of the workspace worker thread. For now it only names its per-layer record, which
// the job readers fill; the slicing work itself is added with the slicer.
class TevkSliceWoker : public QObject
{
    Q_OBJECT
public:
    // Defined in the core library so that the index readers there can fill it.
    using LayerInfo = TevkSliceLayerInfo;

    explicit TevkSliceWoker(QObject* parent = nullptr);
};
