#pragma once

#include "TevkNode.h"

class TevkRenderInfo;

// A leaf that draws itself when the render traversal reaches it.
class TevkDrawable : public TevkNode
{
public:
    TevkDrawable();
    TevkDrawable(const TevkDrawable& other);

    void accept(TevkNodeVistor& visitor) override;
    virtual void draw(TevkRenderInfo& renderInfo);
};
