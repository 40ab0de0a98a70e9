#pragma once

#include <QVector>

// Turns every triangle over: (a, b, c) is appended as (a, c, b).
class TevkFlipFaceFuctor
{
public:
    void setOutputArray(QVector<unsigned int>* indices) { m_indices = indices; }

    void operator()(unsigned int a, unsigned int b, unsigned int c)
    {
        if (m_indices)
            *m_indices << a << c << b;
    }

private:
    QVector<unsigned int>* m_indices = nullptr; // filled, not owned
};
