#pragma once

#include "TevkSceneHandles.h"
#include "TevkSupportTreeData.h"

#include <QMap>
#include <QSharedPointer>

class TevkModelInstance;

// What a deletion of supports takes apart, so that its undo can put it back: the nodes per
// instance (the null instance holds detached supports), the braces of each deleted body, the
// braces at the far bodies, and for each deleted record whose record below stays, that record.
class DeleteSupportInfo
{
public:
    using NodeMap = QMap<QSharedPointer<TevkSupportInstance>, spSupportInstanceList>;
    using RecordMap = QMap<QSharedPointer<TevkSupportTreeData>, QSharedPointer<TevkSupportTreeData>>;

    QMap<TevkModelInstance*, spSupportInstanceList> selectedSupInfo() const { return m_selected; }
    void setSelectedSupInfo(const QMap<TevkModelInstance*, spSupportInstanceList>& map) { m_selected = map; }
    NodeMap getSupportConnMap() const { return m_connections; }
    void setSupportConnMap(const NodeMap& map) { m_connections = map; }
    NodeMap getAnotherSupportConnMap() const { return m_farConnections; }
    void setAnotherSupportConnMap(const NodeMap& map) { m_farConnections = map; }
    RecordMap getPreNextTreeData() const { return m_below; }
    void setPreNextTreeData(const RecordMap& map) { m_below = map; }

private:
    QMap<TevkModelInstance*, spSupportInstanceList> m_selected;
    NodeMap m_connections;
    NodeMap m_farConnections;
    RecordMap m_below;
};
