#pragma once

#include "TevkPositionAttitudeTransfrom.h"

#include <QSharedPointer>

class TevkModelInstance;
class TevkSupportData;
class TevkSupportTreeData;

// Base of the support part nodes: a placed transform whose only child is the part's mesh. The
// node holds its tree record strongly; the record points back weakly. A hidden support is still
// visited itself, but nothing below it.
class TevkSupportInstance : public TevkPositionAttitudeTransfrom
{
public:
    using VisitBase = TevkPositionAttitudeTransfrom; // visitors without an apply for this class see it as this

    enum SupportShowState : qint32
    {
        Hidden = 0,
        Shown = 1
    };

    TevkSupportInstance();
    TevkSupportInstance(const TevkSupportInstance& other);
    ~TevkSupportInstance() override;

    void accept(TevkNodeVistor& visitor) override;
    void traverse(TevkNodeVistor& visitor) override;

    SupportShowState showState() const { return m_showState; }
    void setShowState(const SupportShowState& state)
    {
        if (state == m_showState)
            return;
        m_showState = state;
        renderChanged(); // what traverse visits
    }
    // True shows the node; false leaves the state as it is.
    void setShowState(bool show)
    {
        if (show)
            setShowState(Shown);
    }

    QSharedPointer<TevkSupportTreeData> treeRelation() const { return m_treeRelation; }
    void setTreeRelation(const QSharedPointer<TevkSupportTreeData>& record) { m_treeRelation = record; }
    int index() const { return m_index; }
    void setIndex(int index) { m_index = index; }
    TevkModelInstance* instance() const { return m_instance; }
    void setInstance(TevkModelInstance* instance) { m_instance = instance; }

protected:
    // Replaces the mesh child by mesh (none when null).
    void replaceMesh(const QSharedPointer<TevkSupportData>& old, const QSharedPointer<TevkSupportData>& mesh);

    TevkModelInstance* m_instance = nullptr; // not owned
    QSharedPointer<TevkSupportTreeData> m_treeRelation;
    int m_index = -1; // place in the instance's support list, as the project file numbers supports
    SupportShowState m_showState = Shown;
};
