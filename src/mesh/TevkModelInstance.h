#pragma once

#include "TevkPositionAttitudeTransfrom.h"

#include <QString>

// One placed copy of a mesh on the build plate; duplicates share the mesh child.
class TevkModelInstance : public TevkPositionAttitudeTransfrom
{
public:
    using VisitBase = TevkPositionAttitudeTransfrom; // visitors without an apply for this class see it as this

    // Mirror flag bits, one per mirrored axis.
    enum MirrorBits
    {
        MirrorX = 1,
        MirrorY = 2,
        MirrorZ = 4
    };

    TevkModelInstance();
    TevkModelInstance(const TevkModelInstance& other);

    void accept(TevkNodeVistor& visitor) override;
    void computeLocalToWorldMatrix(QMatrix4x4& matrix) override;
    void computeWorldToLocalMatrix(QMatrix4x4& matrix) override;

    int getMirrorFlag() const { return m_mirrorFlag; }
    void setMirrorFlag(int flag);

    QString getValueUnit() const { return m_valueUnit; }
    void setValueUnit(const QString& unit) { m_valueUnit = unit; }
    float getUnitScale() const { return m_unitScale; }
    void setUnitScale(float scale) { m_unitScale = scale; }

private:
    float m_unitScale = 1.0f; // recorded with the last unit change; never applied here
    QString m_valueUnit;
    int m_mirrorFlag = 0;
};
