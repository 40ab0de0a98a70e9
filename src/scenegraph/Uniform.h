#pragma once

#include <QMatrix4x4>
#include <QString>
#include <QVariant>
#include <QVector2D>
#include <QVector3D>
#include <QVector4D>

class QOpenGLShaderProgram;

// A named shader value; state sets store it under its name.
class Uniform
{
public:
    Uniform(const QString& name, float value);
    Uniform(const QString& name, double value);
    Uniform(const QString& name, int value);
    Uniform(const QString& name, bool value);
    Uniform(const QString& name, const QVector2D& value);
    Uniform(const QString& name, const QVector3D& value);
    Uniform(const QString& name, const QVector4D& value);
    Uniform(const QString& name, const QMatrix4x4& value);

    void set(float value) { m_value = QVariant(value); }
    void set(double value) { m_value = QVariant(value); }
    void set(int value) { m_value = QVariant(value); }
    void set(bool value) { m_value = QVariant(value); }
    void set(const QVector2D& value) { m_value = QVariant(value); }
    void set(const QVector3D& value) { m_value = QVariant(value); }
    void set(const QVector4D& value) { m_value = QVariant(value); }
    void set(const QMatrix4x4& value) { m_value = QVariant(value); }

    const QString& getName() const { return m_name; }
    const QVariant& getValue() const { return m_value; }

    // Uploads the value to the program, which must be the bound one.
    void accept(QOpenGLShaderProgram& program) const;

private:
    QString m_name;
    QVariant m_value;
};
