/*
 * Stores blend factors and hands them to OpenGL when the attribute is applied. The setters that
 * take a single source or destination write it to both the RGB and the alpha member, so those two
 * stay equal.
 */
#include "BlendFunc.h"

void BlendFunc::setFunction(unsigned int source, unsigned int destination)
{
    setFunction(source, destination, source, destination);
}

void BlendFunc::setFunction(unsigned int sourceRGB, unsigned int destinationRGB, unsigned int sourceAlpha,
                            unsigned int destinationAlpha)
{
    m_sourceRGB = sourceRGB;
    m_destinationRGB = destinationRGB;
    m_sourceAlpha = sourceAlpha;
    m_destinationAlpha = destinationAlpha;
}

void BlendFunc::setSource(unsigned int source)
{
    m_sourceRGB = source;
    m_sourceAlpha = source;
}

void BlendFunc::setDestination(unsigned int destination)
{
    m_destinationRGB = destination;
    m_destinationAlpha = destination;
}

void BlendFunc::apply(TevkState&) const
{
    glBlendFunc(m_sourceRGB, m_destinationRGB);
}
