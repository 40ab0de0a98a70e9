#pragma once

#include <QtPlugin>

// Where the selection shall stand, millimetres.
struct MoveCommand
{
    float x = 0.0f; // centre X of the models' box
    float y = 0.0f; // centre Y of the models' box
    float z = 0.0f; // lowest point of the models' box
};

// The position panel's requests. The panels never delete through this interface.
class IMoveModifyObserver
{
public:
    virtual void updateMove(const MoveCommand&) {}
    virtual void floor() {}
    virtual void duplicate(bool, double) {}
    virtual void mirror(int) {}

protected:
    ~IMoveModifyObserver() = default;
};

Q_DECLARE_INTERFACE(IMoveModifyObserver, "IMoveModifyObserver")
