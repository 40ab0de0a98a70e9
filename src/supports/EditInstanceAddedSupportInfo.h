/*
 * Carries two maps keyed by model instance, one to groups and one to node lists, into the undo
 * command. The getters return the maps by value, so inserting into a returned map leaves this
 * record unchanged.
 */
#pragma once

#include "TevkSceneHandles.h"

#include <QMap>

class TevkModelInstance;

// The support nodes a click added, per instance, with the instances' groups.
class EditInstanceAddedSupportInfo
{
public:
    QMap<TevkModelInstance*, spTevkGroup> instanceGroup() const { return m_groups; }
    void setInstanceGroup(const QMap<TevkModelInstance*, spTevkGroup>& groups) { m_groups = groups; }
    QMap<TevkModelInstance*, spSupportInstanceList> instanceSupportList() const { return m_lists; }
    void setInstanceSupportList(const QMap<TevkModelInstance*, spSupportInstanceList>& lists) { m_lists = lists; }

private:
    QMap<TevkModelInstance*, spTevkGroup> m_groups;
    QMap<TevkModelInstance*, spSupportInstanceList> m_lists;
};
