// The undo steps of editing supports by hand: a click that adds a support, a deletion, drags in
// edit mode and supports drawn by mouse. Each step is pushed as the support editor pushes it; undo
// must give back the scene and the support records as they were, redo the state the step made,
// as often as the user goes back and forth.
#include "CustomDragAttachSupportCommand.h"
#include "CustomDragConnectionCommand.h"
#include "CustomDragDettachModelCommand.h"
#include "CustomDragLittleSupportCommand.h"
#include "CustomDragSingleSupportCommand.h"
#include "DeleteSupportInfo.h"
#include "DeleteSupportInstanceCommand.h"
#include "EditAddSupportsCommand.h"
#include "EditDragSupportCommand.h"
#include "TevkBodyPositionChangedVistor.h"
#include "TevkGeneralSupportFactory1.h"
#include "TevkGroup.h"
#include "TevkModelInstance.h"
#include "TevkSupportBody.h"
#include "TevkSupportFoot.h"
#include "TevkSupportHead.h"
#include "TevkSupportJoint.h"
#include "TevkSupportManager.h"
#include "TevkSupportParam.h"
#include "TevkTestEnv.h"
#include "TevkTouchSupportInstance.h"
#include "helper_supports.h"

#include "TevkUndoStack.h"
#include <QSignalSpy>
#include <QtTest>
#include <cmath>
#include <functional>

namespace {

using Record = TevkSupportTreeData;
using NodeList = QList<QSharedPointer<TevkSupportInstance>>;

// Rounds to three decimals before printing, so float noise in the fourth decimal rarely tells two
// dumps apart. A tiny negative such as -0.0004 rounds to minus zero and would print as "-0.000";
// it is turned into "0.000" so that both signs of zero compare equal.
QString fmt(float v)
{
    const QString s = QString::number(double(std::round(v * 1000.0f) / 1000.0f), 'f', 3);
    return s == QLatin1String("-0.000") ? QStringLiteral("0.000") : s;
}

// Builds on the float version, so a point printed in a dump gets the same rounding and the same
// treatment of minus zero.
QString fmt(const QVector3D& v)
{
    return QStringLiteral("(%1 %2 %3)").arg(fmt(v.x()), fmt(v.y()), fmt(v.z()));
}

// Compares by the distance between the points, not by component, so eps is a radius. The default
// of 0.001 is as large as the gap settleBody leaves between body and foot, so this check can't be
// relied on to tell the two heights apart.
bool near(const QVector3D& a, const QVector3D& b, float eps = 1e-3f)
{
    return (a - b).length() <= eps;
}

spSupportInstanceList listOf(const NodeList& nodes)
{
    return spSupportInstanceList::create(nodes);
}

// The lower end of a support that stands on the model, built apart from any support.
struct InternalEnd
{
    // The records are linked from the joint down: joint to head to touch. The nodes keep the same
    // order, so nodes[0] is the joint and nodes[2] the touch point, the reverse of a TestChain,
    // which starts at its touch point.
    QSharedPointer<Record> joint, head, touch;
    NodeList nodes; // joint, head, touch
};

// The workspace's support side: the container under the view, the manager and the one undo
// stack of eight steps. Model A carries two supports joined by a brace, B has none, and two
// supports stand on no model. Every record and node has a name, so a state prints readably.
struct Fixture
{
    // Members are already built in declaration order here, so the container and the stack can be
    // handed to the manager first and the supports filed after that. The null pointer gets the
    // name "-", which is how a free node's model and a missing next record print.
    Fixture()
    {
        stack.setUndoLimit(8);
        supports.setPSupportContainerNode(container);
        supports.setUndoRedoStack(&stack);
        names.insert(nullptr, QStringLiteral("-"));
        names.insert(a.data(), QStringLiteral("A"));
        names.insert(b.data(), QStringLiteral("B"));

        // Chain 0 stands at x = 0 and chain 1 at x = 6, both with their touch point at z = 10. The
        // rows of the tests count on these places for the results they expect.
        s = makeSupports(a.data(), {{0, 0, 10}, {6, 0, 10}}, false);
        for (int i = 0; i < s.chains.size(); ++i) {
            settleBody(s.chains[i]);
            name(s.chains[i], QStringLiteral("c%1").arg(i));
        }
        // The brace is made after the chains are settled and put into both the group and the list
        // by hand, before the manager takes them over. Scene and list must agree at the start, or
        // the first dump would already differ from what a command restores.
        brace01 = brace(s.chains[0], s.chains[1], a.data());
        name(brace01, QStringLiteral("brace01"));
        s.group->addChild(brace01);
        s.list->append(brace01);
        supports.onAddSupportToTheInstance(a.data(), s.group, s.list);

        free1 = freeChain({20, 0, 10}, QStringLiteral("free1"));
        free2 = freeChain({26, 0, 10}, QStringLiteral("free2"));
        // Free supports are filed under the null model. Both chains go in as one list, because a
        // map has room for one value under that key.
        SupportMap freeOnes;
        freeOnes.insert(nullptr, listOf(free1.nodes + free2.nodes));
        DeleteSupportInfo info;
        info.setSelectedSupInfo(freeOnes);
        supports.onInternalEditKeyAddSupports(info); // as a deletion's undo puts free supports back
    }

    using SupportMap = QMap<TevkModelInstance*, spSupportInstanceList>;

    // The body ends just under the top of its foot, as generation and the foot moves leave it.
    static void settleBody(TestChain& c)
    {
        // With the foot's top at z = 1 the body ends at z = 0.999. The length is then recomputed
        // from the new end, and the visitor carries the same ends to the body's node, so record
        // and scene don't drift apart. nodes[3] is the body in the order touch, head, joint, body,
        // foot.
        c.body->endPoint.setZ(c.foot->startPoint.z() - 0.001f);
        c.body->length = c.body->startPoint.distanceToPoint(c.body->endPoint);
        TevkBodyPositionChangedVistor visitor(c.body->upRadius, c.body->startPoint, c.body->endPoint);
        c.nodes[3]->accept(visitor);
    }

    // Registers the node and its record under their addresses, so the record must be attached with
    // setTreeRelation before this is called. A later call for the same address replaces the name.
    void name(const QSharedPointer<TevkSupportInstance>& node, const QString& n)
    {
        names.insert(node.data(), n);
        names.insert(node->treeRelation().data(), n + QStringLiteral(".rec"));
    }

    // The part names follow the node order of a TestChain. A chain with the prefix "c1" gets
    // "c1.touch" to "c1.foot", and its records the same names with ".rec" at the end.
    void name(const TestChain& c, const QString& prefix)
    {
        static const char* const parts[] = {"touch", "head", "joint", "body", "foot"};
        for (int i = 0; i < c.nodes.size(); ++i)
            name(c.nodes[i], prefix + QLatin1Char('.') + QLatin1String(parts[i]));
    }

