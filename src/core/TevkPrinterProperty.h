#pragma once

#include <QVector3D>

// Physical data of one printer model: its masking LCD and build height.
class TevkPrinterProperty
{
public:
    TevkPrinterProperty(int resolutionX = 2560, int resolutionY = 1600, int resolutionZ = 200, float pixelSize = 75.0f);

    int resolutionX() const { return m_resolutionX; }
    int resolutionY() const { return m_resolutionY; }
    int resolutionZ() const { return m_resolutionZ; }
    float pixelSize() const { return m_pixelSize; }

    void setResolutionX(int pixels) { m_resolutionX = pixels; }
    void setResolutionY(int pixels) { m_resolutionY = pixels; }
    void setResolutionZ(int millimetres) { m_resolutionZ = millimetres; }
    void setPixelSize(float micrometres) { m_pixelSize = micrometres; }

    // The box, in millimetres, inside which models are placed and sliced.
    QVector3D computeBuildArea() const;

private:
    int m_resolutionX; // LCD pixels along X
    int m_resolutionY; // LCD pixels along Y
    int m_resolutionZ; // build height, mm
    float m_pixelSize; // pixel pitch, µm
};
