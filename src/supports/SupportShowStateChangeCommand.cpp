/*
 * Makes the same argument-free manager call for undo and for redo, so a change to
 * changeSupportState affects both directions of the step at once.
 */
#include "SupportShowStateChangeCommand.h"

#include "TevkSupportManager.h"

SupportShowStateChangeCommand::SupportShowStateChangeCommand(TevkSupportManager* manager,
                                                             const TevkSupportInstance::SupportShowState& before,
                                                             const TevkSupportInstance::SupportShowState& after)
    : m_manager(manager), m_after(after), m_before(before)
{
}

void SupportShowStateChangeCommand::undo()
{
    m_manager->changeSupportState();
}

void SupportShowStateChangeCommand::redo()
{
    m_manager->changeSupportState();
}
