#pragma once

#include <QtPlugin>

struct RotateCommand
{
    int axis = -1;      // 0 X, 1 Y, 2 Z (world axes); anything else turns nothing
    float angle = 0.0f; // degrees to add
};

// The rotation panel's requests.
class IRotateModifyObserver
{
public:
    virtual void updateRotate(const RotateCommand&) {}
    virtual void resetRotate() {}

protected:
    ~IRotateModifyObserver() = default;
};

Q_DECLARE_INTERFACE(IRotateModifyObserver, "IRotateModifyObserver")
