/*
 * Replays a support selection through the manager from two maps held by value. QMap iterates in
 * key order, so begin() is the entry with the smallest instance pointer, not the one selected
 * first.
 */
#include "SelectSupportInstanceCommand.h"

#include "TevkSupportManager.h"

SelectSupportInstanceCommand::SelectSupportInstanceCommand(TevkSupportManager* manager,
                                                           const SupportInstanceSelectedInfo& info)
    : m_manager(manager), m_info(info)
{
}

void SelectSupportInstanceCommand::undo()
{
    if (m_info.oldSelectedSupInfo.isEmpty()) {
        m_manager->onInternalResetAndClearSelectedSupport();
        return;
    }
    auto entry = m_info.oldSelectedSupInfo.begin();
    m_manager->onInternalSelectedSupport(entry.key(), entry.value());
}

void SelectSupportInstanceCommand::redo()
{
    // On an empty map begin() equals end() and must not be dereferenced.
    if (m_info.newSelectedSupInfo.isEmpty())
        return;
    auto entry = m_info.newSelectedSupInfo.begin();
    m_manager->onInternalSelectedSupport(entry.key(), entry.value());
}
