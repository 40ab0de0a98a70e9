#pragma once

#include "TevkModelInstanceManager.h"

#include <QMap>
#include <QObject>
#include <QSharedPointer>

// Owns the supports of every model instance: one scene group and one list of support parts per
// instance that has supports. So far it keeps those two maps and answers for them; generation
// results, selection, colours and the undo steps are built on these maps as they arrive.
class TevkSupportManager : public QObject
{
    Q_OBJECT
public:
    TevkSupportManager();
    ~TevkSupportManager() override;

    // The group every instance's support group hangs under; may be null.
    void setSupportContainerNode(spTevkGroup node);
    spTevkGroup getSupportContainerNode() const { return supportContainerNode; }

    // The support parts of the instance in the manager's order; null when it has none.
    spSupportInstanceList getSupportsByInstance(TevkModelInstance* instance) const;

    // The group and list become the instance's supports and the group joins the support
    // container; an instance that has a group already is left alone and false returned.
    bool onAddSupportToTheInstance(TevkModelInstance* instance, spTevkGroup& group, spSupportInstanceList& list);
    // Takes the instance's supports out of the scene and out of the maps; whoever still shares
    // the group and list keeps them.
    void onRemoveSupportFromInstance(TevkModelInstance* instance);
    // Both out-parameters receive the instance's group and list; null when it has no supports.
    void onGetInstanceSupportInfo(TevkModelInstance* instance, spTevkGroup& group, spSupportInstanceList& list) const;

private:
    QMap<TevkModelInstance*, spTevkGroup> instanceSupportGroups;
    QMap<TevkModelInstance*, spSupportInstanceList> instanceSupportLists;
    spTevkGroup supportContainerNode;
};
