#pragma once

#include "PrimitiveIndexFunctor.h"
#include "TevkPrimitiveWalk.h"
#include "TevkProgressHandler.h"

#include <atomic>
#include <type_traits>
#include <utility>

// Turns primitive calls into triangles of vertex indices and hands each to T's
// operator()(unsigned int, unsigned int, unsigned int). The positions are never looked at.
// When T also has prefetch(unsigned int, unsigned int, unsigned int), a triangle list tells it the
// triangle it will meet a few steps ahead, so that a pass over a large hash can have its memory
// on the way before it needs it.
template <class T> class TriangleIndexFunctor : public PrimitiveIndexFunctor, public T
{
public:
    TriangleIndexFunctor() = default;

    void setVertexArray(int, const QVector3D*) override {}

    void drawArrays(GLenum mode, GLint first, GLsizei count) override
    {
        if (count <= 0)
            return;
        run(mode, count, [first](int p) { return unsigned(first) + unsigned(p); });
    }

    void drawElements(GLenum mode, GLsizei count, const GLuint* indices) override
    {
        if (count <= 0 || !indices)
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
    // A flag owned by someone else that cancels the pass as well. Null: none.
    void setCancelSource(const std::atomic_bool* source) { m_cancelSource = source; }

private:
    template <class U, class = void> struct HasPrefetch : std::false_type
    {
    };
    template <class U>
    struct HasPrefetch<U, std::void_t<decltype(std::declval<const U&>().prefetch(0u, 0u, 0u))>> : std::true_type
    {
    };

    template <class IndexOf> void run(GLenum mode, GLsizei count, IndexOf&& indexOf)
    {
        int sinceReport = 0;
        auto before = [&](int p) {
            if (m_handler && ++sinceReport > TevkPrimitiveWalk::kPrimitivesPerReport) {
                sinceReport = 0;
                const float steps = float(m_steps);
                m_handler->stepUpdate(float(m_step - 1) / steps + (float(p) / float(count)) / steps);
            }
            if (m_cancel.load(std::memory_order_relaxed) ||
                (m_cancelSource && m_cancelSource->load(std::memory_order_relaxed)))
                throw PrimitiveIndexFunctor::ProcessStatus(PrimitiveIndexFunctor::Canceled);
        };
        if constexpr (HasPrefetch<T>::value) {
            if (mode == TevkPrimitiveWalk::Triangles) {
                constexpr int kAhead = 3 * 8;
                const int last = int(count) - 3;
                auto triangle = [&](int i, int j, int k) {
                    if (i + kAhead <= last)
                        T::prefetch(indexOf(i + kAhead), indexOf(i + kAhead + 1), indexOf(i + kAhead + 2));
                    T::operator()(indexOf(i), indexOf(j), indexOf(k));
                };
                TevkPrimitiveWalk::walk(mode, count, before, triangle);
                return;
            }
        }
        auto triangle = [&](int i, int j, int k) { T::operator()(indexOf(i), indexOf(j), indexOf(k)); };
        TevkPrimitiveWalk::walk(mode, count, before, triangle);
    }

    TevkProgressHandler* m_handler = nullptr; // not owned; null: no reports
    int m_steps = 1;
    int m_step = 1;
    std::atomic_bool m_cancel{false};
    const std::atomic_bool* m_cancelSource = nullptr; // not owned
};
