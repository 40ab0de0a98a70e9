#pragma once

#include <QSharedPointer>

// The state a node carries for the render traversal.
class TevkStateSet
{
public:
    TevkStateSet() = default;
    virtual ~TevkStateSet() = default;

    void changeUniform(const QSharedPointer<TevkStateSet>& other);
};
