#pragma once

#include <cstddef>
#include <vector>

// Disjoint sets over the elements 0..n-1, for the hot paths of the slicer (the bodies of a mesh,
// the outlines of a layer that may meet): a plain array with path halving. Of two roots the
// smaller element becomes the root, so every set is named by its least element however the
// unions came.
template <typename Index> class TevkDisjointSets
{
public:
    explicit TevkDisjointSets(std::size_t count = 0) { reset(count); }

    void reset(std::size_t count)
    {
        m_parent.resize(count);
        for (std::size_t i = 0; i < count; ++i)
            m_parent[i] = Index(i);
    }

    std::size_t size() const { return m_parent.size(); }

    Index find(Index e)
    {
        while (m_parent[std::size_t(e)] != e) {
            m_parent[std::size_t(e)] = m_parent[std::size_t(m_parent[std::size_t(e)])];
            e = m_parent[std::size_t(e)];
        }
        return e;
    }

    void unite(Index a, Index b)
    {
        a = find(a);
        b = find(b);
        if (a < b)
            m_parent[std::size_t(b)] = a;
        else if (b < a)
            m_parent[std::size_t(a)] = b;
    }

private:
    std::vector<Index> m_parent;
};
