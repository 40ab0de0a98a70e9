#pragma once

#include <QtPlugin>

struct ScaleCommand
{
    int unit = 2;            // 0 switch to inch, 1 switch to millimetre, 2 keep the units
    int axis = 3;            // 0..2 wanted size along X, Y, Z; 3 wanted scale value
    float value = 1.0f;      // in the panel's display unit
    float unitFactor = 1.0f; // 25.4 while the panel shows inches
    bool uniform = true;
};

// The size panel's requests.
class IScaleModifyObserver
{
public:
    virtual void updateScale(const ScaleCommand&) {}
    virtual void resetScale() {}

protected:
    ~IScaleModifyObserver() = default;
};

Q_DECLARE_INTERFACE(IScaleModifyObserver, "IScaleModifyObserver")
