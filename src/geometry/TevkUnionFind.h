#pragma once

#include <map>
#include <vector>

// Disjoint sets of integer elements, merged by size (the first argument's root wins a tie) and
// never split. Paths are not compressed, so find() is logarithmic in the set size.
class TevkUnionFind
{
public:
    TevkUnionFind() = default;
    ~TevkUnionFind();
    TevkUnionFind(const TevkUnionFind&) = delete;
    TevkUnionFind& operator=(const TevkUnionFind&) = delete;

    // Adds e as a set of its own; an element already present keeps its set.
    void makeSet(int e);
    // The representative of e's set. find, doUnion and getSize throw std::out_of_range for an
    // element that was never added.
    int find(int e) const;
    void doUnion(int a, int b);
    int getSize(int e) const;
    void clear();

    bool isEmpty() const { return m_nodes.empty(); }
    // Every element, ascending.
    std::vector<int> elements() const;

private:
    struct Node
    {
        int size = 1;           // elements in the set; meaningful on a root only
        Node* parent = nullptr; // a root points to itself
        int element = 0;
    };
    Node* node(int e) const;
    Node* rootOf(int e) const;

    std::map<int, Node*> m_nodes; // owns the nodes
};