    // Gives a settled and named chain that is in no group, list or container yet. The caller
    // decides where its nodes go, as the drawing and clicking steps differ in that.
    TestChain chain(TevkModelInstance* model, const QVector3D& top, const QString& prefix)
    {
        TestChain c = makeChain(model, top);
        settleBody(c);
        name(c, prefix);
        return c;
    }

    TestChain freeChain(const QVector3D& top, const QString& prefix) { return chain(nullptr, top, prefix); }

    // A lower end resting on the model at p with the surface normal n, its head len long.
    InternalEnd internalEnd(TevkModelInstance* model, const QVector3D& p, const QVector3D& n, float len,
                            const QString& prefix)
    {
        // The head's start is where it meets the model and its end is the upper one, at the joint,
        // although the chain is followed from joint to touch point. With p = (6, 0, 4), n straight
        // up and len = 1.8, the head ends and the joint sits at (6, 0, 5.8). The direction is the
        // reverse of the normal, from the joint towards the model.
        TevkGeneralSupportFactory1 f;
        InternalEnd e;
        e.touch = QSharedPointer<Record>::create();
        e.touch->type = Record::BottomTouch;
        e.touch->startPoint = e.touch->endPoint = p;
        e.touch->upRadius = 0.3f;
        e.head = QSharedPointer<Record>::create();
        e.head->type = Record::BottomHead;
        e.head->direction = -n.normalized();
        e.head->length = len;
        e.head->startPoint = p;
        e.head->endPoint = p + len * n.normalized();
        e.head->upRadius = 0.15f;
        e.head->downRadius = 1.0f;
        e.joint = QSharedPointer<Record>::create();
        e.joint->type = Record::BottomJoint;
        e.joint->startPoint = e.joint->endPoint = e.head->endPoint;
        e.joint->upRadius = e.joint->downRadius = 1.0f;
        e.joint->next = e.head;
        e.head->previous = {e.joint};
        e.head->next = e.touch;
        e.touch->previous = {e.head};
        // Ties node and record to each other and gives the node its model. Both directions are
        // needed: the dump goes from node to record and back, and a drag finds the nodes of the
        // grabbed parts through their records. The append order here sets the order of e.nodes.
        auto bind = [&](const QSharedPointer<TevkSupportInstance>& node, const QSharedPointer<Record>& r,
                        const QString& n) {
            node->setTreeRelation(r);
            node->setInstance(model);
            r->supportInstance = node;
            e.nodes.append(node);
            name(node, prefix + n);
        };
        bind(f.createSupportJointInstance(e.joint->startPoint, 1.0f), e.joint, QStringLiteral(".ijoint"));
        bind(f.createSupportHeadInstance(p, e.head->endPoint, 0.15f, 1.0f), e.head, QStringLiteral(".ihead"));
        bind(f.createSupportTouchPointInstance(p, 0.3f), e.touch, QStringLiteral(".itouch"));
        return e;
    }

    // What the editor leaves when the chain's foot went onto the model: the foot out of A's
    // group and list, the lower end in, and the body ending at its joint.
    void standOnModel(TestChain& c, const InternalEnd& e)
    {
        // The chain must be one of model A's, since the foot is taken out of that model's group
        // and list. The foot's own record is left as it was; the body just no longer names it as
        // next.
        s.group->removeChild(c.nodes[4]);
        s.list->removeOne(c.nodes[4]);
        for (const auto& node : e.nodes) {
            s.group->addChild(node);
            s.list->append(node);
        }
        // The link is set in both directions, as the upper parts are found through previous and
        // the lower ones through next. For chain 1 and a joint at (6, 0, 5.8) the body then runs
        // from z = 8 to z = 5.8 and its length becomes 2.2.
        c.body->next = e.joint;
        e.joint->previous = {c.body};
        c.body->endPoint = e.joint->startPoint;
        c.body->length = c.body->startPoint.distanceToPoint(c.body->endPoint);
        c.body->direction = (c.body->endPoint - c.body->startPoint).normalized();
        TevkBodyPositionChangedVistor visitor(c.body->upRadius, c.body->startPoint, c.body->endPoint);
        c.nodes[3]->accept(visitor);
    }

    // Puts the nodes straight under the container, outside any model's group, where a support is
    // while it is being drawn. The commands then have to move them into a group or leave them
    // there without adding them a second time.
    void drawIntoContainer(const NodeList& nodes)
    {
        for (const auto& node : nodes)
            container->addChild(node);
    }

    // Uses the address as a key and never reads through it. An object that was not registered
    // prints as "unnamed", so a node a command creates by itself instead of reusing the old one
    // shows up in the comparison.
    QString nameOf(const void* p) const { return names.value(p, QStringLiteral("unnamed")); }

    // Sorts the names, so two lists with the same nodes in another order print the same. A node
    // that is listed twice still prints twice.
    QString namesOf(const NodeList& nodes) const
    {
        QStringList out;
        for (const auto& node : nodes)
            out << nameOf(node.data());
        out.sort(); // order is checked where it matters
        return out.join(QLatin1Char(' '));
    }

