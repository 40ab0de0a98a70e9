#pragma once

#include <QColor>
#include <QVector3D>

class TevkModelData;

// A placement of a mesh in the older slicer: position, rotation in degrees about x, y and z, and
// scale, applied as a fixed-function transform.
class TevkSlicedInst
{
public:
    explicit TevkSlicedInst(TevkModelData* model);

    void setPos(const QVector3D& pos) { m_pos = pos; }
    QVector3D getPos() const { return m_pos; }
    void setRot(const QVector3D& rot) { m_rot = rot; }
    QVector3D getRot() const { return m_rot; }
    void setScale(const QVector3D& scale) { m_scale = scale; }
    QVector3D getScale() const { return m_scale; }

    // Sets the colour and the transform between a push and a pop of the model-view matrix;
    // nothing is drawn, so only the current colour stays changed.
    void render() const;

    static const QColor sColor;

private:
    TevkModelData* m_model = nullptr; // not owned
    QVector3D m_pos;
    QVector3D m_rot;
    QVector3D m_scale; // starts at zero, not one
};
