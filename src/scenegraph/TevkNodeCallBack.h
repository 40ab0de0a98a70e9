#pragma once

#include <QSharedPointer>
#include <QString>

class TevkNode;
class TevkNodeVistor;

// Base of the update callbacks a node may carry. The call operator does the callback's work;
// run() then continues the walk into the node, so a callback never traverses by itself.
class TevkNodeCallBack
{
public:
    TevkNodeCallBack() = default;
    virtual ~TevkNodeCallBack();
    virtual void operator()(TevkNode* node, TevkNodeVistor* visitor) = 0;

    void run(TevkNode* node, TevkNodeVistor* visitor);
    void traverse(TevkNode* node, TevkNodeVistor* visitor);

    void setNestedCallback(const QSharedPointer<TevkNodeCallBack>& nested) { m_nestedCallback = nested; }
    QSharedPointer<TevkNodeCallBack> getNestedCallback() const { return m_nestedCallback; }
    void setName(const QString& name) { m_name = name; }
    const QString& getName() const { return m_name; }

protected:
    QSharedPointer<TevkNodeCallBack> m_nestedCallback;
    QString m_name;
};
