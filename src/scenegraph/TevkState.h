#pragma once

class TevkRenderSceneVistor;

// Handed to every attribute's apply: the render traversal that is applying it.
class TevkState
{
public:
    explicit TevkState(TevkRenderSceneVistor* visitor = nullptr) : m_visitor(visitor) {}

    TevkRenderSceneVistor* getRenderVistor() const { return m_visitor; }

private:
    TevkRenderSceneVistor* m_visitor; // not owned
};
