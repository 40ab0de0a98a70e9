/*
 * Builds supports, box meshes and pickable models for the tests. For each top point makeChain
 * creates five tree records, from touch down to foot, links them in that order and binds a node
 * from the factory to each. makeSupports gathers the nodes of several chains in a group and a list
 * and can add a base under them, while brace joins two finished chains. The geometry is given
 * twice, to the record and to the factory, so a changed point or radius must be changed in both
 * places.
 */
#include "helper_supports.h"

#include "TevkGeneralSupportFactory1.h"
#include "TevkGeneratePickColorFunctor.h"
#include "TevkGroup.h"
#include "TevkHalfEdgeBuilder.h"
#include "TevkModelData.h"
#include "TevkModelInstance.h"
#include "TevkSupportBase.h"
#include "TevkSupportBody.h"
#include "TevkSupportFoot.h"
#include "TevkSupportHead.h"
#include "TevkSupportJoint.h"
#include "TevkSupportParam.h"
#include "TevkTouchSupportInstance.h"

namespace {
using Record = TevkSupportTreeData;

// Fills in the geometry alone; neighbours, connections and the node are added later by link, brace
// and bind.
QSharedPointer<Record> record(int type, const QVector3D& start, const QVector3D& end, float up, float down,
                              const QVector3D& direction, float length)
{
    auto r = QSharedPointer<Record>::create();
    r->type = type;
    r->startPoint = start;
    r->endPoint = end;
    r->upRadius = up;
    r->downRadius = down;
    r->direction = direction;
    r->length = length;
    return r;
}

// next leads down to a single record, while previous is a list, so several upper records can end
// in the same lower one.
void link(const QSharedPointer<Record>& upper, const QSharedPointer<Record>& lower)
{
    upper->next = lower;
    lower->previous.append(upper);
}

// Ties node and record together in both directions, so that either can be reached from the other.
// It returns the base type, which lets nodes of different kinds share one list.
template <typename T>
QSharedPointer<TevkSupportInstance> bind(const QSharedPointer<T>& node, const QSharedPointer<Record>& r,
                                         TevkModelInstance* instance)
{
    const auto base = node.template staticCast<TevkSupportInstance>();
    base->setTreeRelation(r);
    base->setInstance(instance);
    r->supportInstance = base;
    return base;
}
} // namespace

// With a top at z = 10 the head runs from 10 to 8, the joint sits at 8, the body runs from 8 to 1
// and the foot from 1 to 0. The top must lie above z = 3, since the body's length is top.z - 3,
// here 7.
TestChain makeChain(TevkModelInstance* instance, const QVector3D& top, float touchRadius, float tipRadius)
{
    TevkGeneralSupportFactory1 f;
    const QVector3D headEnd = top - QVector3D(0, 0, 2);
    const QVector3D footTop(top.x(), top.y(), 1);
    const QVector3D footEnd(top.x(), top.y(), 0);
    TestChain c;
    // The touch is a single point, so start and end are equal and the length field carries its
    // radius.
    c.touch = record(Record::TopTouch, top, top, touchRadius, -1, QVector3D(0, 0, 1), touchRadius);
    c.head = record(Record::TopHead, top, headEnd, tipRadius, 1.0f, QVector3D(0, 0, 1), 2.0f);
    c.joint = record(Record::TopJoint, headEnd, headEnd, 1.0f, 1.0f, QVector3D(), 1.0f);
    // From here on the direction points down, along the way from start to end; touch and head
    // point up.
    c.body = record(Record::Body, headEnd, footTop, 1.0f, 1.0f, QVector3D(0, 0, -1), headEnd.z() - 1.0f);
    c.foot = record(Record::Foot, footTop, footEnd, 1.0f, 1.0f, QVector3D(0, 0, -1), 1.0f);
    link(c.touch, c.head);
    link(c.head, c.joint);
    link(c.joint, c.body);
    link(c.body, c.foot);
    // The nodes stand in the same order as the links, from touch to foot.
    c.nodes << bind(f.createSupportTouchPointInstance(top, touchRadius), c.touch, instance)
            << bind(f.createSupportHeadInstance(top, headEnd, tipRadius, 1.0f), c.head, instance)
            << bind(f.createSupportJointInstance(headEnd, 1.0f), c.joint, instance)
            << bind(f.createSupportBodyInstance(TevkSupportParam::Plus, headEnd, footTop, 1.0f), c.body, instance)
            << bind(f.createSupportFootInstance(TevkSupportParam::Plus, footTop, footEnd, 1.0f), c.foot, instance);
    return c;
}

TestSupports makeSupports(TevkModelInstance* instance, const QVector<QVector3D>& tops, bool withBase)
{
    TestSupports s;
    s.group = spTevkGroup::create();
    s.list = spSupportInstanceList::create();
    QVector<QVector3D> feet;
    for (const QVector3D& top : tops) {
        TestChain c = makeChain(instance, top);
        for (const auto& node : c.nodes) {
            s.group->addChild(node);
            s.list->append(node);
        }
        // The same point as the end of this chain's foot, at z = 0.
        feet.append(QVector3D(top.x(), top.y(), 0));
        s.chains.append(c);
    }
    if (withBase) {
        // The base record is not linked to the feet; it knows them just by their positions in
        // basePoints.
        s.base = QSharedPointer<Record>::create();
        s.base->type = Record::Base;
        s.base->basePoints = feet;
        s.base->baseStyle = TevkSupportParam::Full;
        s.base->length = 1.001f;
        s.base->upRadius = 1.0f;
        TevkGeneralSupportFactory1 f;
        s.baseNode = bind(f.createSupportBaseInstance(feet, QVector3D(), TevkSupportParam::Full, 1.001f, 1.0f), s.base,
                          instance);
        s.group->addChild(s.baseNode);
        s.list->append(s.baseNode);
    }
    return s;
}

