#pragma once

#include "TemplateChannel.h"
#include "TemplateLinearInterpolator.h"
#include "TemplateSampler.h"
#include "TemplateSphericalLinearInterpolator.h"

#include <QQuaternion>
#include <QVector3D>

// The three value kinds that are animated: vectors, rotations and scalars.
using TevkVec3LinearSampler = TemplateSampler<TemplateLinearInterpolator<QVector3D, QVector3D>>;
using TevkQuatSphericalLinearSampler = TemplateSampler<TemplateSphericalLinearInterpolator<QQuaternion, QQuaternion>>;
using TevkFloatLinearSampler = TemplateSampler<TemplateLinearInterpolator<float, float>>;

using TevkVec3LinearChannel = TemplateChannel<TevkVec3LinearSampler>;
using TevkQuatSphericalLinearChannel = TemplateChannel<TevkQuatSphericalLinearSampler>;
using TevkFloatLinearChannel = TemplateChannel<TevkFloatLinearSampler>;

using TevkVec3Target = TemplateTarget<QVector3D>;
using TevkQuatTarget = TemplateTarget<QQuaternion>;
using TevkFloatTarget = TemplateTarget<float>;
