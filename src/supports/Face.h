#pragma once

#include <QVector3D>

// A mesh face as the overhang helpers see it: only its unit normal.
struct Face
{
    QVector3D normal;
};
