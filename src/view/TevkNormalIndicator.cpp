#include "TevkNormalIndicator.h"

TevkNormalIndicator::TevkNormalIndicator() : TevkTriangleIndicator(arrowVertices()) {}

QVector<QVector3D> TevkNormalIndicator::arrowVertices()
{
    const float s = 0.1f; // half the shaft width
    const float h = 0.7f; // shaft top, head base
    const float w = 0.2f; // half the head width
    return {
        // shaft bottom
        {s, s, 0},
        {s, -s, 0},
        {-s, -s, 0},
        {-s, -s, 0},
        {-s, s, 0},
        {s, s, 0},
        // side x = -s
        {-s, s, h},
        {-s, s, 0},
        {-s, -s, 0},
        {-s, -s, 0},
        {-s, -s, h},
        {-s, s, h},
        // side y = s
        {s, s, h},
        {s, s, 0},
        {-s, s, 0},
        {-s, s, 0},
        {-s, s, h},
        {s, s, h},
        // side x = s
        {s, s, 0},
        {s, s, h},
        {s, -s, h},
        {s, -s, h},
        {s, -s, 0},
        {s, s, 0},
        // side y = -s
        {s, -s, 0},
        {s, -s, h},
        {-s, -s, h},
        {-s, -s, h},
        {-s, -s, 0},
        {s, -s, 0},
        // shaft top
        {s, s, h},
        {-s, s, h},
        {-s, -s, h},
        {-s, -s, h},
        {s, -s, h},
        {s, s, h},
        // head
        {-w, w, h},
        {0, 0, 1},
        {w, w, h},
        {w, w, h},
        {0, 0, 1},
        {w, -w, h},
        {w, -w, h},
        {0, 0, 1},
        {-w, -w, h},
        {-w, -w, h},
        {0, 0, 1},
        {-w, w, h},
    };
}
