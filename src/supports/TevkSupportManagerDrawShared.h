#pragma once

// Small record and scene helpers shared by the files that draw supports by hand. Internal to the
// supports library; not a class of its own.
#include "TevkGroup.h"
#include "TevkSceneHandles.h"
#include "TevkSupportInstance.h"
#include "TevkSupportTreeData.h"

#include <QLoggingCategory>
#include <QSharedPointer>
#include <QVector3D>

Q_DECLARE_LOGGING_CATEGORY(lcSupportDraw)

namespace TevkSupportDraw {

using Record = TevkSupportTreeData;

constexpr float kHalfPi = 1.57079632675f;
constexpr float kThirtyDegrees = 0.5235987755833333f;
constexpr float kDegreesPerRadian = 180.0f / 3.1415926535f;
constexpr float kFacingUpTolerance = 1e-5f; // rad a pressed surface may face up and still be drawn from
constexpr float kFootGap = 0.001f;          // mm between a body's lower end and the top of its foot
constexpr float kColumnTop = 3.0f;          // mm: a column drawn from the plate starts this high
constexpr float kColumnMinAboveFoot = 0.5f; // mm its top stays above the foot at least
constexpr float kLittleStub = 0.5f;         // mm: a secondary support starts this long

bool isFinite(const QVector3D& v);
bool hasChild(const spTevkGroup& group, const QSharedPointer<TevkSupportInstance>& node);
// The elevation of the normal above the plane normal to towards' opposite, in radians.
float elevation(const QVector3D& normal, const QVector3D& towards);
// The normal turned to 30 degrees from the horizontal towards towards, in its own vertical plane.
QVector3D tilted(const QVector3D& normal, const QVector3D& towards, float elevationRadians);
// The landing rule: a surface facing up flatter than 30 degrees is taken as 30 degrees.
QVector3D landingNormal(const QVector3D& normal);
void link(const QSharedPointer<Record>& upper, const QSharedPointer<Record>& lower);
void unlink(Record* upper, Record* lower);
void refreshAxis(Record* r);
void reshapeBody(Record* body);
void placeNode(Record* r, const QVector3D& at);
QSharedPointer<Record> firstAbove(Record* r);

} // namespace TevkSupportDraw
