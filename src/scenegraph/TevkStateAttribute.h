#pragma once

class TevkState;

// One piece of OpenGL state that is not a plain capability. State sets hold attributes under
// (type, member); the type codes also fix the order in which the render traversal applies them.
class TevkStateAttribute
{
public:
    enum Type
    {
        TEXTURE = 0,
        POLYGONMODE = 1,
        POLYGONOFFSET = 2,
        CULLFACE = 7,
        LINEWIDTH = 12,
        LINESTIPPLE = 13,
        BLENDFUNC = 21,
        STENCIL = 24,
        DEPTH = 26,
        CLIPPLANE = 31,
        PROGRAM = 36,
        HINT = 38
    };

    TevkStateAttribute() = default;
    virtual ~TevkStateAttribute();

    // A new attribute of the same class with default values, owned by the caller.
    virtual TevkStateAttribute* createDefault() const = 0;
    virtual Type getType() const = 0;
    virtual unsigned int getMember() const { return 0; }
    virtual void apply(TevkState& state) const = 0;
};
