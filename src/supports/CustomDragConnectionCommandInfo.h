#pragma once

#include "TevkSupportTreeData.h"

#include <QSharedPointer>

class TevkModelInstance;

// A brace drawn from one support to another: its record, the records of the two supports it
// joins and their models (null for a support that stands on no model).
class CustomDragConnectionCommandInfo
{
public:
    QSharedPointer<TevkSupportTreeData> connTree() const { return m_brace; }
    void setConnTree(QSharedPointer<TevkSupportTreeData> tree) { m_brace = tree; }
    QSharedPointer<TevkSupportTreeData> startSupportTree() const { return m_start; }
    void setStartSupportTree(QSharedPointer<TevkSupportTreeData> tree) { m_start = tree; }
    TevkModelInstance* startAttachModel() const { return m_startModel; }
    void setStartAttachModelInstance(TevkModelInstance* instance) { m_startModel = instance; }
    QSharedPointer<TevkSupportTreeData> endSupportTree() const { return m_end; }
    void setEndSupportTree(QSharedPointer<TevkSupportTreeData> tree) { m_end = tree; }
    TevkModelInstance* endAttachModel() const { return m_endModel; }
    void setEndAttachModelInstance(TevkModelInstance* instance) { m_endModel = instance; }

private:
    QSharedPointer<TevkSupportTreeData> m_brace;
    QSharedPointer<TevkSupportTreeData> m_start;
    TevkModelInstance* m_startModel = nullptr; // not owned
    QSharedPointer<TevkSupportTreeData> m_end;
    TevkModelInstance* m_endModel = nullptr; // not owned
};