    // The scene and the records of every node in it, in print.
    QStringList dump() const
    {
        // First come the lines for the container, the groups, the lists, the selection and the
        // detached nodes, then the details of the nodes found on the way. Parts outside the scene
        // that no list holds are left out, which is why some steps bring a checkUndone of their
        // own.
        QStringList out;
        QSet<TevkSupportInstance*> seen;
        NodeList all;
        // Collects a node the first time it is met, from whichever place, so its details print
        // once even though it is in both a group and a list.
        auto note = [&](const QSharedPointer<TevkSupportInstance>& node) {
            if (node && !seen.contains(node.data())) {
                seen.insert(node.data());
                all.append(node);
            }
        };
        auto childrenOf = [&](const spTevkGroup& group) {
            NodeList nodes;
            QStringList groups;
            // A child that is not a support node is taken for a group and named after its model by
            // looking the group up in the manager's map. A group the manager doesn't know gets the
            // made-up key 1, which prints as "unnamed"; a null default would print "-" and look
            // like a group of the free supports.
            const auto groupMap = supports.getInstanceSupportGroups();
            for (const auto& child : group->getChildren()) {
                if (auto node = child.dynamicCast<TevkSupportInstance>()) {
                    nodes.append(node);
                    note(node);
                } else {
                    const auto g = child.dynamicCast<TevkGroup>();
                    groups << QStringLiteral("group of ") +
                                  nameOf(groupMap.key(g, reinterpret_cast<TevkModelInstance*>(1)));
                }
            }
            groups.sort();
            return (groups + QStringList{namesOf(nodes)}).join(QLatin1Char(' '));
        };
        out << QStringLiteral("container: ") + childrenOf(container);
        const auto groups = supports.getInstanceSupportGroups();
        // Prints a line per entry in the map, even if the group is null or empty. An undo that
        // leaves an empty entry behind for a model that had none is therefore a difference.
        for (auto it = groups.cbegin(); it != groups.cend(); ++it)
            out << QStringLiteral("group %1: %2").arg(nameOf(it.key()), it.value() ? childrenOf(it.value()) : "null");
        // Works for both the full lists and the selection. A null list prints like an empty one,
        // but the key still gives its own line, so "B with nothing" and "no B at all" are two
        // different states.
        auto lists = [&](const QString& what, const SupportMap& map) {
            for (auto it = map.cbegin(); it != map.cend(); ++it) {
                const NodeList nodes = it.value() ? *it.value() : NodeList();
                for (const auto& node : nodes)
                    note(node);
                out << QStringLiteral("%1 %2: %3").arg(what, nameOf(it.key()), namesOf(nodes));
            }
        };
        lists(QStringLiteral("list"), supports.getAllSupports());
        lists(QStringLiteral("selected"), supports.getSelectedSupports());
        out << QStringLiteral("detached: ") + namesOf(*supports.getDetachedSupports());
        for (const auto& node : *supports.getDetachedSupports())
            note(node);

        QStringList parts;
        // The position and the ends of head, body and foot are read from the nodes, the record
        // lines further down from the records. Printing both sides shows a command that restores
        // one and forgets the other.
        for (const auto& node : qAsConst(all)) {
            QString line = nameOf(node.data()) + QStringLiteral(": model ") + nameOf(node->instance()) +
                           QStringLiteral(" at ") + fmt(node->getPosition());
            if (auto* head = dynamic_cast<TevkSupportHead*>(node.data()))
                line += QStringLiteral(" head %1 %2 r %3 %4")
                            .arg(fmt(head->getStartCenter()), fmt(head->getEndCenter()), fmt(head->getStartRadius()),
                                 fmt(head->getEndRadius()));
            if (auto* body = dynamic_cast<TevkSupportBody*>(node.data()))
                line += QStringLiteral(" body %1 %2").arg(fmt(body->startPoint()), fmt(body->endPoint()));
            if (auto* foot = dynamic_cast<TevkSupportFoot*>(node.data()))
                line += QStringLiteral(" foot %1 %2").arg(fmt(foot->startPoint()), fmt(foot->endPoint()));
            parts << line;
            const QSharedPointer<Record> r = node->treeRelation();
            if (!r) {
                parts << nameOf(node.data()) + QStringLiteral(": no record");
                continue;
            }
            // The previous records keep their order, while the braces and the parts a brace ends
            // on are sorted below, as no order is expected of those.
            QStringList previous, connections, connected;
            for (const auto& p : r->previous)
                previous << nameOf(p.data()); // the first one is followed upwards: order matters
            for (const auto& c : r->connections)
                connections << nameOf(c.data());
            for (const auto* c : r->connectedParts)
                connected << nameOf(c);
            connections.sort();
            connected.sort();
            // An arg call fills the lowest numbered places still open: the name takes %1, the type
            // %2, the call with nine strings %3 to %11, and the last one %12 and %13. Moving a
            // field means moving its place in the text and its argument together.
            parts << QStringLiteral("%1: type %2 %3 %4 r %5 %6 dir %7 len %8 prev [%9] next %10 conn [%11] ends [%12] "
                                    "node %13")
                         .arg(nameOf(r.data()))
                         .arg(r->type)
                         .arg(fmt(r->startPoint), fmt(r->endPoint), fmt(r->upRadius), fmt(r->downRadius),
                              fmt(r->direction), fmt(r->length), previous.join(QLatin1Char(' ')),
                              nameOf(r->getNext().data()), connections.join(QLatin1Char(' ')))
                         .arg(connected.join(QLatin1Char(' ')), nameOf(r->getSupportInstance().data()));
        }
        // Sorting makes the detail lines independent of the order in which the nodes were met. The
        // scene lines stay in front in their fixed order.
        parts.sort();
        return out + parts;
    }

    // True for exactly one entry, so a redo that appends the node a second time fails here just as
    // a missing node does. A model without a list gives false.
    bool inList(TevkModelInstance* model, const QSharedPointer<TevkSupportInstance>& node) const
    {
        const spSupportInstanceList list = supports.getAllSupports().value(model);
        return list && list->count(node) == 1;
    }

    // The scene counterpart of inList, again for exactly one entry. The cast is needed because a
    // group's children are held as plain nodes.
    bool inGroup(TevkModelInstance* model, const QSharedPointer<TevkSupportInstance>& node) const
    {
        const spTevkGroup group = supports.getInstanceSupportGroups().value(model);
        return group && group->getChildren().count(node.staticCast<TevkNode>()) == 1;
    }

    // Looks at direct children only. A node that sits in a model's group gives false, even when
    // that group is itself in the container.
    bool inContainer(const QSharedPointer<TevkNode>& node) const { return container->getChildren().contains(node); }

