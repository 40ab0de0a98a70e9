#pragma once

// Untyped view of a key list, so that samplers and channels can be handled without their type.
class KeyframeContainer
{
public:
    KeyframeContainer() = default;
    virtual ~KeyframeContainer() = default;
    virtual unsigned int size() const = 0;
};
