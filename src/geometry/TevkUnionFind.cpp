/*
 * Keeps disjoint integer sets as trees of parent pointers: a query climbs from an element's node
 * to its root, and a merge hangs one root under the other.
 */
#include "TevkUnionFind.h"

#include <stdexcept>

TevkUnionFind::~TevkUnionFind()
{
    clear();
}

void TevkUnionFind::makeSet(int e)
{
    if (m_nodes.count(e))
        return;
    auto* n = new Node;
    n->parent = n;
    n->element = e;
    m_nodes.emplace(e, n);
}

TevkUnionFind::Node* TevkUnionFind::node(int e) const
{
    const auto it = m_nodes.find(e);
    if (it == m_nodes.end())
        throw std::out_of_range("map::at:  key not found");
    return it->second;
}

TevkUnionFind::Node* TevkUnionFind::rootOf(int e) const
{
    Node* n = node(e);
    while (n->parent->element != n->element)
        n = n->parent;
    return n;
}

int TevkUnionFind::find(int e) const
{
    return rootOf(e)->element;
}

void TevkUnionFind::doUnion(int a, int b)
{
    Node* ra = rootOf(a);
    Node* rb = rootOf(b);
    // Without this return, a set merged with itself would have its size doubled.
    if (ra->element == rb->element)
        return;
    // Hanging the smaller tree under the larger keeps the climbs short: with sizes 2 and 5, a's
    // root goes under b's, whose size becomes 7.
    if (ra->size < rb->size) {
        ra->parent = rb;
        rb->size += ra->size;
    } else {
        rb->parent = ra;
        ra->size += rb->size;
    }
}

int TevkUnionFind::getSize(int e) const
{
    return rootOf(e)->size;
}

void TevkUnionFind::clear()
{
    for (auto& entry : m_nodes)
        delete entry.second;
    m_nodes.clear();
}

std::vector<int> TevkUnionFind::elements() const
{
    std::vector<int> all;
    all.reserve(m_nodes.size());
    for (const auto& entry : m_nodes)
        all.push_back(entry.first);
    return all;
}
