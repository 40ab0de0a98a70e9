/*
 * Holds a named value of varying type and uploads it to a shader program. The constructors fix the
 * name and encode it once as Latin-1, which spares a conversion at each lookup. Uploading goes
 * through a location, either looked up by name or supplied by the caller, and then branches on the
 * stored type.
 */
#include "Uniform.h"

#include <QOpenGLShaderProgram>

#include <atomic>

// One counter serves all uniforms, so a number drawn for one is not drawn again for another; the
// first is 1.
quint64 Uniform::nextRevision()
{
    static std::atomic<quint64> revision{0};
    return ++revision;
}

Uniform::Uniform(const QString& name, float value) : m_name(name), m_latin1Name(name.toLatin1()), m_value(value) {}
Uniform::Uniform(const QString& name, double value) : m_name(name), m_latin1Name(name.toLatin1()), m_value(value) {}
Uniform::Uniform(const QString& name, int value) : m_name(name), m_latin1Name(name.toLatin1()), m_value(value) {}
Uniform::Uniform(const QString& name, bool value) : m_name(name), m_latin1Name(name.toLatin1()), m_value(value) {}
Uniform::Uniform(const QString& name, const QVector2D& value)
    : m_name(name), m_latin1Name(name.toLatin1()), m_value(value)
{
}
Uniform::Uniform(const QString& name, const QVector3D& value)
    : m_name(name), m_latin1Name(name.toLatin1()), m_value(value)
{
}
Uniform::Uniform(const QString& name, const QVector4D& value)
    : m_name(name), m_latin1Name(name.toLatin1()), m_value(value)
{
}
Uniform::Uniform(const QString& name, const QMatrix4x4& value)
    : m_name(name), m_latin1Name(name.toLatin1()), m_value(value)
{
}

void Uniform::accept(QOpenGLShaderProgram& program) const
{
    accept(program, program.uniformLocation(m_latin1Name.constData()));
}

// Lets a caller that remembers locations skip the lookup by name. The program must be bound, since
// the upload goes to the current one.
void Uniform::accept(QOpenGLShaderProgram& program, int location) const
{
    // -1 means the program has no active uniform of that name, for instance because the linker
    // dropped it.
    if (location == -1)
        return;
    switch (int(m_value.userType())) {
    case QMetaType::Bool:
        // GLSL bools are set through integers, hence 1 or 0.
        program.setUniformValue(location, m_value.toBool() ? 1 : 0);
        break;
    case QMetaType::Int:
        program.setUniformValue(location, m_value.toInt());
        break;
    case QMetaType::Double:
        // Narrowed to a float uniform, so only about seven significant digits survive.
        program.setUniformValue(location, static_cast<float>(m_value.toDouble()));
        break;
    case QMetaType::Float:
        program.setUniformValue(location, m_value.toFloat());
        break;
    case QMetaType::QMatrix4x4:
        // The cast reads the stored object in place and is valid only because the case has matched
        // its exact type.
        program.setUniformValue(location, *static_cast<const QMatrix4x4*>(m_value.constData()));
        break;
    case QMetaType::QVector2D:
        program.setUniformValue(location, *static_cast<const QVector2D*>(m_value.constData()));
        break;
    case QMetaType::QVector3D:
        program.setUniformValue(location, *static_cast<const QVector3D*>(m_value.constData()));
        break;
    case QMetaType::QVector4D:
        program.setUniformValue(location, *static_cast<const QVector4D*>(m_value.constData()));
        break;
    // A value of another type is skipped, and the program keeps what it had.
    default:
        break;
    }
}
