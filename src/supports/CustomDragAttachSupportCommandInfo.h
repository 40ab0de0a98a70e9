#pragma once

#include "TevkSceneHandles.h"
#include "TevkSupportTreeData.h"

#include <QSharedPointer>

class TevkModelInstance;

// A drawn support joined onto another support: the record of the drawn support that gets the
// other support's record as its next one, the drawn nodes, and the models of both sides (either
// may be null for a support that stands on no model).
class CustomDragAttachSupportCommandInfo
{
public:
    TevkModelInstance* getDragingModelInstance() const { return m_draggingModel; }
    void setDragingModelInstance(TevkModelInstance* instance) { m_draggingModel = instance; }
    TevkModelInstance* getAttachModelInstance() const { return m_attachModel; }
    void setNextSupportAttachModelInstance(TevkModelInstance* instance) { m_attachModel = instance; }
    QSharedPointer<TevkSupportTreeData> getDragingSupportTree() const { return m_draggingTree; }
    void setDragingSupportTree(const QSharedPointer<TevkSupportTreeData>& tree) { m_draggingTree = tree; }
    QSharedPointer<TevkSupportTreeData> getAttachSupportTree() const { return m_attachTree; }
    void setAttachSupportTree(const QSharedPointer<TevkSupportTreeData>& tree) { m_attachTree = tree; }
    spSupportInstanceList getSpSupportList() const { return m_parts; }
    void setSpSupportList(const spSupportInstanceList& list) { m_parts = list; }

private:
    TevkModelInstance* m_draggingModel = nullptr; // not owned
    TevkModelInstance* m_attachModel = nullptr;   // not owned
    QSharedPointer<TevkSupportTreeData> m_draggingTree;
    QSharedPointer<TevkSupportTreeData> m_attachTree;
    spSupportInstanceList m_parts;
};
