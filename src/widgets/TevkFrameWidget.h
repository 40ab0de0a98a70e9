#pragma once

#include "TevkWidget.h"

// Base of the floating tool panels of the workspace; each panel tells its type code.
class TevkFrameWidget : public TevkWidget
{
public:
    explicit TevkFrameWidget(QWidget* parent = nullptr);

    virtual int getType() = 0;
};
