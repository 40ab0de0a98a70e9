#pragma once

#include "TevkVec3d.h"

class QQuaternion;

// A 4x4 matrix of doubles stored row by row; points are row vectors multiplied on the left, so a
// translation sits in the fourth row.
class TevkMatrixd
{
public:
    TevkMatrixd();
    TevkMatrixd(double a00, double a01, double a02, double a03, double a10, double a11, double a12, double a13,
                double a20, double a21, double a22, double a23, double a30, double a31, double a32, double a33);
    TevkMatrixd(const TevkMatrixd& other) = default;
    TevkMatrixd& operator=(const TevkMatrixd& other) = default;

    void set(const double* values);
    void set(double a00, double a01, double a02, double a03, double a10, double a11, double a12, double a13, double a20,
             double a21, double a22, double a23, double a30, double a31, double a32, double a33);

    void makeIdentity();
    void makeTranslate(double x, double y, double z);
    void makeScale(double x, double y, double z);

    // this = a x b; safe when this is a or b.
    void mult(const TevkMatrixd& a, const TevkMatrixd& b);
    // this = inverse of m; false when m is singular.
    bool invert(const TevkMatrixd& m);

    void decompose(TevkVec3d& translation, QQuaternion& rotation, TevkVec3d& scale,
                   QQuaternion& scaleOrientation) const;

    double& operator()(int row, int column) { return m_values[row * 4 + column]; }
    double operator()(int row, int column) const { return m_values[row * 4 + column]; }
    const double* ptr() const { return m_values; }

private:
    double m_values[16];
};
