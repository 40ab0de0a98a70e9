#include "TevkSupportTreeData.h"

#include <vector>

namespace {
// The records waiting to be released by the teardown running on this thread; null when none runs.
thread_local std::vector<QSharedPointer<TevkSupportTreeData>>* t_released = nullptr;
} // namespace

TevkSupportTreeData::~TevkSupportTreeData()
{
    // Letting the owned records go here would free the record above inside this destructor, the
    // one above that inside its destructor, and so on: one stack frame per record of the chain.
    // Instead they are handed to the outermost teardown, which releases them one at a time; a
    // record freed there hands on its own in turn, so the depth stays at one whatever the chain.
    if (previous.isEmpty() && connections.isEmpty())
        return;
    if (t_released) {
        for (const QSharedPointer<TevkSupportTreeData>& above : qAsConst(previous))
            t_released->push_back(above);
        for (const QSharedPointer<TevkSupportTreeData>& brace : qAsConst(connections))
            t_released->push_back(brace);
        previous.clear();
        connections.clear();
        return;
    }
    std::vector<QSharedPointer<TevkSupportTreeData>> released(previous.cbegin(), previous.cend());
    released.insert(released.end(), connections.cbegin(), connections.cend());
    previous.clear();
    connections.clear();
    t_released = &released;
    while (!released.empty()) {
        // Taken out of the list first: freeing it may append to the list and move its storage.
        QSharedPointer<TevkSupportTreeData> next = std::move(released.back());
        released.pop_back();
        next.reset();
    }
    t_released = nullptr;
}
