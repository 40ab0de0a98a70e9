#pragma once

// Small hand-built supports for the manager tests: one chain touch point, head, joint, body,
// foot per support, records linked top to bottom, nodes made by the factory, and a Full raft.
#include "TevkSceneHandles.h"
#include "TevkSupportTreeData.h"

#include <QPair>
#include <QSharedPointer>
#include <QVector3D>
#include <QVector>

class TevkModelInstance;
class TevkSupportInstance;

struct TestChain
{
    QSharedPointer<TevkSupportTreeData> touch, head, joint, body, foot;
    QList<QSharedPointer<TevkSupportInstance>> nodes; // in the order above
};

struct TestSupports
{
    spTevkGroup group;
    spSupportInstanceList list;
    QVector<TestChain> chains;
    QSharedPointer<TevkSupportTreeData> base; // null without a raft
    QSharedPointer<TevkSupportInstance> baseNode;
};

// A chain whose touch point is at top; the head is 2 long, the foot 1 high.
TestChain makeChain(TevkModelInstance* instance, const QVector3D& top, float touchRadius = 0.3f,
                    float tipRadius = 0.15f);
// Chains at the tops, with a Full raft under their feet when withBase.
TestSupports makeSupports(TevkModelInstance* instance, const QVector<QVector3D>& tops, bool withBase);
// Links a brace between the bodies of two chains and returns its node.
QSharedPointer<TevkSupportInstance> brace(TestChain& a, TestChain& b, TevkModelInstance* instance);

// The support settings as shipped (touch 0.3, head 1.8, body 1.0, rate 0.5, Plus, spacing 4.8,
// foot 1.0, no tilt, Linear base, internal supports), with the given structure and bracing.
void useDefaultSupportSettings(bool tree, bool bracing);

// A triangle mesh as vertices and three indices per triangle.
using TestMesh = QPair<QVector<QVector3D>, QVector<unsigned int>>;
// A closed box, faces wound outward.
TestMesh boxMesh(const QVector3D& lo, const QVector3D& hi);
// An instance of the mesh finished as the loader leaves it for the hit tests: face colours,
// half-edges and face records.
QSharedPointer<TevkModelInstance> pickableInstance(const TestMesh& mesh, const QVector3D& position = {},
                                                   int mirror = 0);