// Runs between the upper ends of the two bodies. For tops at (0,0,10) and (6,0,10) it goes from
// (0,0,8) to (6,0,8), with direction (1,0,0) and length 6. The node is returned but put into no
// group or list, which is left to the caller.
QSharedPointer<TevkSupportInstance> brace(TestChain& a, TestChain& b, TevkModelInstance* instance)
{
    TevkGeneralSupportFactory1 f;
    const QVector3D start = a.body->startPoint;
    const QVector3D end = b.body->startPoint;
    auto r = record(Record::Connection, start, end, 1.0f, 1.0f, (end - start).normalized(), start.distanceToPoint(end));
    // data() gives plain pointers that do not keep the bodies alive, so both chains must outlive
    // the use of this record.
    r->connectedParts = {a.body.data(), b.body.data()};
    a.body->connections.append(r);
    b.body->connections.append(r);
    return bind(f.createSupportConnectionInstance(TevkSupportParam::Plus, start, end, 1.0f, 1.0f), r, instance);
}

// Corners 0 to 3 go round the bottom and 4 to 7 round the top, each above the corner four lower.
// The twelve triangles run counter-clockwise seen from outside, so their normals point outwards;
// this holds while lo is below hi on each axis.
TestMesh boxMesh(const QVector3D& lo, const QVector3D& hi)
{
    return {
        {{lo.x(), lo.y(), lo.z()},
         {hi.x(), lo.y(), lo.z()},
         {hi.x(), hi.y(), lo.z()},
         {lo.x(), hi.y(), lo.z()},
         {lo.x(), lo.y(), hi.z()},
         {hi.x(), lo.y(), hi.z()},
         {hi.x(), hi.y(), hi.z()},
         {lo.x(), hi.y(), hi.z()}},
        {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4, 1, 2, 6, 1, 6, 5, 2, 3, 7, 2, 7, 6, 3, 0, 4, 3, 4, 7}};
}

void useDefaultSupportSettings(bool tree, bool bracing)
{
    // The settings are shared through Instance(), so these values stay in force for later tests
    // until something sets them again.
    TevkSupportParam* p = TevkSupportParam::Instance();
    p->setSupportTouchPointRadius(0.3f, false);
    p->setSupportHeadLength(1.8f, false);
    p->setSupportBodyRadius(1.0f, false);
    p->setCurrentTouchHeadRate(0.5f, false);
    p->setSupportShape(TevkSupportParam::Plus);
    p->setSupportPointSpace(4.8f, false);
    p->setFootHeight(1.0f, false);
    p->setTiltAngle(0.0f, false);
    p->setBaseStyle(TevkSupportParam::Linear);
    p->setInternalSupport(true);
    p->setSupportStyle(tree ? TevkSupportParam::Tree : TevkSupportParam::Single, false);
    p->setHasConn(bracing);
}

// Position and mirror flag go to the instance; the mesh keeps the vertices as given.
QSharedPointer<TevkModelInstance> pickableInstance(const TestMesh& m, const QVector3D& position, int mirror)
{
    auto mesh = QSharedPointer<TevkModelData>::create();
    mesh->setVertexArray(QSharedPointer<QVector<QVector3D>>::create(m.first));
    mesh->setIndiceArray(QSharedPointer<QVector<unsigned int>>::create(m.second));
    auto colors = QSharedPointer<QVector<QVector4D>>::create();
    auto faces = QSharedPointer<std::vector<FacetTri>>::create();
    // Colours are stored per corner, not per vertex: triangle t takes entries 3t to 3t + 2, all in
    // its own pick colour. A box of 12 triangles thus gets 36 colours, though it has 8 vertices.
    for (int t = 0; t < m.second.size() / 3; ++t) {
        for (int k = 0; k < 3; ++k)
            colors->append(TevkGeneratePickColorFunctor::colorOf(t));
        // Holds the place of the triangle's first index: 6 for triangle 2.
        faces->push_back(FacetTri{3u * unsigned(t)});
    }
    mesh->setColorArray(colors);
    mesh->setFaceArray(faces);
    auto halfEdges = QSharedPointer<std::vector<HalfEdge>>::create();
    bool closed = false;
    TevkHalfEdgeBuilder::build(m.second.constData(), m.second.size(), unsigned(m.first.size()), *halfEdges, nullptr,
                               closed);
    mesh->setHalfEdgeArray(halfEdges);
    auto instance = QSharedPointer<TevkModelInstance>::create();
    instance->addChild(mesh);
    instance->setPosition(position);
    instance->setMirrorFlag(mirror);
    return instance;
}
