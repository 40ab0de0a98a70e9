#pragma once

#include "PrimitiveFunctor.h"
#include "TevkPrimitiveWalk.h"
#include "TevkProgressHandler.h"

#include <atomic>

// Turns primitive calls into triangles of vertex positions and hands each to T's
// operator()(const QVector3D&, const QVector3D&, const QVector3D&). T carries the pass's own
// fields; this template adds the vertex array, the progress report and the cancel test.
template <class T>
class TriangleFunctor : public PrimitiveFunctor, public T
{
public:
    TriangleFunctor() = default;

    void setVertexArray(int count, const QVector3D* vertices) override
    {
        m_vertexCount = count;
        m_vertices = vertices;
    }

    void drawArrays(GLenum mode, GLint first, GLsizei count) override
    {
        if (!m_vertices || m_vertexCount <= 0 || count <= 0 || first < 0)
            return;
        run(mode, count, [first](int p) { return unsigned(first) + unsigned(p); });
    }

    void drawElements(GLenum mode, GLsizei count, const GLuint* indices) override
    {
        if (!m_vertices || m_vertexCount <= 0 || count <= 0 || !indices)
            return;
        run(mode, count, [indices](int p) { return indices[p]; });
    }

    // The handler's current step is filled in the step-th of steps equal slices.
    void setProgressHandler(TevkProgressHandler* handler) { m_handler = handler; }
    TevkProgressHandler* getProgressHandler() const { return m_handler; }
    void setStepRange(int step, int steps)
    {
        m_step = step;
        m_steps = steps > 0 ? steps : 1;
    }
    int getStep() const { return m_step; }
    int getSteps() const { return m_steps; }

    // May be set from another thread while a pass runs; the pass stops at its next primitive.
    void setCancelFlag(bool cancel) { m_cancel.store(cancel, std::memory_order_relaxed); }
    bool getCancelFlag() const { return m_cancel.load(std::memory_order_relaxed); }
    // A flag owned by someone else that cancels the pass as well (a task's own cancel flag, for
    // the passes it makes afresh for each mesh). Null: none.
    void setCancelSource(const std::atomic_bool* source) { m_cancelSource = source; }

private:
    template <class IndexOf>
    void run(GLenum mode, GLsizei count, IndexOf&& indexOf)
    {
        int sinceReport = 0;
        const unsigned vertexCount = unsigned(m_vertexCount);
        auto before = [&](int p) {
            if (m_handler && ++sinceReport > TevkPrimitiveWalk::kPrimitivesPerReport) {
                sinceReport = 0;
                const float steps = float(m_steps);
                m_handler->stepUpdate(float(m_step - 1) / steps + (float(p) / float(count)) / steps);
            }
            if (m_cancel.load(std::memory_order_relaxed) ||
                (m_cancelSource && m_cancelSource->load(std::memory_order_relaxed)))
                throw PrimitiveFunctor::ProcessStatus(PrimitiveFunctor::Canceled);
        };
        auto triangle = [&](int i, int j, int k) {
            const unsigned a = indexOf(i), b = indexOf(j), c = indexOf(k);
            // An index past the vertex array names no position: such a triangle is left out
            // rather than read from outside the array.
            if (a >= vertexCount || b >= vertexCount || c >= vertexCount)
                return;
            T::operator()(m_vertices[a], m_vertices[b], m_vertices[c]);
        };
        TevkPrimitiveWalk::walk(mode, count, before, triangle);
    }

    int m_vertexCount = 0;
    const QVector3D* m_vertices = nullptr; // not owned
    TevkProgressHandler* m_handler = nullptr; // not owned; null: no reports
    int m_steps = 1;
    int m_step = 1;
    std::atomic_bool m_cancel{false};
    const std::atomic_bool* m_cancelSource = nullptr; // not owned
};
