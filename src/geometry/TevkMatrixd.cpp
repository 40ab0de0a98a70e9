/*
 * Builds, multiplies, inverts and decomposes 4x4 matrices of doubles. Values lie row by row with
 * the translation in row 3, so points act as row vectors, and the methods depend on that shared
 * layout. The builders and mult store their result through set, while invert reduces the elements
 * in place and decompose hands the raw array to OpenSceneGraph.
 */
#include "TevkMatrixd.h"

#include <QQuaternion>
#include <osg/Matrixd>
#include <osg/Quat>
#include <osg/Vec3d>

#include <cmath>
#include <cstring>
#include <utility>

TevkMatrixd::TevkMatrixd()
{
    makeIdentity();
}

TevkMatrixd::TevkMatrixd(double a00, double a01, double a02, double a03, double a10, double a11, double a12, double a13,
                         double a20, double a21, double a22, double a23, double a30, double a31, double a32, double a33)
{
    set(a00, a01, a02, a03, a10, a11, a12, a13, a20, a21, a22, a23, a30, a31, a32, a33);
}

// The pointer must lead to sixteen doubles, row by row.
void TevkMatrixd::set(const double* values)
{
    std::memcpy(m_values, values, sizeof(m_values));
}

void TevkMatrixd::set(double a00, double a01, double a02, double a03, double a10, double a11, double a12, double a13,
                      double a20, double a21, double a22, double a23, double a30, double a31, double a32, double a33)
{
    const double values[16] = {a00, a01, a02, a03, a10, a11, a12, a13, a20, a21, a22, a23, a30, a31, a32, a33};
    set(values);
}

void TevkMatrixd::makeIdentity()
{
    set(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
}

void TevkMatrixd::makeTranslate(double x, double y, double z)
{
    set(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1);
}

void TevkMatrixd::makeScale(double x, double y, double z)
{
    set(x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1);
}

// With row vectors a acts first, then b: a move by (1,0,0) times a scale by 2 gives (2,0,0,1) in
// row 3, so the move is scaled too.
void TevkMatrixd::mult(const TevkMatrixd& a, const TevkMatrixd& b)
{
    // The product goes to a temporary first: writing row by row into an operand would corrupt
    // the values still to be read.
    double product[16];
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += a(r, k) * b(k, c);
            product[r * 4 + c] = sum;
        }
    }
    set(product);
}

// Returns false for a singular matrix. The elements are then partly reduced, so a caller that
// still needs the old values must invert into another object.
bool TevkMatrixd::invert(const TevkMatrixd& m)
{
    // Gauss-Jordan elimination with full pivoting, in place.
    if (&m != this)
        *this = m;
    int pivotCount[4] = {0, 0, 0, 0};
    int pivotRow[4] = {0, 0, 0, 0};
    int pivotColumn[4] = {0, 0, 0, 0};
    TevkMatrixd& a = *this;

    for (int i = 0; i < 4; ++i) {
        double largest = 0.0;
        int row = 0;
        int column = 0;
        for (int j = 0; j < 4; ++j) {
            if (pivotCount[j] == 1)
                continue;
            for (int k = 0; k < 4; ++k) {
                if (pivotCount[k] == 0) {
                    const double magnitude = std::fabs(a(j, k));
                    // Because of >=, a remainder of zeros still selects a cell, and the zero pivot
                    // test below rejects it. In a matrix full of NaN no comparison holds, so
                    // column 0 is chosen twice and its count of 2 ends the search with false.
                    if (magnitude >= largest) {
                        largest = magnitude;
                        row = j;
                        column = k;
                    }
                } else if (pivotCount[k] > 1) {
                    return false;
                }
            }
        }
        ++pivotCount[column];
        if (row != column) {
            for (int l = 0; l < 4; ++l)
                std::swap(a(row, l), a(column, l));
        }
        pivotRow[i] = row;
        pivotColumn[i] = column;
        if (a(column, column) == 0.0)
            return false;
        const double inverse = 1.0 / a(column, column);
        // Set to 1 before the scaling, the pivot's cell ends up holding the inverse's entry: a
        // pivot of 4 leaves 0.25. The zero written to the pivot column of the other rows serves
        // the same purpose.
        a(column, column) = 1.0;
        for (int l = 0; l < 4; ++l)
            a(column, l) *= inverse;
        for (int ll = 0; ll < 4; ++ll) {
            if (ll == column)
                continue;
            const double factor = a(ll, column);
            a(ll, column) = 0.0;
            for (int l = 0; l < 4; ++l)
                a(ll, l) -= a(column, l) * factor;
        }
    }
    // Row swaps made while pivoting turn into column swaps of the inverse. They have to be undone
    // last one first, or columns would end up in the wrong place.
    for (int l = 3; l >= 0; --l) {
        if (pivotRow[l] == pivotColumn[l])
            continue;
        for (int k = 0; k < 4; ++k)
            std::swap(a(k, pivotRow[l]), a(k, pivotColumn[l]));
    }
    return true;
}

void TevkMatrixd::decompose(TevkVec3d& translation, QQuaternion& rotation, TevkVec3d& scale,
                            QQuaternion& scaleOrientation) const
{
    // osg::Matrixd keeps the same row-by-row layout (translation in row 3), and its decompose is
    // OpenSceneGraph's affine polar decomposition (MatrixDecomposition::decompAffine) fed with
    // the transpose, with the translation and the stretch divided by their w and the stretch
    // signed by the determinant, so that a mirror gives negative scale factors.
    const osg::Matrixd matrix(m_values);
    osg::Vec3d t;
    osg::Quat q;
    osg::Vec3d s;
    osg::Quat so;
    matrix.decompose(t, q, s, so);
    translation = TevkVec3d(t.x(), t.y(), t.z());
    // QQuaternion takes the scalar part first. It stores floats, so both rotations lose precision
    // that translation and scale keep.
    rotation = QQuaternion(float(q.w()), float(q.x()), float(q.y()), float(q.z()));
    scale = TevkVec3d(s.x(), s.y(), s.z());
    scaleOrientation = QQuaternion(float(so.w()), float(so.x()), float(so.y()), float(so.z()));
}
