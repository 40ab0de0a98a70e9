#pragma once

#include <QSharedPointer>
#include <QVector>

// One primitive of a tessellation: the GL mode GLU chose (GL_TRIANGLES, GL_TRIANGLE_STRIP,
// GL_TRIANGLE_FAN, or GL_LINE_LOOP for boundaries) and its corners as indices into the caller's
// vertex array, in the order GLU delivered them.
struct TessPrimitive
{
    unsigned int mode = 0;
    QSharedPointer<QVector<unsigned int>> indices;
};