    // The members are destroyed in reverse order, so the stack goes before the manager its
    // commands were given a pointer to. Keep the manager declared ahead of the stack.
    QHash<const void*, QString> names;
    spTevkGroup container = spTevkGroup::create();
    TevkSupportManager supports;
    TevkUndoStack stack;
    QSharedPointer<TevkModelInstance> a = QSharedPointer<TevkModelInstance>::create();
    QSharedPointer<TevkModelInstance> b = QSharedPointer<TevkModelInstance>::create();
    TestSupports s; // model A's
    QSharedPointer<TevkSupportInstance> brace01;
    TestChain free1, free2;
};

enum Row
{
    // The values travel through the data table as int and come back in prepare's switch. A new one
    // needs a case there and a row in roundTrips_data.
    ClickAdd,
    Delete,
    DragTouchPoint,
    DragFootOnPlate,
    DragFootOntoModel,
    DragLowerEndOntoPlate,
    DrawOnModelWithoutSupports,
    DrawSecondarySupport,
    DrawFromPlate,
    AttachSameModel,
    AttachModelToFree,
    AttachFreeToFree,
    ConnectSameModel,
    ConnectModelToFree,
    ConnectFreeToFree
};

// One step as the editor pushes it: what it did before the push, the command, and what must hold
// once the step is done.
struct Step
{
    TevkUndoCommand* command = nullptr;
    bool editorDidTheWork = false; // the push's redo repeats what the scene already shows
    // The empty lambdas let roundTrips call both checks without asking whether a step set them;
    // calling an empty std::function would throw.
    std::function<void()> checkDone = [] {};
    std::function<void()> checkUndone = [] {}; // for parts that leave the scene, which the dump omits
};

// What the press of a drag records of the part it grabbed.
EditDragCommandInfo pressedOn(TevkSupportTreeData::SupportDataType type, const Record& part)
{
    // Reads the part's place and radii as they are at the call, so it has to be called before the
    // drag moves the record. These are the values the drag started from.
    EditDragCommandInfo info;
    info.setType(type);
    info.setStartPoint(part.startPoint);
    info.setEndPoint(part.endPoint);
    info.setUpRadius(part.upRadius);
    info.setDownRadius(part.downRadius);
    return info;
}

// Does what the editor does up to the push and returns the command unpushed. The checks run after
// this function has returned: what they refer to must belong to the fixture, be static or be
// captured by value, and the fixture must outlive the step.
Step prepare(Fixture& f, int row)
{
    TevkModelInstance* A = f.a.data();
    TevkModelInstance* B = f.b.data();
    TestChain& c0 = f.s.chains[0];
    TestChain& c1 = f.s.chains[1];
    Step step;
    switch (row) {
    case ClickAdd: {
        // The click builds the support and its brace in a group of its own; the records of the
        // support it is braced to are linked before the push, and undo takes that link back.
        static TestChain c2;
        // The chain is static because the check below uses it without capturing it, after prepare
        // has returned. It is assigned anew on each call, since the fixture is a new one too.
        c2 = f.chain(A, {3, 5, 10}, QStringLiteral("c2"));
        // Linking the brace changes chain 0's record, which was in the starting dump without that
        // link. Undo thus has to do more than take the new nodes out.
        auto braceNode = brace(c2, c0, A);
        f.name(braceNode, QStringLiteral("brace20"));
        EditInstanceAddedSupportInfo info;
        info.setInstanceGroup({{A, spTevkGroup::create()}});
        info.setInstanceSupportList({{A, listOf(c2.nodes + NodeList{braceNode})}});
        step.command = new EditAddSupportsCommand(&f.supports, info);
        step.checkDone = [&f, A, braceNode] {
            for (const auto& node : c2.nodes)
                QVERIFY(f.inList(A, node) && f.inGroup(A, node));
            QVERIFY(f.inList(A, braceNode));
        };
        break;
    }
    case Delete: {
        DeleteSupportInfo info;
        // The selection holds the five parts of chain 1 but not the brace. The brace reaches the
        // command through the two maps below: under the deleted support's body, and under the body
        // of the support that stays.
        info.setSelectedSupInfo({{A, listOf(c1.nodes)}});
        info.setSupportConnMap({{c1.nodes[3], listOf({f.brace01})}});
        info.setAnotherSupportConnMap({{c0.nodes[3], listOf({f.brace01})}});
        step.command = new DeleteSupportInstanceCommand(&f.supports, info);
        // Chain 0 stays, but must lose its link to the brace; otherwise its record would still
        // name a brace that is gone from the list.
        step.checkDone = [&f, &c0, A] {
            QVERIFY(!f.inList(A, f.brace01) && !f.inList(A, f.s.chains[1].nodes[0]));
            QVERIFY(c0.body->connections.isEmpty());
        };
        break;
    }
    case DragTouchPoint: {
        // The press takes the braces off the dragged support; the moves slide its touch point over
        // the model, onto a surface 5.7 degrees below the horizontal that tilts the head to 30.
        EditDragCommandInfo info = pressedOn(TevkSupportTreeData::TopHead, *c0.head);
        // Both maps name the same brace, once under the body of the dragged support and once under
        // the body at its other end, so that the link can be taken off both.
        TevkSupportManager::ConnectionMap own{{c0.nodes[3], listOf({f.brace01})}};
        TevkSupportManager::ConnectionMap far{{c1.nodes[3], listOf({f.brace01})}};
        info.setOneSupportConnectionMap(own);
        info.setAnotherSupportConnectionMap(far);
        f.supports.deleteSupportConnectionWhenBeginDrag(own, far);
        QVector3D point(1, 0.5f, 9.5f), normal(1, 0, -0.1f);
        // The surface's own normal is recorded before the call below, because that call hands back
        // the adjusted point and normal through its arguments, as touchPointMoves checks.
        info.setLastPosition(point);
        info.setLastNormal(normal);
        f.supports.editOnUpdateTouchPosOnModel(c0.touch.data(), point, normal);
        // The parts were moved in place, so what was grabbed and what is there at the release are
        // the same nodes. When a drag swaps parts, the two maps differ: the first-select map has
        // the old ones, the other the new ones.
        info.setInstanceSupportMap({{A, listOf(c0.nodes)}});
        info.setInstanceFirstSelectSupportMap({{A, listOf(c0.nodes)}});
        step.command = new EditDragSupportCommand(&f.supports, info);
        step.editorDidTheWork = true;
        step.checkDone = [&f, &c0, A] {
            QVERIFY(near(c0.nodes[0]->getPosition(), {1, 0.5f, 9.5f}));
            // The unit vector 30 degrees below the horizontal is (0.866, 0, -0.5). With a head 2
            // long the head ends at (2.732, 0.5, 8.5), and the joint and the top of the body have
            // to follow it there.
            const QVector3D tiltedNormal(std::cos(float(M_PI) / 6), 0, -std::sin(float(M_PI) / 6));
            QVERIFY(near(c0.head->direction, -tiltedNormal));
            QVERIFY(near(c0.head->endPoint, QVector3D(1, 0.5f, 9.5f) + 2.0f * tiltedNormal));
            QVERIFY(near(c0.joint->startPoint, c0.head->endPoint));
            QVERIFY(near(c0.body->startPoint, c0.head->endPoint));
            QVERIFY(!f.inList(A, f.brace01) && !f.inGroup(A, f.brace01));
            QVERIFY(c0.body->connections.isEmpty() && f.s.chains[1].body->connections.isEmpty());
        };
        break;
    }
    case DragFootOnPlate: {
        EditDragCommandInfo info = pressedOn(TevkSupportTreeData::Foot, *c1.foot);
        info.setLastPosition({7, 1, 0});
        f.supports.editOnUpdateFootPosOnPlate(c1.foot.data(), {7, 1, 0});
        info.setInstanceSupportMap({{A, listOf({c1.nodes[4]})}});
        info.setInstanceFirstSelectSupportMap({{A, listOf({c1.nodes[4]})}});
        step.command = new EditDragSupportCommand(&f.supports, info);
        step.editorDidTheWork = true;
        step.checkDone = [&c1] {
            QVERIFY(near(c1.foot->endPoint, {7, 1, 0}));
            // The body's lower end goes along with the foot, still 0.001 under its top at z = 1.
            // As the upper end stays at the joint, the body now leans.
            QVERIFY(near(c1.body->endPoint, {7, 1, 0.999f}));
            QVERIFY(near(c1.body->startPoint, {6, 0, 8})); // it hangs from its joint
        };
        break;
    }
    case DragFootOntoModel: {
        const QVector3D p(6, 0, 4), n(0, 0, 1);
        static InternalEnd e;
        // The lower end is built on its own first and put under the support by standOnModel. The
        // grabbed foot is recorded before that, while it is still part of the chain.
        e = f.internalEnd(A, p, n, 1.8f, QStringLiteral("c1"));
        EditDragCommandInfo info = pressedOn(TevkSupportTreeData::Foot, *c1.foot);
        info.setInstanceFirstSelectSupportMap({{A, listOf({c1.nodes[4]})}});
        f.standOnModel(c1, e);
        // The three new parts stand against the single foot in the first-select map. Undo has to
        // swap them back, redo to swap them in again, with the body's next link and its end
        // following.
        info.setInstanceSupportMap({{A, listOf(e.nodes)}});
        info.setLastPosition(p);
        info.setLastNormal(n);
        step.command = new EditDragSupportCommand(&f.supports, info);
        step.editorDidTheWork = true;
        step.checkDone = [&f, &c1, A] {
            QVERIFY(!f.inList(A, c1.nodes[4]) && !f.inGroup(A, c1.nodes[4]));
            for (const auto& node : e.nodes)
                QVERIFY(f.inList(A, node) && f.inGroup(A, node));
            QCOMPARE(c1.body->getNext(), e.joint);
            QVERIFY(near(c1.body->endPoint, {6, 0, 5.8f}));
        };
        break;
    }
    case DragLowerEndOntoPlate: {
        // Chain 1 stands on the model (the test sets that up before the origin); its lower end
        // goes to the plate.
        EditDragCommandInfo info = pressedOn(TevkSupportTreeData::BottomHead, *c1.body->getNext()->getNext());
        NodeList pressed;
        // Walks joint, head, touch point by the next links until there is none. This must come
        // before the body is linked to the new foot, as the same walk would then find the foot
        // instead.
        for (QSharedPointer<Record> r = c1.body->getNext(); r; r = r->getNext())
            pressed << r->getSupportInstance();
        info.setInstanceFirstSelectSupportMap({{A, listOf(pressed)}});
        // The new foot the drag makes on the plate at (9, 0, 0).
        auto foot = QSharedPointer<Record>::create();
        foot->type = Record::Foot;
        // The foot's top is at 1.001 and the body set further down ends at 1.0, which keeps the
        // usual gap of 0.001 between them.
        foot->startPoint = {9, 0, 1.001f};
        foot->endPoint = {9, 0, 0};
        foot->upRadius = foot->downRadius = c1.body->upRadius;
        foot->direction = {0, 0, -1};
        foot->length = 1.001f;
        TevkGeneralSupportFactory1 factory;
        QSharedPointer<TevkSupportInstance> footNode =
            factory.createSupportFootInstance(TevkSupportParam::Plus, foot->startPoint, foot->endPoint, foot->upRadius);
        footNode->setTreeRelation(foot);
        footNode->setInstance(A);
        foot->supportInstance = footNode;
        f.name(footNode, QStringLiteral("c1.newfoot"));
        // From here on the scene, the list and the records are changed by hand to what the drag
        // leaves at the release. The dump before the push and the one after it must then be equal,
        // so a redo that adds the foot again is caught.
        for (const auto& node : pressed) {
            f.s.group->removeChild(node);
            f.s.list->removeOne(node);
        }
        f.s.group->addChild(footNode);
        f.s.list->append(footNode);
        // Both directions of the link change, and the body's end, length and direction with them,
        // since it now leans from (6, 0, 8) to (9, 0, 1). The visitor then brings the body's node
        // into line with its record.
        c1.body->next = foot;
        foot->previous = {c1.body};
        c1.body->endPoint = {9, 0, 1.0f};
        c1.body->length = c1.body->startPoint.distanceToPoint(c1.body->endPoint);
        c1.body->direction = (c1.body->endPoint - c1.body->startPoint).normalized();
        TevkBodyPositionChangedVistor visitor(c1.body->upRadius, c1.body->startPoint, c1.body->endPoint);
        c1.nodes[3]->accept(visitor);
        info.setInstanceSupportMap({{A, listOf({footNode})}});
        info.setLastPosition({9, 0, 0});
        step.command = new EditDragSupportCommand(&f.supports, info);
        step.editorDidTheWork = true;
        step.checkDone = [&f, &c1, A, footNode, pressed] {
            QVERIFY(f.inList(A, footNode) && f.inGroup(A, footNode));
            for (const auto& node : pressed)
                QVERIFY(!f.inList(A, node) && !f.inGroup(A, node));
            QCOMPARE(c1.body->getNext(), footNode->treeRelation());
        };
        break;
    }
    case DrawOnModelWithoutSupports: {
        // Static for the same reason as in the click: both checks use the chain after prepare has
        // returned.
        static TestChain drawn;
        drawn = f.chain(B, {30, 0, 10}, QStringLiteral("drawn"));
        f.drawIntoContainer(drawn.nodes);
        // Drawn from the plate up: the touch point comes last.
        NodeList strokeOrder = drawn.nodes.mid(1);
        strokeOrder << drawn.nodes[0];
        step.command = new CustomDragSingleSupportCommand(&f.supports, {{B, listOf(strokeOrder)}});
        // Model B had no list before the stroke, so undo must remove its entry as a whole and not
        // just empty it. The drawn nodes also have to leave the container, which the dump alone
        // would show only as extra names.
        step.checkUndone = [&f, B] {
            for (const auto& node : drawn.nodes)
                QVERIFY(!f.inContainer(node));
            QVERIFY(!f.supports.getAllSupports().contains(B));
        };
        step.checkDone = [&f, B] {
            // The command has to make B's group itself and hang it into the container. The drawn
            // nodes move from the container into that group, so they may no longer be its direct
            // children.
            const spTevkGroup group = f.supports.getInstanceSupportGroups().value(B);
            QVERIFY(group && f.inContainer(group));
            // The touch point is drawn first among the model's supports.
            QCOMPARE(group->getChildren().first(), drawn.nodes[0].staticCast<TevkNode>());
            for (const auto& node : drawn.nodes) {
                QVERIFY(f.inList(B, node) && f.inGroup(B, node));
                QVERIFY(!f.inContainer(node));
            }
        };
        break;
    }
    case DrawSecondarySupport: {
        // The drawing files the secondary support under the model before it pushes.
        auto little = QSharedPointer<Record>::create();
        little->type = Record::Little;
        // One record describes the whole secondary support, from z = 8 down to z = 4, and the
        // manager builds three nodes from it. The check after the push expects exactly these
        // three.
        little->startPoint = {2, 2, 8};
        little->endPoint = {2, 2, 4};
        little->upRadius = little->downRadius = 0.2f;
        TevkSupportManager::RecordVector records{little};
        spTevkGroup group = f.s.group;
        const spSupportInstanceList built = f.supports.generateSupportInstance(A, group, records);
        static const char* const parts[] = {"little.top", "little.body", "little.bottom"};
        for (int i = 0; i < built->size(); ++i)
            f.name(built->at(i), QLatin1String(parts[i]));
        // The call above puts the nodes into the group it is given; the list has to be filled
        // here. Both must be complete before the push, because this step counts as already done by
        // the editor.
        f.s.list->append(*built);
        step.command = new CustomDragLittleSupportCommand(&f.supports, built);
        step.editorDidTheWork = true;
        step.checkDone = [&f, A, built] {
            QCOMPARE(built->size(), 3);
            for (const auto& node : *built)
                QVERIFY(f.inList(A, node) && f.inGroup(A, node));
        };
        break;
    }
    case DrawFromPlate: {
        static TestChain drawn;
        drawn = f.freeChain({40, 0, 10}, QStringLiteral("drawn"));
        f.drawIntoContainer(drawn.nodes);
        step.command = new CustomDragDettachModelCommand(&f.supports, listOf(drawn.nodes));
        // A support without a model stays directly under the container, where the drawing put it,
        // and gets an entry among the detached ones. The count of 1 in the container catches a
        // redo that adds the nodes once more although they are there.
        step.checkDone = [&f] {
            for (const auto& node : drawn.nodes) {
                QCOMPARE(f.supports.getDetachedSupports()->count(node), 1);
                QCOMPARE(f.container->getChildren().count(node.staticCast<TevkNode>()), 1);
            }
        };
        break;
    }
    case AttachSameModel:
    case AttachModelToFree:
    case AttachFreeToFree: {
        // A support drawn down from the model (touch point to body) whose body joins the body of
        // another support while the mouse still moves.
        TevkModelInstance* model = row == AttachFreeToFree ? nullptr : A;
        // The three rows differ in the model the drawn support belongs to and in the support it
        // joins: A to A's chain 0, A to the free chain free1, or no model to free2.
        TestChain& target = row == AttachSameModel ? c0 : row == AttachModelToFree ? f.free1 : f.free2;
        static TestChain drawn;
        drawn = f.chain(model, {3, 0, 12}, QStringLiteral("drawn"));
        // The first four nodes are touch point, head, joint and body. The foot is left out, as the
        // body ends on another support instead of the plate.
        const NodeList parts = drawn.nodes.mid(0, 4);
        f.drawIntoContainer(parts);
        drawn.body->next = target.body;
        // Appended, not put in front: the target's own joint must stay first among the previous
        // records, since that first one is followed upwards. Both links exist before the push, so
        // redo must not add the drawn body a second time.
        target.body->previous.append(drawn.body);
        CustomDragAttachSupportCommandInfo info;
        info.setDragingModelInstance(model);
        info.setNextSupportAttachModelInstance(row == AttachSameModel ? A : nullptr);
        info.setDragingSupportTree(drawn.body);
        info.setAttachSupportTree(target.body);
        info.setSpSupportList(listOf(parts));
        step.command = new CustomDragAttachSupportCommand(&f.supports, info);
        // After undo the drawn parts are outside the scene, so the dump says nothing of them. That
        // the body has let go of the support it joined, and that no detached entry is left, is
        // checked here.
        step.checkUndone = [&f, parts] {
            QVERIFY(drawn.body->getNext().isNull());
            for (const auto& node : parts)
                QVERIFY(!f.inContainer(node) && !f.supports.getDetachedSupports()->contains(node));
        };
        // With a model the drawn parts are filed under it and leave the container; without one
        // they stay in the container and are listed as detached. The link to the target must be
        // there once in either case.
        step.checkDone = [&f, &target, model, parts, row] {
            QCOMPARE(drawn.body->getNext(), target.body);
            QCOMPARE(target.body->previous.count(drawn.body), 1);
            for (const auto& node : parts) {
                if (model)
                    QVERIFY(f.inList(model, node) && f.inGroup(model, node) && !f.inContainer(node));
                else
                    QVERIFY(f.supports.getDetachedSupports()->count(node) == 1 && f.inContainer(node));
            }
            if (row == AttachModelToFree) {
                // The free support joined to is the model's now, and only the model's.
                for (const auto& node : target.nodes) {
                    // Joining hands over the whole free support, not just the body that was hit.
                    // Its five nodes change their model and move out of the container and the
                    // detached list, and undo has to reverse all of that.
                    QCOMPARE(node->instance(), model);
                    QVERIFY(f.inList(model, node) && !f.inContainer(node));
                    QVERIFY(!f.supports.getDetachedSupports()->contains(node));
                }
            }
        };
        break;
    }
    case ConnectSameModel:
    case ConnectModelToFree:
    case ConnectFreeToFree: {
        // As with the attachments, the rows choose which supports are joined and which model each
        // end has: both in A, A and none, or none at both ends.
        TestChain& from = row == ConnectFreeToFree ? f.free1 : c0;
        TestChain& to = row == ConnectSameModel ? c1 : row == ConnectModelToFree ? f.free1 : f.free2;
        TevkModelInstance* startModel = row == ConnectFreeToFree ? nullptr : A;
        TevkModelInstance* endModel = row == ConnectSameModel ? A : nullptr;
        auto record = QSharedPointer<Record>::create();
        record->type = Record::Connection;
        // The brace starts 2 below the top of one body and ends 3 below the top of the other.
        // Between A's two chains, whose bodies start at z = 8, it runs from (0, 0, 6) to (6, 0,
        // 5).
        record->startPoint = from.body->startPoint - QVector3D(0, 0, 2);
        record->endPoint = to.body->startPoint - QVector3D(0, 0, 3);
        record->upRadius = record->downRadius = 0.5f;
        TevkGeneralSupportFactory1 factory;
        QSharedPointer<TevkSupportInstance> node = factory.createSupportConnectionInstance(
            TevkSupportParam::Plus, record->startPoint, record->endPoint, 0.5f, 0.5f);
        // The node gets its record but no model, and neither body is linked to the brace yet.
        // Unlike in the click, these are left to the command, and the checks below look for them
        // after the push.
        node->setTreeRelation(record);
        record->supportInstance = node;
        f.name(node, QStringLiteral("drawnbrace"));
        f.drawIntoContainer({node});
        CustomDragConnectionCommandInfo info;
        info.setConnTree(record);
        info.setStartSupportTree(from.body);
        info.setStartAttachModelInstance(startModel);
        info.setEndSupportTree(to.body);
        info.setEndAttachModelInstance(endModel);
        step.command = new CustomDragConnectionCommand(&f.supports, info);
        // The brace's own record must drop both its ends on undo. It is out of the scene by then,
        // so the dump can't show a leftover link.
        step.checkUndone = [&f, record, node] {
            QVERIFY(record->connectedParts.isEmpty());
            QVERIFY(!f.inContainer(node) && !f.supports.getDetachedSupports()->contains(node));
        };
        step.checkDone = [&f, &from, &to, record, node, startModel, row] {
            QVERIFY(from.body->connections.contains(record) && to.body->connections.contains(record));
            QCOMPARE(record->connectedParts.size(), 2);
            if (startModel) {
                QVERIFY(f.inList(startModel, node) && f.inGroup(startModel, node) && !f.inContainer(node));
                QCOMPARE(node->instance(), startModel);
            } else {
                QVERIFY(f.supports.getDetachedSupports()->count(node) == 1 && f.inContainer(node));
            }
            // A brace from a model's support to a free one also makes the free one the model's, as
            // the attachment does. The handed-over nodes must be gone from the detached list, or
            // they would belong to two places.
            if (row == ConnectModelToFree)
                for (const auto& part : to.nodes) {
                    QCOMPARE(part->instance(), startModel);
                    QVERIFY(f.inList(startModel, part) && !f.supports.getDetachedSupports()->contains(part));
                }
        };
        break;
    }
    // A row without a case leaves the command null, and roundTrips stops at its first check
    // instead of pushing nothing.
    default:
        break;
    }
    return step;
}

} // namespace

