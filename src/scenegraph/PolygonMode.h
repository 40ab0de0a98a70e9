#pragma once

#include "TevkStateAttribute.h"

#include <qopengl.h>

class PolygonMode : public TevkStateAttribute
{
public:
    // A fixed type, so that a number that names no face is a defined value.
    enum Face : int
    {
        FRONT_AND_BACK = 0,
        FRONT = 1,
        BACK = 2
    };
    enum Mode
    {
        POINT = GL_POINT,
        LINE = GL_LINE,
        FILL = GL_FILL
    };

    PolygonMode() = default;
    PolygonMode(Face face, Mode mode);

    void setMode(Face face, Mode mode);
    Mode getMode(Face face) const;

    TevkStateAttribute* createDefault() const override { return new PolygonMode(); }
    Type getType() const override { return POLYGONMODE; }
    void apply(TevkState& state) const override;

private:
    Mode m_modeFront = FILL;
    Mode m_modeBack = FILL;
};
