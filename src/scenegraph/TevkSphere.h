/*
 * Plain sphere value, by default of radius 1 around the origin.
 */
#pragma once

#include <QVector3D>

struct TevkSphere
{
    QVector3D center;
    float radius = 1.0f;
};
