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

    void set(float value)
    {
        m_value = QVariant(value);
        m_revision = nextRevision();
    }
    void set(double value)
    {
        m_value = QVariant(value);
        m_revision = nextRevision();
    }
    void set(int value)
    {
        m_value = QVariant(value);
        m_revision = nextRevision();
    }
    void set(bool value)
    {
        m_value = QVariant(value);
        m_revision = nextRevision();
    }
    void set(const QVector2D& value)
    {
        m_value = QVariant(value);
        m_revision = nextRevision();
    }
    void set(const QVector3D& value)
    {
        m_value = QVariant(value);
        m_revision = nextRevision();
    }
    void set(const QVector4D& value)
    {
        m_value = QVariant(value);
        m_revision = nextRevision();
    }
    void set(const QMatrix4x4& value)
    {
        m_value = QVariant(value);
        m_revision = nextRevision();
    }

    const QString& getName() const { return m_name; }
    // The name as the program's uniform lookup takes it, kept so that an upload allocates nothing.
    const QByteArray& getLatin1Name() const { return m_latin1Name; }
    const QVariant& getValue() const { return m_value; }
    // Changes with every set(); no two uniforms ever share one unless one is a copy of the other
    // with the same value, so that a renderer can tell that a value it uploaded is still current.
    quint64 getRevision() const { return m_revision; }

    // Uploads the value to the program, which must be the bound one.
    void accept(QOpenGLShaderProgram& program) const;
    // The same with the location already looked up in that program; -1 uploads nothing.
    void accept(QOpenGLShaderProgram& program, int location) const;

private:
    static quint64 nextRevision();

    QString m_name;
    QByteArray m_latin1Name;
    QVariant m_value;
    quint64 m_revision = nextRevision();
};
