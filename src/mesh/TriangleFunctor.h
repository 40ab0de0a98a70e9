#pragma once

#include "PrimitiveFunctor.h"
#include "TevkPrimitiveWalk.h"
#include "TevkProgressHandler.h"

#include <atomic>
#include <type_traits>
#include <utility>

// Turns primitive calls into triangles of vertex positions and hands each to T's
// operator()(const QVector3D&, const QVector3D&, const QVector3D&). T carries the pass's own
// fields; this template adds the vertex array, the progress report and the cancel test.
// When T also has prefetch(const QVector3D&, const QVector3D&, const QVector3D&), a triangle
// list tells it the triangle it will meet a few steps ahead (see TriangleIndexFunctor).
template <class T> class TriangleFunctor : public PrimitiveFunctor, public T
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
    template <class U, class = void> struct HasPrefetch : std::false_type
    {
    };
    template <class U>
    struct HasPrefetch<
        U, std::void_t<decltype(std::declval<const U&>().prefetch(
               std::declval<const QVector3D&>(), std::declval<const QVector3D&>(), std::declval<const QVector3D&>()))>>
        : std::true_type
    {
    };

    template <class IndexOf> void run(GLenum mode, GLsizei count, IndexOf&& indexOf)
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
        if constexpr (HasPrefetch<T>::value) {
            if (mode == TevkPrimitiveWalk::Triangles) {
                constexpr int kAhead = 3 * 8;
                const int last = int(count) - 3;
                auto ahead = [&](int i, int j, int k) {
                    if (i + kAhead <= last) {
                        const unsigned a = indexOf(i + kAhead), b = indexOf(i + kAhead + 1),
                                       c = indexOf(i + kAhead + 2);
                        if (a < vertexCount && b < vertexCount && c < vertexCount)
                            T::prefetch(m_vertices[a], m_vertices[b], m_vertices[c]);
                    }
                    triangle(i, j, k);
                };
                TevkPrimitiveWalk::walk(mode, count, before, ahead);
                return;
            }
        }
        TevkPrimitiveWalk::walk(mode, count, before, triangle);
    }

    int m_vertexCount = 0;
    const QVector3D* m_vertices = nullptr;    // not owned
    TevkProgressHandler* m_handler = nullptr; // not owned; null: no reports
    int m_steps = 1;
    int m_step = 1;
    std::atomic_bool m_cancel{false};
    const std::atomic_bool* m_cancelSource = nullptr; // not owned
};
