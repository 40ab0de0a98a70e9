/*
 * State attribute that carries source and destination blend factors, separately for colour and
 * alpha. Setters only change the members; OpenGL sees them when apply() runs.
 */
#pragma once

#include "TevkStateAttribute.h"

#include <qopengl.h>

// Blending factors. The alpha factors are kept but only the RGB pair reaches OpenGL.
class BlendFunc : public TevkStateAttribute
{
public:
    BlendFunc() = default;

    void setFunction(unsigned int source, unsigned int destination);
    void setFunction(unsigned int sourceRGB, unsigned int destinationRGB, unsigned int sourceAlpha,
                     unsigned int destinationAlpha);
    void setSource(unsigned int source);
    void setDestination(unsigned int destination);
    // Changes the colour factor alone, whereas setSource() would overwrite the alpha factor too.
    void setSourceRGB(unsigned int factor) { m_sourceRGB = factor; }
    void setSourceAlpha(unsigned int factor) { m_sourceAlpha = factor; }
    void setDestinationRGB(unsigned int factor) { m_destinationRGB = factor; }
    void setDestinationAlpha(unsigned int factor) { m_destinationAlpha = factor; }

    // Reports the RGB factor, which differs from the alpha one once either has been set on its
    // own.
    unsigned int getSource() const { return m_sourceRGB; }
    unsigned int getSourceRGB() const { return m_sourceRGB; }
    unsigned int getDestination() const { return m_destinationRGB; }
    unsigned int getDestinationRGB() const { return m_destinationRGB; }
    unsigned int getSourceAlpha() const { return m_sourceAlpha; }
    unsigned int getDestinationAlpha() const { return m_destinationAlpha; }

    // The new object starts from the member defaults, not from this object's factors.
    TevkStateAttribute* createDefault() const override { return new BlendFunc(); }
    Type getType() const override { return BLENDFUNC; }
    void apply(TevkState& state) const override;

private:
    // The defaults give ordinary transparency: a source alpha of 0.25 mixes a quarter of the
    // source with three quarters of the destination.
    unsigned int m_sourceRGB = GL_SRC_ALPHA;
    unsigned int m_destinationRGB = GL_ONE_MINUS_SRC_ALPHA;
    unsigned int m_sourceAlpha = GL_SRC_ALPHA;
    unsigned int m_destinationAlpha = GL_ONE_MINUS_SRC_ALPHA;
};
