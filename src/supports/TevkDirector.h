#pragma once

#include "TevkSupportParam.h"

#include <QSharedPointer>

class TevkSupportBuilder;
class TevkSupportData;

// Lets every node class ask any builder for its mesh through one call.
class TevkDirector
{
public:
    explicit TevkDirector(TevkSupportBuilder* builder) : m_builder(builder) {}
    void setBuilder(TevkSupportBuilder* builder) { m_builder = builder; }
    QSharedPointer<TevkSupportData> StartMakeSupport(TevkSupportParam::SupportShape shape);

private:
    TevkSupportBuilder* m_builder = nullptr; // not owned
};
