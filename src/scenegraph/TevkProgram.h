#pragma once

#include "TevkStateAttribute.h"

#include <QOpenGLShaderProgram>
#include <QSharedPointer>

// The shader program as a state attribute, so that a subtree can switch programs.
class TevkProgram : public TevkStateAttribute
{
public:
    TevkProgram() = default;

    void setShaderProgram(const QSharedPointer<QOpenGLShaderProgram>& program) { m_program = program; }
    QSharedPointer<QOpenGLShaderProgram> getShaderProgram() const { return m_program; }

    TevkStateAttribute* createDefault() const override { return new TevkProgram(); }
    Type getType() const override { return PROGRAM; }
    // Without a program the program bound before stays bound and current.
    void apply(TevkState& state) const override;

private:
    QSharedPointer<QOpenGLShaderProgram> m_program;
};
