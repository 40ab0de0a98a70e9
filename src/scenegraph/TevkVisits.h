#pragma once

#include "TevkNodeVistor.h"

#include <atomic>
#include <type_traits>
#include <typeinfo>

// The visitor interface for one node class of a library above the scene graph (the mesh record,
// the support parts, the trackball, ...). The base visitor knows only the scene graph's own
// classes; a visitor that wants to see such a node as itself also derives from
// TevkVisits<ThatClass>. Every other visitor sees the node as its nearest base class that it
// does visit, down to the scene graph class the node derives from (an acyclic visitor).
//
// Such a node class declares `using VisitBase = <its direct base class>;` and its accept() goes
// through TevkNode::acceptAs like every other node.
template <typename NodeT> class TevkVisits
{
public:
    virtual ~TevkVisits() = default;
    virtual void apply(NodeT& node) = 0;
};

template <typename NodeT, typename = void> struct TevkHasVisitBase : std::false_type
{
};
template <typename NodeT> struct TevkHasVisitBase<NodeT, std::void_t<typename NodeT::VisitBase>> : std::true_type
{
};

// Hands node to the visitor's apply for NodeT, or for the nearest base class of NodeT it visits.
template <typename NodeT> void tevkApplyAs(TevkNodeVistor& visitor, NodeT& node)
{
    if constexpr (TevkHasVisitBase<NodeT>::value) {
        using Base = typename NodeT::VisitBase;
        static_assert(std::is_base_of<Base, NodeT>::value && !std::is_same<Base, NodeT>::value,
                      "VisitBase must name the direct base class");
        // A cast that fails walks the visitor's whole class tree, and most visitors visit none of
        // the application's classes: the render traversal alone meets thousands of support parts
        // a frame. So the last visitor class found not to visit NodeT is remembered (visitors run
        // on worker threads too, hence the atomic).
        static std::atomic<const std::type_info*> notVisiting{nullptr};
        const std::type_info& type = typeid(visitor);
        const std::type_info* known = notVisiting.load(std::memory_order_relaxed);
        if (!known || *known != type) {
            if (auto* own = dynamic_cast<TevkVisits<NodeT>*>(&visitor)) {
                own->apply(node);
                return;
            }
            notVisiting.store(&type, std::memory_order_relaxed);
        }
        tevkApplyAs<Base>(visitor, node);
    } else {
        // A scene graph class: overload resolution picks the apply of the class or its nearest base.
        visitor.apply(node);
    }
}

// What a default apply of the classic visitors does: goes on with the node's base class. For a
// visitor's own apply of an application node class that wants the base class's handling too.
template <typename NodeT> void tevkApplyBase(TevkNodeVistor& visitor, NodeT& node)
{
    tevkApplyAs<typename NodeT::VisitBase>(visitor, node);
}
