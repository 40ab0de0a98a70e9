/*
 * Holds surface colours and shininess as plain values; the setters store what they are given, with
 * no range check and no notice to anyone.
 */
#pragma once

#include <QVector4D>

// Colours and shininess of a surface.
class TevkMaterial
{
public:
    TevkMaterial() = default;

    void setAmbient(const QVector4D& ambient) { m_ambient = ambient; }
    QVector4D getAmbient() const { return m_ambient; }
    void setDiffuse(const QVector4D& diffuse) { m_diffuse = diffuse; }
    QVector4D getDiffuse() const { return m_diffuse; }
    void setSpecular(const QVector4D& specular) { m_specular = specular; }
    QVector4D getSpecular() const { return m_specular; }
    void setShininess(float shininess) { m_shininess = shininess; }
    float getShininess() const { return m_shininess; }

private:
    // QVector4D starts as (0, 0, 0, 0), so a colour that was not set also has alpha 0.
    QVector4D m_ambient;
    QVector4D m_diffuse;
    QVector4D m_specular;
    float m_shininess = 0.0f;
};