// Qt Test runs the private slots and feeds a test from the slot with the same name and "_data".
// roundTrips goes through the undo stack; the other three call the manager's move functions
// directly, without a command, and check the geometry that the drags rest on.
class TestSupportEditCommands : public QObject
{
    Q_OBJECT
private slots:
    void roundTrips_data();
    void roundTrips();
    void touchPointMoves_data();
    void touchPointMoves();
    void internalTouchPointMoves_data();
    void internalTouchPointMoves();
    void footMoves_data();
    void footMoves();
};

void TestSupportEditCommands::roundTrips_data()
{
    // The column is an int because the enum is not registered as a meta type, which a column of
    // the table would need.
    QTest::addColumn<int>("row");
    QTest::newRow("a click adds a support with its brace") << int(ClickAdd);
    QTest::newRow("deleting a support with its brace") << int(Delete);
    QTest::newRow("dragging a touch point takes the braces off") << int(DragTouchPoint);
    QTest::newRow("dragging a foot on the plate") << int(DragFootOnPlate);
    QTest::newRow("a foot dragged onto the model") << int(DragFootOntoModel);
    QTest::newRow("a lower end dragged onto the plate") << int(DragLowerEndOntoPlate);
    QTest::newRow("the first support drawn on a model") << int(DrawOnModelWithoutSupports);
    QTest::newRow("a secondary support drawn on a model") << int(DrawSecondarySupport);
    QTest::newRow("a support drawn from the plate") << int(DrawFromPlate);
    QTest::newRow("attached to a support of the same model") << int(AttachSameModel);
    QTest::newRow("attached to a free support") << int(AttachModelToFree);
    QTest::newRow("a free support attached to a free one") << int(AttachFreeToFree);
    QTest::newRow("a brace between supports of one model") << int(ConnectSameModel);
    QTest::newRow("a brace from a model's support to a free one") << int(ConnectModelToFree);
    QTest::newRow("a brace between two free supports") << int(ConnectFreeToFree);
}

