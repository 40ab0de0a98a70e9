#include "Uniform.h"

#include <QOpenGLShaderProgram>

Uniform::Uniform(const QString& name, float value) : m_name(name), m_value(value) {}
Uniform::Uniform(const QString& name, double value) : m_name(name), m_value(value) {}
Uniform::Uniform(const QString& name, int value) : m_name(name), m_value(value) {}
Uniform::Uniform(const QString& name, bool value) : m_name(name), m_value(value) {}
Uniform::Uniform(const QString& name, const QVector2D& value) : m_name(name), m_value(value) {}
Uniform::Uniform(const QString& name, const QVector3D& value) : m_name(name), m_value(value) {}
Uniform::Uniform(const QString& name, const QVector4D& value) : m_name(name), m_value(value) {}
Uniform::Uniform(const QString& name, const QMatrix4x4& value) : m_name(name), m_value(value) {}

void Uniform::accept(QOpenGLShaderProgram& program) const
{
    const QByteArray name = m_name.toLatin1();
    switch (int(m_value.userType())) {
    case QMetaType::Bool:
        program.setUniformValue(name.constData(), m_value.toBool() ? 1 : 0);
        break;
    case QMetaType::Int:
        program.setUniformValue(name.constData(), m_value.toInt());
        break;
    case QMetaType::Double:
        program.setUniformValue(name.constData(), static_cast<float>(m_value.toDouble()));
        break;
    case QMetaType::Float:
        program.setUniformValue(name.constData(), m_value.toFloat());
        break;
    case QMetaType::QMatrix4x4:
        program.setUniformValue(name.constData(), m_value.value<QMatrix4x4>());
        break;
    case QMetaType::QVector2D:
        program.setUniformValue(name.constData(), m_value.value<QVector2D>());
        break;
    case QMetaType::QVector3D:
        program.setUniformValue(name.constData(), m_value.value<QVector3D>());
        break;
    case QMetaType::QVector4D:
        program.setUniformValue(name.constData(), m_value.value<QVector4D>());
        break;
    default:
        break;
    }
}
