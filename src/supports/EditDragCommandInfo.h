#pragma once

#include "TevkSceneHandles.h"
#include "TevkSupportTreeData.h"

#include <QMap>
#include <QSharedPointer>
#include <QVector3D>

class TevkModelInstance;

// One drag of a support part in edit mode. The kind, end points and radii are those of the
// dragged part when the drag began, so undo can put it back; the last position and normal are
// where it ended, so redo can place it again. The node lists are shared with the drag, not copied.
class EditDragCommandInfo
{
public:
    using SupportMap = QMap<TevkModelInstance*, spSupportInstanceList>;
    using ConnectionMap = QMap<QSharedPointer<TevkSupportInstance>, spSupportInstanceList>;

    TevkSupportTreeData::SupportDataType type() const { return m_type; }
    void setType(const TevkSupportTreeData::SupportDataType& type) { m_type = type; }
    QVector3D startPoint() const { return m_startPoint; }
    void setStartPoint(const QVector3D& point) { m_startPoint = point; }
    QVector3D endPoint() const { return m_endPoint; }
    void setEndPoint(const QVector3D& point) { m_endPoint = point; }
    float upRadius() const { return m_upRadius; }
    void setUpRadius(float radius) { m_upRadius = radius; }
    float downRadius() const { return m_downRadius; }
    void setDownRadius(float radius) { m_downRadius = radius; }
    QVector3D lastPosition() const { return m_lastPosition; }
    void setLastPosition(const QVector3D& point) { m_lastPosition = point; }
    QVector3D lastNormal() const { return m_lastNormal; }
    void setLastNormal(const QVector3D& normal) { m_lastNormal = normal; }
    SupportMap instanceSupportMap() const { return m_dragged; }
    void setInstanceSupportMap(const SupportMap& map) { m_dragged = map; }
    SupportMap instanceFirstSelectSupportMap() const { return m_firstSelection; }
    void setInstanceFirstSelectSupportMap(const SupportMap& map) { m_firstSelection = map; }
    ConnectionMap oneSupportConnectionMap() const { return m_ownBraces; }
    void setOneSupportConnectionMap(const ConnectionMap& map) { m_ownBraces = map; }
    ConnectionMap anotherSupportConnectionMap() const { return m_farBraces; }
    void setAnotherSupportConnectionMap(const ConnectionMap& map) { m_farBraces = map; }
    // Shift keeps a dragged support upright by carrying its foot along: the foot's upper end at the
    // press and at the release, so that undo stands the support where it stood and redo where the
    // drag left it. Without a carried foot nothing of the foot is replayed.
    bool footCarried() const { return m_footCarried; }
    QVector3D footStartPoint() const { return m_footStart; }
    QVector3D footEndPoint() const { return m_footEnd; }
    void setCarriedFoot(const QVector3D& start, const QVector3D& end)
    {
        m_footCarried = true;
        m_footStart = start;
        m_footEnd = end;
    }

private:
    TevkSupportTreeData::SupportDataType m_type = TevkSupportTreeData::Unset;
    QVector3D m_startPoint;
    QVector3D m_endPoint;
    float m_upRadius = -1.0f;   // mm, at the start point
    float m_downRadius = -1.0f; // mm, at the end point
    QVector3D m_lastPosition;
    QVector3D m_lastNormal;
    SupportMap m_dragged;        // the parts as they are at the end of the drag
    SupportMap m_firstSelection; // the parts as they were when the drag began
    ConnectionMap m_ownBraces;   // per dragged body, the braces the drag took off it
    ConnectionMap m_farBraces;   // per body at a brace's far end, the braces it lost
    bool m_footCarried = false;
    QVector3D m_footStart; // upper end of the carried foot at the press
    QVector3D m_footEnd;   // and at the release
};