void TestSupportEditCommands::roundTrips()
{
    QFETCH(int, row);
    Fixture f;
    if (row == DragLowerEndOntoPlate)
        f.standOnModel(f.s.chains[1], f.internalEnd(f.a.data(), {6, 0, 4}, {0, 0, 1}, 1.8f, QStringLiteral("c1")));
    // Taken before prepare, so undo has to take back the work done by hand ahead of the push as
    // well as the command's own. The lower end for the drag onto the plate is set up earlier,
    // since standing on the model is part of that row's starting state.
    const QStringList origin = f.dump();
    Step step = prepare(f, row);
    QVERIFY(step.command);
    // The state the user sees at the end of the gesture. Where the editor has done the work, the
    // push must leave it exactly so.
    const QStringList atPush = f.dump();
    f.stack.push(step.command);
    const QStringList done = f.dump();
    if (step.editorDidTheWork)
        QCOMPARE(done, atPush); // nothing added or removed twice, nothing moved elsewhere
    step.checkDone();
    // A QVERIFY that fails inside a lambda returns from the lambda only. Without this query the
    // test would go on after a failed check.
    if (QTest::currentTestFailed())
        return;
    const QStringList undone = origin;
    // A step that changed nothing would pass the comparisons below without proving anything, so a
    // difference between the two states is required first.
    QVERIFY(done != undone);
    // Shift held over Undo and Redo (Ctrl+Shift+Z is a Redo key) must not change what they replay.
    f.supports.onShiftKeyStatusChanged(true);
    // The second round starts from a state that a redo made and not the push. It finds commands
    // that use up or overwrite their stored state the first time.
    for (int round = 0; round < 2; ++round) {
        f.stack.undo();
        QCOMPARE(f.dump(), undone);
        step.checkUndone();
        if (QTest::currentTestFailed())
            return;
        f.stack.redo();
        QCOMPARE(f.dump(), done);
    }
    // Still a single step: replaying must not push further commands onto the stack.
    QCOMPARE(f.stack.count(), 1);
}

