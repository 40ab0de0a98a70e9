#pragma once

#include "TevkEffect.h"

#include <QVector4D>

// Draws its children, then their silhouette as wide lines in a flat colour; the stencil buffer
// keeps the lines outside the filled shape. Needs a stencil buffer that holds 0 beforehand.
class TevkOutline : public TevkEffect
{
public:
    class OutlineTechnique : public TevkTechnique
    {
    public:
        OutlineTechnique() = default;

        bool validate() override { return true; }
        void definePasses() override;

        void setWidth(float width) { m_width = width; }
        float getWidth() const { return m_width; }
        void setColor(const QVector4D& color) { m_color = color; }
        QVector4D getColor() const { return m_color; }

    private:
        float m_width = 2.0f; // pixels
        QVector4D m_color{1.0f, 1.0f, 1.0f, 1.0f};
    };

    TevkOutline() = default;

    void setWidth(float width);
    float getWidth() const { return m_width; }
    void setColor(const QVector4D& color);
    QVector4D getColor() const { return m_color; }

    bool defineTechniques() override;

private:
    float m_width = 1.0f; // pixels
    QVector4D m_color{1.0f, 1.0f, 1.0f, 1.0f};
    QSharedPointer<OutlineTechnique> m_technique;
};
