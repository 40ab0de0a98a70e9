#pragma once

#include <QOpenGLContext>
#include <QPointer>

// Which context a drawable last drew in. A function table taken from one context dangles once
// that context is gone, and buffers live only in their context's share group, so a drawable that
// a second view (another context) draws must take a new table there, and new buffers unless the
// two contexts share.
class TevkGLContextBinding
{
public:
    enum Change
    {
        SameContext,  // table and buffers stand
        NewFunctions, // take the table again; the buffers are shared with the new context
        NewBuffers    // first draw, or another share group: table and buffers are to be made
    };

    // Call with the drawing context current; remembers it for the next call.
    Change follow()
    {
        QOpenGLContext* context = QOpenGLContext::currentContext();
        if (!context || context == m_context)
            return SameContext;
        QOpenGLContextGroup* group = context->shareGroup();
        const Change change = (m_group && m_group == group) ? NewFunctions : NewBuffers;
        m_context = context;
        m_group = group;
        return change;
    }

private:
    QPointer<QOpenGLContext> m_context;
    QPointer<QOpenGLContextGroup> m_group;
};