namespace {
// A unit normal at the given degrees below the horizontal (negative: above), in the x-z plane.
QVector3D belowHorizontal(float degrees)
{
    // 30 gives (0.866, 0, -0.5) and -20 gives (0.940, 0, 0.342).
    const float r = degrees * float(M_PI) / 180.0f;
    return {std::cos(r), 0, -std::sin(r)};
}
} // namespace

void TestSupportEditCommands::touchPointMoves_data()
{
    QTest::addColumn<QVector3D>("normal");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<bool>("moves");
    QTest::addColumn<QVector3D>("headNormal"); // where the head points from the touch point
    // The rows mark out the rule for a touch point on the underside: a normal steeper than 30
    // degrees below the horizontal is kept, a flatter one is tilted down to 30, and one that faces
    // up moves nothing. Shift changes the foot and not the head.
    QTest::newRow("straight down") << QVector3D(0, 0, -1) << false << true << QVector3D(0, 0, -1);
    QTest::newRow("45 below is kept") << belowHorizontal(45) << false << true << belowHorizontal(45);
    QTest::newRow("10 below tilts to 30") << belowHorizontal(10) << false << true << belowHorizontal(30);
    QTest::newRow("sideways tilts to 30") << belowHorizontal(0) << false << true << belowHorizontal(30);
    QTest::newRow("facing up is refused") << belowHorizontal(-20) << false << false << QVector3D(0, 0, -1);
    QTest::newRow("shift stands the support under it") << QVector3D(0, 0, -1) << true << true << QVector3D(0, 0, -1);
}

void TestSupportEditCommands::touchPointMoves()
{
    QFETCH(QVector3D, normal);
    QFETCH(bool, shift);
    QFETCH(bool, moves);
    QFETCH(QVector3D, headNormal);
    Fixture f;
    TestChain& c = f.s.chains[0];
    f.supports.onShiftKeyStatusChanged(shift);
    // A copy, taken before the move, as the foot's record itself may change below.
    const QVector3D footTop = c.foot->startPoint;
    const QVector3D target(2, 1, 9);
    // Point and normal go in as the wish and come back as what was applied. For a normal 10
    // degrees below the horizontal, n comes back at 30 degrees; for a refused move, the old touch
    // point and the old head direction come back.
    QVector3D point = target, n = normal;
    f.supports.editOnUpdateTouchPosOnModel(c.touch.data(), point, n);

    const QVector3D at = moves ? target : QVector3D(0, 0, 10);
    QVERIFY2(near(point, at), qPrintable(fmt(point)));
    QVERIFY2(near(n.normalized(), headNormal), qPrintable(fmt(n)));
    QVERIFY(near(c.nodes[0]->getPosition(), at));
    QVERIFY(near(c.head->startPoint, at));
    // At 45 degrees the head runs from (2, 1, 9) to (3.414, 1, 7.586). Joint and body top are
    // expected at that same point, in the records as well as in the nodes.
    QVERIFY(near(c.head->endPoint, at + 2.0f * headNormal)); // the head keeps its length
    QVERIFY(near(c.head->direction, -headNormal));
    auto* head = dynamic_cast<TevkSupportHead*>(c.nodes[1].data());
    QVERIFY(near(head->getStartCenter(), at) && near(head->getEndCenter(), c.head->endPoint));
    QVERIFY(near(c.joint->startPoint, c.head->endPoint));
    QVERIFY(near(c.nodes[2]->getPosition(), c.head->endPoint));
    QVERIFY(near(c.body->startPoint, c.head->endPoint));
    auto* body = dynamic_cast<TevkSupportBody*>(c.nodes[3].data());
    QVERIFY(near(body->startPoint(), c.head->endPoint));
    if (shift) {
        // The foot goes under the top of the body, not under the touch point, so that the body is
        // vertical. In the shift row the head points straight down and both are at x = 2, y = 1:
        // the foot's top lands at (2, 1, 1) and the body ends at z = 0.999.
        const QVector3D under(c.body->startPoint.x(), c.body->startPoint.y(), footTop.z());
        QVERIFY(near(c.foot->startPoint, under));
        QVERIFY(near(c.body->endPoint, under - QVector3D(0, 0, 0.001f)));
    } else {
        // Without shift the foot stays where it stood and the body leans from it to the new joint.
        QVERIFY(near(c.foot->startPoint, footTop));
    }
}

void TestSupportEditCommands::internalTouchPointMoves_data()
{
    QTest::addColumn<QVector3D>("normal");
    QTest::addColumn<QVector3D>("headNormal");
    // The rule is not the mirror image of the upper one. A flat normal is lifted to 30 degrees
    // above the horizontal, but one that faces down is taken as it is and not refused.
    QTest::newRow("straight up") << QVector3D(0, 0, 1) << QVector3D(0, 0, 1);
    QTest::newRow("45 above is kept") << belowHorizontal(-45) << belowHorizontal(-45);
    QTest::newRow("10 above tilts to 30") << belowHorizontal(-10) << belowHorizontal(-30);
    QTest::newRow("facing down is kept") << belowHorizontal(20) << belowHorizontal(20);
}

void TestSupportEditCommands::internalTouchPointMoves()
{
    QFETCH(QVector3D, normal);
    QFETCH(QVector3D, headNormal);
    Fixture f;
    TestChain& c = f.s.chains[1];
    const InternalEnd e = f.internalEnd(f.a.data(), {6, 0, 4}, {0, 0, 1}, 1.8f, QStringLiteral("c1"));
    // Has to happen before the spy is set up, and before the move, which needs the body linked to
    // the joint to carry its lower end along.
    f.standOnModel(c, e);
    QSignalSpy changed(&f.supports, &TevkSupportManager::sig_supportChanged);
    const QVector3D p(7, 1, 3);
    f.supports.editOnUpdateIntTouchPosOnModel(e.touch.data(), p, normal);
    QVERIFY(near(e.touch->startPoint, p) && near(e.nodes[2]->getPosition(), p));
    // With the normal lifted to 30 degrees the head ends at about (8.559, 1, 3.9): 1.8 along
    // (0.866, 0, 0.5) from (7, 1, 3).
    QVERIFY2(near(e.head->endPoint, p + 1.8f * headNormal), qPrintable(fmt(e.head->endPoint)));
    QVERIFY(near(e.head->direction, -headNormal));
    QVERIFY(near(e.joint->startPoint, e.head->endPoint) && near(e.nodes[0]->getPosition(), e.head->endPoint));
    QVERIFY(near(c.body->endPoint, e.head->endPoint));
    // The stored length is compared with the distance between the ends, because it is a value of
    // its own that a move of the end can leave stale.
    QVERIFY(qAbs(c.body->length - c.body->startPoint.distanceToPoint(c.body->endPoint)) < 1e-4f);
    // One move announces itself once, although touch point, head, joint and body all change.
    QCOMPARE(changed.count(), 1);
}

void TestSupportEditCommands::footMoves_data()
{
    QTest::addColumn<bool>("hangsFromNothing");
    QTest::addColumn<QVector3D>("bodyTop");
    // The foot goes from (6, 0) to (9, 2) in both rows. With a joint above, the body's top stays
    // at (6, 0, 8) and it leans; with nothing above, the top shifts by the same amount and the
    // body stays upright.
    QTest::newRow("a body under a joint keeps its top") << false << QVector3D(6, 0, 8);
    QTest::newRow("a vertical body hanging from nothing moves along") << true << QVector3D(9, 2, 8);
}

void TestSupportEditCommands::footMoves()
{
    QFETCH(bool, hangsFromNothing);
    QFETCH(QVector3D, bodyTop);
    Fixture f;
    TestChain& c = f.s.chains[1];
    // Clearing the previous records is what makes the body hang from nothing; its joint and head
    // remain in the scene but are no longer reached from it.
    if (hangsFromNothing)
        c.body->previous.clear();
    f.supports.editOnUpdateFootPosOnPlate(c.foot.data(), {9, 2, 0});
    // The foot keeps its height of 1 while it is moved, so its top follows at z = 1. The node is
    // checked after the record, since the two are stored apart.
    QVERIFY(near(c.foot->startPoint, {9, 2, 1}) && near(c.foot->endPoint, {9, 2, 0}));
    auto* foot = dynamic_cast<TevkSupportFoot*>(c.nodes[4].data());
    QVERIFY(near(foot->startPoint(), {9, 2, 1}));
    QVERIFY(near(c.body->startPoint, bodyTop));
    QVERIFY(near(c.body->endPoint, {9, 2, 0.999f}));
    // The direction must be worked out again from the new ends; in the first row it is no longer
    // straight down.
    QVERIFY(near(c.body->direction, (c.body->endPoint - c.body->startPoint).normalized()));
}

TEVK_TEST_MAIN(TestSupportEditCommands)
#include "tst_support_edit_commands.moc"
