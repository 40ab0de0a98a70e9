// Dragging existing supports in the edit modes, driven as the view drives the support manager: a
// press on a part, moves over a model or the plate, one release. The tests read the grabbed parts,
// the scene (groups, lists, container) and the support records, and take every pushed step back
// and forth on a real undo stack of eight.
#include "DeleteSupportInfo.h"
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
#include "TevkUndoStack.h"
#include "helper_supports.h"

#include <QtTest>
#include <cmath>

namespace {

using Record = TevkSupportTreeData;
using Node = QSharedPointer<TevkSupportInstance>;
using NodeList = QList<Node>;
using SupportMap = QMap<TevkModelInstance*, spSupportInstanceList>;

// Turns degrees into radians for std::cos and std::sin in dipping().
constexpr float kDeg = 3.1415926535f / 180.0f;

// Rounds to three decimals before printing, so values that differ by float noise give the same
// text and dumps can be compared as strings. A tiny negative such as -0.0004 rounds to minus zero
// and could print as "-0.000"; the last step folds that into "0.000", or two equal scenes would
// differ by a sign.
QString fmt(float v)
{
    const QString s = QString::number(double(std::round(v * 1000.0f) / 1000.0f), 'f', 3);
    return s == QLatin1String("-0.000") ? QStringLiteral("0.000") : s;
}

QString fmt(const QVector3D& v)
{
    return QStringLiteral("(%1 %2 %3)").arg(fmt(v.x()), fmt(v.y()), fmt(v.z()));
}

// Compares the distance between the two points with eps, not each component on its own. It serves
// for directions too, where both vectors should have unit length for eps to mean the same thing.
bool near(const QVector3D& a, const QVector3D& b, float eps = 1e-3f)
{
    return (a - b).length() <= eps;
}

// A direction dip degrees below (negative: above) the horizontal, towards +x.
QVector3D dipping(float dip)
{
    // Gives a unit vector in the x-z plane. dipping(30) is about (0.866, 0, -0.5), and
    // dipping(-10) is about (0.985, 0, 0.174), which points slightly upwards.
    return QVector3D(std::cos(dip * kDeg), 0.0f, -std::sin(dip * kDeg));
}

// Model A carries two supports on the plate joined by a brace (c0, c1), one standing on the model
// (m) and one little support (l); model B has none; two free columns braced together stand on no
// model (f0, f1). Every node and record has a name, so a scene prints readably.
struct Fixture
{
    // Builds the whole scene through the same manager the tests drive. The order matters: settings
    // are reset before parts are made, the model's parts are complete before they are numbered and
    // handed over, and the free columns follow as a separate addition.
    Fixture()
    {
        useDefaultSupportSettings(true, false);
        // Eight steps are kept, so a ninth push drops the oldest one. ninthStepFreesDroppedParts
        // counts on this number.
        stack.setUndoLimit(8);
        supports.setPSupportContainerNode(container);
        supports.setUndoRedoStack(&stack);
        supports.setCurrentOperationMode(6);
        // A null pointer prints as "-" and not as "new". This covers an absent next record and the
        // null model key that stands for supports without a model.
        names.insert(nullptr, QStringLiteral("-"));
        names.insert(a.data(), QStringLiteral("A"));
        names.insert(b.data(), QStringLiteral("B"));

        s = makeSupports(a.data(), {{0, 0, 10}, {6, 0, 10}, {12, 0, 10}}, false);
        // These are copies of the TestChain structs, but they share the nodes and records with
        // s.chains. Changing a record through c0 shows everywhere, while removing a node from
        // c0.nodes leaves the one in s.chains[0] in place.
        c0 = s.chains[0];
        c1 = s.chains[1];
        m = s.chains[2];
        settle(c0, QStringLiteral("c0"));
        settle(c1, QStringLiteral("c1"));
        settle(m, QStringLiteral("m"));
        brace01 = brace(c0, c1, a.data());
        name(brace01, QStringLiteral("brace01"));
        // The brace has to go into the group and the list here, because it is made after
        // makeSupports has filled both. braceDrawn in undoRedo counts on finding it once in each.
        s.group->addChild(brace01);
        s.list->append(brace01);
        standOnModel();
        addLittle();
        // Numbered as generation numbers them; a saved project names parts by these.
        for (int i = 0; i < s.list->size(); ++i)
            s.list->at(i)->setIndex(i);
        // Comes after every part of model A is in the group and the list and has its index, so the
        // manager takes over a finished set.
        supports.onAddSupportToTheInstance(a.data(), s.group, s.list);

        f0 = makeChain(nullptr, {30, 0, 10});
        f1 = makeChain(nullptr, {36, 0, 10});
        settle(f0, QStringLiteral("f0"));
        settle(f1, QStringLiteral("f1"));
        braceF = brace(f0, f1, nullptr);
        name(braceF, QStringLiteral("braceF"));
        SupportMap freeOnes;
        // Free supports are filed under the null model key, and both columns go in one list with
        // the brace that joins them.
        freeOnes.insert(nullptr, spSupportInstanceList::create(f0.nodes + f1.nodes + NodeList{braceF}));
        DeleteSupportInfo info;
        info.setSelectedSupInfo(freeOnes);
        supports.onInternalEditKeyAddSupports(info); // as a deletion's undo puts free supports back
    }

    // Registers the node and its record under their addresses. The record must already be set on
    // the node: a null record would overwrite the "-" entry for nullptr, and absent links would
    // then print under this part's name.
    void name(const Node& node, const QString& n)
    {
        names.insert(node.data(), n);
        names.insert(node->treeRelation().data(), n + QStringLiteral(".rec"));
    }

    // The body ends just under the top of its foot, as generation leaves it.
    void settle(TestChain& c, const QString& prefix)
    {
        // With the foot's top at z = 1.000 the body ends at 0.999. Only the height changes, so a
        // vertical body keeps its direction and just its length has to be worked out again.
        c.body->endPoint.setZ(c.foot->startPoint.z() - 0.001f);
        c.body->length = c.body->startPoint.distanceToPoint(c.body->endPoint);
        // Changing the record does not move the scene node. The visitor carries the new ends over
        // to the body node, so that the node's ends and the record's ends agree in a dump.
        TevkBodyPositionChangedVistor visitor(c.body->upRadius, c.body->startPoint, c.body->endPoint);
        c.nodes[3]->accept(visitor);
        // The order matches TestChain::nodes: 0 touch, 1 head, 2 joint, 3 body, 4 foot. The index
        // access in partOf and in the tests relies on it, and a chain passed here may have at most
        // five nodes.
        static const char* const parts[] = {"touch", "head", "joint", "body", "foot"};
        for (int i = 0; i < c.nodes.size(); ++i)
            name(c.nodes[i], prefix + QLatin1Char('.') + QLatin1String(parts[i]));
    }

    // m stands on the model at (12, 0, 4) facing up, its head 1.8 long; its foot is gone.
    void standOnModel()
    {
        TevkGeneralSupportFactory1 f;
        const QVector3D p(12, 0, 4);
        // The head runs from the contact point at z = 4 up to z = 5.8, where the joint sits and
        // the body ends.
        const QVector3D headEnd = p + QVector3D(0, 0, 1.8f);
        auto rec = [](int type, const QVector3D& start, const QVector3D& end, float up, float down) {
            auto r = QSharedPointer<Record>::create();
            r->type = type;
            r->startPoint = start;
            r->endPoint = end;
            r->upRadius = up;
            r->downRadius = down;
            return r;
        };
        mTouch = rec(Record::BottomTouch, p, p, 0.3f, -1);
        mHead = rec(Record::BottomHead, p, headEnd, 0.15f, 1.0f);
        // The direction runs from the joint towards the model, against the start-to-end order of
        // the record, whose start is the contact point.
        mHead->direction = QVector3D(0, 0, -1);
        mHead->length = 1.8f;
        mJoint = rec(Record::BottomJoint, headEnd, headEnd, 1.0f, 1.0f);
        // Relinks the chain downwards as body, joint, head, touch. Both directions must be set
        // together, since dump() prints next as well as previous and the tests walk down with
        // getNext().
        m.body->next = mJoint;
        mJoint->previous = {m.body};
        mJoint->next = mHead;
        mHead->previous = {mJoint};
        mHead->next = mTouch;
        mTouch->previous = {mHead};
        // The body now stops at the joint instead of the foot. Length and direction are derived
        // again from the new end, as inconsistentBodies() checks both, and the visitor then brings
        // the node into line with the record.
        m.body->endPoint = headEnd;
        m.body->length = m.body->startPoint.distanceToPoint(headEnd);
        m.body->direction = (headEnd - m.body->startPoint).normalized();
        TevkBodyPositionChangedVistor visitor(m.body->upRadius, m.body->startPoint, m.body->endPoint);
        m.nodes[3]->accept(visitor);
        // The old foot leaves the group, the list and m.nodes before the new parts are appended.
        // That puts the internal joint, head and touch at indices 4, 5 and 6 of m.nodes, where
        // partOf looks for them.
        s.group->removeChild(m.nodes[4]);
        s.list->removeOne(m.nodes[4]);
        // Keeps the removed node alive. Names are looked up by address, so if it were freed a part
        // made later could land on the same address and print as "m.foot".
        mFoot = m.nodes[4];
        m.nodes.removeLast();
        const NodeList lower{Node(f.createSupportJointInstance(headEnd, 1.0f)),
                             Node(f.createSupportHeadInstance(p, headEnd, 0.15f, 1.0f)),
                             Node(f.createSupportTouchPointInstance(p, 0.3f))};
        // Records and names follow the order of the nodes in lower: joint, head, touch. The loop
        // pairs them by position, so the three lists must be changed together.
        const QVector<QSharedPointer<Record>> records{mJoint, mHead, mTouch};
        const QStringList n{QStringLiteral("m.ijoint"), QStringLiteral("m.ihead"), QStringLiteral("m.itouch")};
        for (int i = 0; i < 3; ++i) {
            // Node and record point at each other, so both sides are set. The record must be in
            // place before name() is called, because that reads it back from the node.
            lower[i]->setTreeRelation(records[i]);
            lower[i]->setInstance(a.data());
            records[i]->supportInstance = lower[i];
            name(lower[i], n[i]);
            s.group->addChild(lower[i]);
            s.list->append(lower[i]);
            m.nodes.append(lower[i]);
        }
    }

    // A little support from (20, 0, 10) down to (20, 0, 4).
    void addLittle()
    {
        TevkGeneralSupportFactory1 f;
        // The stick is 6 long and points straight down. Unlike the other supports it has no head,
        // joint, body or foot, only a touch point at each end.
        const QVector3D p(20, 0, 10), q(20, 0, 4);
        lTouch = QSharedPointer<Record>::create();
        lTouch->type = Record::TopTouch;
        lTouch->startPoint = lTouch->endPoint = p;
        lTouch->upRadius = 0.25f;
        lStick = QSharedPointer<Record>::create();
        // This type keeps the stick out of inconsistentBodies(), which looks at records of type
        // Body only.
        lStick->type = Record::Little;
        lStick->startPoint = p;
        lStick->endPoint = q;
        lStick->upRadius = lStick->downRadius = 0.25f;
        lStick->length = p.distanceToPoint(q);
        lStick->direction = (q - p).normalized();
        lEnd = QSharedPointer<Record>::create();
        lEnd->type = Record::BottomTouch;
        lEnd->startPoint = lEnd->endPoint = q;
        lEnd->upRadius = 0.25f;
        lTouch->next = lStick;
        lStick->previous = {lTouch};
        lStick->next = lEnd;
        lEnd->previous = {lStick};
        // The order is top touch, stick, lower end. partOf picks them by index, and the records
        // and names below are paired with them by position.
        l = NodeList{Node(f.createSupportTouchPointInstance(p, 0.25f)),
                     Node(f.createSupportBodyInstance(TevkSupportParam::Plus, p, q, 0.25f)),
                     Node(f.createSupportTouchPointInstance(q, 0.25f))};
        const QVector<QSharedPointer<Record>> records{lTouch, lStick, lEnd};
        const QStringList n{QStringLiteral("l.touch"), QStringLiteral("l.stick"), QStringLiteral("l.end")};
        for (int i = 0; i < 3; ++i) {
            l[i]->setTreeRelation(records[i]);
            l[i]->setInstance(a.data());
            records[i]->supportInstance = l[i];
            name(l[i], n[i]);
            s.group->addChild(l[i]);
            s.list->append(l[i]);
        }
    }

    // The pointer is only a key here and is not followed. A part made during a drag has no entry
    // and prints as "new", so dumps tell such parts apart by their geometry and links, not by
    // identity.
    QString nameOf(const void* p) const { return names.value(p, QStringLiteral("new")); }

    // Sorting is the default because most checks ask which parts are there, not in which order; a
    // part put back at another place in a list still compares equal. press() passes false, as
    // there the order of the grabbed parts is what is tested.
    QString namesOf(const NodeList& nodes, bool sorted = true) const
    {
        QStringList out;
        for (const auto& node : nodes)
            out << nameOf(node.data());
        if (sorted)
            out.sort();
        return out.join(QLatin1Char(' '));
    }

    // A null group gives an empty list, so a model without supports needs no special case.
    // Children that are not support instances, such as nested groups, are skipped.
    NodeList childrenOf(const spTevkGroup& group) const
    {
        NodeList out;
        if (group)
            for (const auto& child : group->getChildren())
                if (auto node = child.dynamicCast<TevkSupportInstance>())
                    out.append(node);
        return out;
    }

    // The scene and the records and nodes of every part in it, in print.
    QStringList dump() const
    {
        // Header lines come first and tell which parts are in the container, groups, lists and
        // detached list; one line per part follows with its node and record. Two equal dumps mean
        // the same membership, geometry to three decimals and links.
        QStringList out;
        NodeList all;
        // A part is usually in both a group and a list. Collecting each node once keeps its detail
        // line from appearing twice, while the header lines still show every place it is in.
        auto note = [&all](const NodeList& nodes) {
            for (const auto& node : nodes)
                if (!all.contains(node))
                    all.append(node);
        };
        out << QStringLiteral("container: ") + namesOf(childrenOf(container));
        note(childrenOf(container));
        // The map is ordered by model address, so the order of these lines holds within one
        // fixture. Dumps of two different fixtures should not be compared.
        const auto groups = supports.getInstanceSupportGroups();
        for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
            out << QStringLiteral("group %1: %2").arg(nameOf(it.key()), namesOf(childrenOf(it.value())));
            note(childrenOf(it.value()));
        }
        const auto lists = supports.getAllSupports();
        for (auto it = lists.cbegin(); it != lists.cend(); ++it) {
            out << QStringLiteral("list %1: %2").arg(nameOf(it.key()), namesOf(*it.value()));
            note(*it.value());
        }
        // Only the names are taken from the detached list. A free part gets its detail line below
        // because it is also a child of the container.
        out << QStringLiteral("detached: ") + namesOf(*supports.getDetachedSupports());
        QStringList parts;
        for (const auto& node : qAsConst(all)) {
            QString line = nameOf(node.data()) + QStringLiteral(" at ") + fmt(node->getPosition());
            if (auto* head = dynamic_cast<TevkSupportHead*>(node.data()))
                line += QStringLiteral(" head %1 %2").arg(fmt(head->getStartCenter()), fmt(head->getEndCenter()));
            if (auto* body = dynamic_cast<TevkSupportBody*>(node.data()))
                line += QStringLiteral(" body %1 %2").arg(fmt(body->startPoint()), fmt(body->endPoint()));
            if (auto* foot = dynamic_cast<TevkSupportFoot*>(node.data()))
                line += QStringLiteral(" foot %1 %2").arg(fmt(foot->startPoint()), fmt(foot->endPoint()));
            // The record is used without a check, so a node in the scene must have one. This is
            // why the raft part made in partOf is kept out of the groups and lists.
            const QSharedPointer<Record> r = node->treeRelation();
            QStringList previous, connections, connected;
            for (const auto& p : r->previous)
                previous << nameOf(p.data());
            for (const auto& c : r->connections)
                connections << nameOf(c.data());
            for (const auto* c : r->connectedParts)
                connected << nameOf(c);
            // Connections and connected parts are sorted because their order may change when a
            // link is taken off and put back. The previous links are left as they are, so a change
            // in their order does show up in a dump.
            connections.sort();
            connected.sort();
            // The first call fills %1 to %8 in one go, and the second one fills the two that
            // remain, %9 and %10.
            line +=
                QStringLiteral(" | %1 %2 r %3 %4 dir %5 len %6 prev [%7] next %8 conn [%9] ends [%10]")
                    .arg(fmt(r->startPoint), fmt(r->endPoint), fmt(r->upRadius), fmt(r->downRadius), fmt(r->direction),
                         fmt(r->length), previous.join(QLatin1Char(' ')), nameOf(r->getNext().data()))
                    .arg(connections.join(QLatin1Char(' ')), connected.join(QLatin1Char(' ')));
            parts << line;
        }
        // Sorting makes the result independent of the order in which parts sit in the scene. Only
        // the part lines are sorted; the header lines stay in front.
        parts.sort();
        return out + parts;
    }

    // Every body in the scene: its length and direction agree with its ends.
    QString inconsistentBodies() const
    {
        // Covers the supports of models and the detached ones. The result names the bodies that
        // fail, so an empty string is a pass and a failed comparison shows the culprits.
        QStringList out;
        const auto lists = supports.getAllSupports();
        NodeList all = *supports.getDetachedSupports();
        for (const auto& list : lists)
            all += *list;
        for (const auto& node : qAsConst(all)) {
            const QSharedPointer<Record> r = node->treeRelation();
            if (r->type != Record::Body)
                continue;
            const float len = r->startPoint.distanceToPoint(r->endPoint);
            // Both checks are needed: a body whose ends moved sideways by the same amount keeps
            // both values, while moving one end alone changes the length, the direction or both.
            if (std::fabs(r->length - len) > 1e-3f || !near(r->direction, (r->endPoint - r->startPoint).normalized()))
                out << nameOf(node.data());
        }
        return out.join(QLatin1Char(' '));
    }

    // Parts of the model's list that share an index with another one.
    QString sharedIndices(TevkModelInstance* model) const
    {
        // Groups the parts by index and reports groups of more than one as names joined by "=",
        // for example "c0.foot=new". An empty string means that the indices are unique. The model
        // must have a list, since it is used without a check.
        QMap<int, QStringList> byIndex;
        for (const Node& node : *supports.getAllSupports().value(model))
            byIndex[node->index()] << nameOf(node.data());
        QStringList out;
        for (const QStringList& names : byIndex)
            if (names.size() > 1)
                out << names.join(QLatin1Char('='));
        return out.join(QLatin1Char(' '));
    }

    // Returns a count and not a yes or no, so a part added twice shows up as 2 where a test
    // expects 1.
    int countIn(const spTevkGroup& group, const Node& node) const { return childrenOf(group).count(node); }
    int countInList(TevkModelInstance* model, const Node& node) const
    {
        // A model without supports has no list and counts as zero. undoRedo relies on this for the
        // free brace, whose model is null.
        const spSupportInstanceList list = supports.getAllSupports().value(model);
        return list ? list->count(node) : 0;
    }
    spTevkGroup groupOf(TevkModelInstance* model) const { return supports.getInstanceSupportGroups().value(model); }

    // Keyed by raw address and holding no reference, so a name does not keep its part alive.
    // ninthStepFreesDroppedParts depends on that.
    QHash<const void*, QString> names;
    spTevkGroup container = spTevkGroup::create();
    TevkSupportManager supports;
    // Declared after the manager, so it is destroyed first and the steps it holds go while the
    // manager still exists.
    TevkUndoStack stack;
    QSharedPointer<TevkModelInstance> a = QSharedPointer<TevkModelInstance>::create();
    QSharedPointer<TevkModelInstance> b = QSharedPointer<TevkModelInstance>::create();
    TestSupports s;
    TestChain c0, c1, m, f0, f1;
    QSharedPointer<Record> mJoint, mHead, mTouch; // m's lower end
    Node mFoot;                                   // the foot m had before it stood on the model
    QSharedPointer<Record> lTouch, lStick, lEnd;
    NodeList l;
    Node brace01, braceF;
    // Keeps the raft part alive after partOf returns. The press receives a raw pointer, and this
    // part is in no group or list that would hold it.
    Node raft;
};

// The parts a row presses.
enum Part
{
    C0Touch,
    C0Head,
    C0Joint,
    C0Body,
    C0Foot,
    MIJoint,
    MIHead,
    MITouch,
    LTouch,
    LEnd,
    LStick,
    Brace,
    F0Foot,
    Raft
};

// Must be called on the fixture as built: the indices refer to the press-time nodes, even after a
// drag has swapped a lower end for other parts. A value that is not in the enum gives a null node.
Node partOf(Fixture& f, int part)
{
    switch (part) {
    case C0Touch:
        return f.c0.nodes[0];
    case C0Head:
        return f.c0.nodes[1];
    case C0Joint:
        return f.c0.nodes[2];
    case C0Body:
        return f.c0.nodes[3];
    case C0Foot:
        return f.c0.nodes[4];
    case MIJoint:
        return f.m.nodes[4];
    case MIHead:
        return f.m.nodes[5];
    case MITouch:
        return f.m.nodes[6];
    case LTouch:
        return f.l[0];
    case LEnd:
        return f.l[2];
    case LStick:
        return f.l[1];
    case Brace:
        return f.brace01;
    case F0Foot:
        return f.f0.nodes[4];
    case Raft: {
        // A raft's part of model A; the press reads only its record.
        auto record = QSharedPointer<Record>::create();
        record->type = Record::Base;
        const Node node(TevkGeneralSupportFactory1().createSupportJointInstance({0, 0, 0}, 1.0f));
        node->setTreeRelation(record);
        node->setInstance(f.a.data());
        record->supportInstance = node;
        f.raft = node;
        return node;
    }
    }
    return {};
}

// One move of a gesture: over model A (or B) at a point with a normal, or away from the models.
struct Move
{
    enum Where
    {
        OverA,
        OverB,
        Plate,
        MidAir
    } where;
    // For moves over the plate or in mid-air the normal is ignored, and drive() reports an upward
    // one instead.
    QVector3D point;
    QVector3D normal;
};

// Runs the moves as the view does and returns what the last accepted one left for the release.
struct Release
{
    // These are the arguments for endEditSupport. The plate point is kept apart from the point,
    // because a gesture may pass over the plate and then leave it.
    QVector3D point, normal, platePoint;
    bool onModel = false;
};

// Feeds each move to the manager call that fits it and collects what the release needs. The part
// must have been pressed before, and the caller passes the result to finish() to end the gesture.
Release drive(Fixture& f, const QVector<Move>& moves)
{
    Release r;
    for (const Move& mv : moves) {
        // The manager takes the normal by reference and may rewrite it, so it gets a copy. The
        // release then reports the adjusted normal and not the one from the test row.
        QVector3D normal = mv.normal;
        switch (mv.where) {
        case Move::OverA:
        case Move::OverB:
            // Set even when the move is refused, while point and normal change only on an accepted
            // move. After a refusal the release is still over a model but carries the last
            // accepted place.
            r.onModel = true;
            if (f.supports.modifySelectedSupports_DraggingOnModel(mv.where == Move::OverA ? f.a.data() : f.b.data(),
                                                                  mv.point, normal)) {
                // Takes off the braces of the dragged support, which no longer fit once an end has
                // moved. It follows accepted moves only, so a refused move leaves the braces on.
                f.supports.removeConnection();
                r.point = mv.point;
                r.normal = normal;
            }
            break;
        case Move::Plate:
        case Move::MidAir:
            r.onModel = false;
            f.supports.modifySelectedFootSupports_DraggingOnTray(mv.point, mv.where == Move::Plate);
            f.supports.removeConnection();
            // Only a move on the plate updates the plate point. After a move on the plate at (1,
            // 1, 0) and one in mid-air at (1, 1, -40), the release has the point (1, 1, -40) and
            // still the plate point (1, 1, 0).
            if (mv.where == Move::Plate)
                r.platePoint = mv.point;
            r.point = mv.point;
            r.normal = QVector3D(0, 0, 1);
            break;
        }
    }
    return r;
}

void finish(Fixture& f, const Release& r)
{
    f.supports.endEditSupport(r.point, r.normal, r.onModel, r.platePoint);
}

} // namespace

// QtTest needs the type registered before it can be used in addColumn and QFETCH. The macro has to
// stand at global scope, after Move is complete and outside the unnamed namespace.
Q_DECLARE_METATYPE(QVector<Move>)

class TestSupportDrag : public QObject
{
    Q_OBJECT
private slots:
    void press_data();
    void press();
    void movesOverModel_data();
    void movesOverModel();
    void footOntoModel();
    void lowerEndOntoPlate_data();
    void lowerEndOntoPlate();
    void backAndForthReusesPressTimeParts();
    void release_data();
    void release();
    void advancedReleaseWithoutMove();
    void undoRedo_data();
    void undoRedo();
    void ninthStepFreesDroppedParts();
};

void TestSupportDrag::press_data()
{
    QTest::addColumn<int>("part");
    QTest::addColumn<QString>("grabbed"); // in order
    // Zero stands for no drag and goes with the rows whose grabbed text is empty.
    QTest::addColumn<int>("dragType");
    QTest::addColumn<QString>("savedStart");
    QTest::addColumn<QString>("braces"); // body node: its braces

    const QString head = QStringLiteral("(0.000 0.000 10.000)");
    QTest::newRow("top touch") << int(C0Touch) << "c0.touch c0.head c0.joint" << int(Record::TopHead) << head
                               << "c0.body: brace01";
    QTest::newRow("head") << int(C0Head) << "c0.touch c0.head c0.joint" << int(Record::TopHead) << head
                          << "c0.body: brace01";
    QTest::newRow("joint") << int(C0Joint) << "c0.touch c0.head c0.joint" << int(Record::TopHead) << head
                           << "c0.body: brace01";
    QTest::newRow("foot") << int(C0Foot) << "c0.foot" << int(Record::Foot) << "(0.000 0.000 1.000)"
                          << "c0.body: brace01";
    // The three internal rows expect the same parts, but the order depends on which one was
    // pressed. press() compares unsorted, so the rows cannot share one string the way the top rows
    // do.
    QTest::newRow("internal joint") << int(MIJoint) << "m.ihead m.ijoint m.itouch" << int(Record::BottomHead)
                                    << "(12.000 0.000 4.000)"
                                    << "";
    QTest::newRow("internal head") << int(MIHead) << "m.ijoint m.ihead m.itouch" << int(Record::BottomHead)
                                   << "(12.000 0.000 4.000)"
                                   << "";
    QTest::newRow("internal touch") << int(MITouch) << "m.itouch m.ihead m.ijoint" << int(Record::BottomHead)
                                    << "(12.000 0.000 4.000)"
                                    << "";
    QTest::newRow("little top") << int(LTouch) << "l.touch l.stick l.end" << int(Record::Little)
                                << "(20.000 0.000 10.000)"
                                << "";
    QTest::newRow("little end") << int(LEnd) << "l.end l.stick l.touch" << int(Record::Little)
                                << "(20.000 0.000 10.000)"
                                << "";
    QTest::newRow("free foot") << int(F0Foot) << "f0.foot" << int(Record::Foot) << "(30.000 0.000 1.000)"
                               << "f0.body: braceF";
    // Bodies, braces, little sticks and raft parts cannot be dragged. These rows expect an empty
    // gesture, and press() then also checks that moves leave the scene as it was.
    QTest::newRow("body") << int(C0Body) << "" << 0 << ""
                          << "";
    QTest::newRow("brace") << int(Brace) << "" << 0 << ""
                           << "";
    QTest::newRow("little stick") << int(LStick) << "" << 0 << ""
                                  << "";
    QTest::newRow("raft") << int(Raft) << "" << 0 << ""
                          << "";
}

void TestSupportDrag::press()
{
    QFETCH(int, part);
    QFETCH(QString, grabbed);
    QFETCH(int, dragType);
    QFETCH(QString, savedStart);
    QFETCH(QString, braces);
    Fixture f;
    // A gesture left over from an earlier press and release without a move must not carry on.
    f.supports.onBeginSelectedSupportInEditMode(f.c1.nodes[0].data());
    // Ends a gesture on c1 without a move. If any of it were left behind, c1's parts or drag type
    // would show up in the checks of the second press.
    f.supports.endEditSupport({}, {}, false, {});
    f.supports.onBeginSelectedSupportInEditMode(partOf(f, part).data());

    const SupportMap gesture = f.supports.getGestureSupportMap();
    QCOMPARE(f.supports.getDragType(), dragType);
    if (grabbed.isEmpty()) {
        QVERIFY(gesture.isEmpty());
        // The moves that follow change nothing.
        const QStringList before = f.dump();
        QVector3D normal(0, 0, -1);
        // With nothing grabbed the call still returns true, so its result means "not refused" and
        // does not tell that something has moved.
        QVERIFY(f.supports.modifySelectedSupports_DraggingOnModel(f.a.data(), {1, 1, 9}, normal));
        f.supports.modifySelectedFootSupports_DraggingOnTray({3, 3, 0}, true);
        f.supports.modifySelectedFootSupports_DraggingOnTray({3, 3, 5}, false);
        f.supports.removeConnection();
        QCOMPARE(f.dump(), before);
        return;
    }
    QCOMPARE(gesture.size(), 1);
    // The free foot is filed under the null model, so the map has one entry whose key is null. An
    // empty map and a null key must not be confused here.
    const TevkModelInstance* owner = part == F0Foot ? nullptr : f.a.data();
    QCOMPARE(gesture.firstKey(), owner);
    QCOMPARE(f.namesOf(*gesture.first(), false), grabbed);
    // The first-select map is a list of its own with the same parts.
    const SupportMap first = f.supports.getFirstSelectSupportMap();
    // The two maps must hold different list objects with equal contents. If they shared a list,
    // parts swapped during the drag would also change the record of what was first selected.
    QVERIFY(first.first() != gesture.first());
    QCOMPARE(*first.first(), *gesture.first());
    // The saved record is the head, the foot or the little support's stick.
    const QSharedPointer<Record> saved = dragType == Record::TopHead  ? f.c0.head
                                         : dragType == Record::Foot   ? (part == F0Foot ? f.f0.foot : f.c0.foot)
                                         : dragType == Record::Little ? f.lStick
                                                                      : f.mHead;
    // Read from the fixture's own record, so this checks that a press alone leaves the start point
    // where it was.
    QCOMPARE(fmt(saved->startPoint), savedStart);
    QStringList braceLines;
    const auto map = f.supports.getOneSupportConnectionMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        braceLines << f.nameOf(it.key().data()) + QStringLiteral(": ") + f.namesOf(*it.value());
    QCOMPARE(braceLines.join(QLatin1Char(';')), braces);
    QVERIFY(f.supports.getAnotherSupportConnectionMap().isEmpty());
}

void TestSupportDrag::movesOverModel_data()
{
    QTest::addColumn<int>("part");
    QTest::addColumn<int>("model"); // Move::Where
    QTest::addColumn<QVector3D>("normal");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<bool>("changes");
    QTest::addColumn<QVector3D>("headAlong"); // the placed head's outward normal

    // A surface that dips only 10 degrees gets a head at 30 degrees, while one at 50 degrees is
    // followed as it is. The two rows stand on either side of that lower bound.
    QTest::newRow("top onto 10 degrees below")
        << int(C0Touch) << int(Move::OverA) << dipping(10) << true << true << dipping(30);
    QTest::newRow("top onto 50 degrees below")
        << int(C0Head) << int(Move::OverA) << dipping(50) << true << true << dipping(50);
    // The only refused case: a top end cannot rest against a surface that faces upwards, so the
    // call returns false.
    QTest::newRow("top onto an upward surface")
        << int(C0Joint) << int(Move::OverA) << dipping(-10) << false << false << QVector3D();
    // Another model is not refused, yet nothing moves. The call returns true and the scene stays
    // as it was, which is why accepted and changes are separate columns.
    QTest::newRow("top over another model")
        << int(C0Touch) << int(Move::OverB) << dipping(60) << true << false << QVector3D();
    QTest::newRow("lower end onto 10 degrees above")
        << int(MITouch) << int(Move::OverA) << dipping(-10) << true << true << dipping(-30);
    QTest::newRow("lower end onto 45 degrees above")
        << int(MIJoint) << int(Move::OverA) << dipping(-45) << true << true << dipping(-45);
    // A lower end on a surface that faces down is neither refused nor tilted: the head takes the
    // normal at 20 degrees as it comes. The bound of 30 degrees shows only in the upward rows.
    QTest::newRow("lower end onto a downward surface")
        << int(MIHead) << int(Move::OverA) << dipping(20) << true << true << dipping(20);
    QTest::newRow("lower end over another model")
        << int(MIHead) << int(Move::OverB) << dipping(-60) << true << false << QVector3D();
}

void TestSupportDrag::movesOverModel()
{
    QFETCH(int, part);
    QFETCH(int, model);
    QFETCH(QVector3D, normal);
    QFETCH(bool, accepted);
    QFETCH(bool, changes);
    QFETCH(QVector3D, headAlong);
    Fixture f;
    f.supports.onBeginSelectedSupportInEditMode(partOf(f, part).data());
    const QStringList before = f.dump();
    const QVector3D point(1, 2, 8);
    QVector3D n = normal;
    const bool top = part == C0Touch || part == C0Head || part == C0Joint;
    QCOMPARE(
        f.supports.modifySelectedSupports_DraggingOnModel(model == Move::OverA ? f.a.data() : f.b.data(), point, n),
        accepted);
    // Holds for refused and ignored moves too: the flag says that a move came in, not that a place
    // was accepted.
    QVERIFY(f.supports.isEditDragMoved());
    if (!changes) {
        QCOMPARE(f.dump(), before);
        return;
    }
    const QSharedPointer<Record> head = top ? f.c0.head : f.mHead;
    const QSharedPointer<Record> touch = top ? f.c0.touch : f.mTouch;
    const QSharedPointer<Record> joint = top ? f.c0.joint : f.mJoint;
    // The top head keeps the 2.0 it was made with and m's lower head the 1.8 set in standOnModel.
    // A drag may turn a head but must not stretch it.
    const float length = top ? 2.0f : 1.8f;
    QVERIFY2(near(n.normalized(), headAlong), qPrintable(fmt(n)));
    QCOMPARE(fmt(touch->startPoint), fmt(point));
    QCOMPARE(fmt(head->startPoint), fmt(point));
    // For the first row the head starts at (1, 2, 8) and runs 2.0 along dipping(30), so it ends at
    // about (2.732, 2.000, 7.000). The joint and the near end of the body must land on the same
    // point.
    QCOMPARE(fmt(head->endPoint), fmt(point + length * headAlong));
    QCOMPARE(fmt(head->length), fmt(length));
    QCOMPARE(fmt(joint->startPoint), fmt(head->endPoint));
    const QSharedPointer<Record> body = top ? f.c0.body : f.m.body;
    // A dragged top end moves the start of the body and a dragged lower end moves its end; the
    // other end stays, so length and direction change.
    QCOMPARE(fmt(top ? body->startPoint : body->endPoint), fmt(head->endPoint));
    QCOMPARE(f.inconsistentBodies(), QString());
}

void TestSupportDrag::footOntoModel()
{
    Fixture f;
    // The settings are one shared object, so they are set after the fixture, whose constructor
    // puts the defaults back. The next test's fixture resets them again.
    TevkSupportParam* p = TevkSupportParam::Instance();
    p->setSupportHeadLength(1.8f, false);
    p->setSupportTouchPointRadius(0.3f, false);
    p->setCurrentTouchHeadRate(0.5f, false);
    p->setSupportBodyRadius(1.0f, false);
    f.c0.body->upRadius = 0.7f; // the new lower end takes the settings, not the body's radius
    f.supports.onBeginSelectedSupportInEditMode(f.c0.nodes[4].data());
    const QVector3D point(2, 1, 5);
    QVector3D normal(0, 0, 1);
    QVERIFY(f.supports.modifySelectedSupports_DraggingOnModel(f.a.data(), point, normal));

    const QSharedPointer<Record> joint = f.c0.body->getNext();
    QVERIFY(joint);
    QCOMPARE(joint->type, int(Record::BottomJoint));
    const QSharedPointer<Record> head = joint->getNext();
    const QSharedPointer<Record> touch = head->getNext();
    QCOMPARE(touch->type, int(Record::BottomTouch));
    QCOMPARE(fmt(touch->startPoint), fmt(point));
    QCOMPARE(fmt(touch->upRadius), QStringLiteral("0.300"));
    // The tip radius is the touch radius times the head rate: 0.3 * 0.5 = 0.150. The wide end
    // takes the body radius from the settings, 1.000, and not the 0.7 of this body.
    QCOMPARE(fmt(head->upRadius), QStringLiteral("0.150"));
    QCOMPARE(fmt(head->downRadius), QStringLiteral("1.000"));
    QCOMPARE(fmt(head->endPoint), fmt(point + QVector3D(0, 0, 1.8f)));
    QCOMPARE(fmt(joint->upRadius), QStringLiteral("1.000"));
    QCOMPARE(fmt(joint->startPoint), fmt(head->endPoint));
    QCOMPARE(fmt(f.c0.body->endPoint), fmt(joint->startPoint));
    QCOMPARE(f.inconsistentBodies(), QString());
    // The foot left the scene into the stash; the new parts are in the group, the list and the gesture.
    QCOMPARE(f.countIn(f.groupOf(f.a.data()), f.c0.nodes[4]), 0);
    // The foot is stashed and not dropped, so a later move back to the plate can use it again and
    // undo can restore it.
    QCOMPARE(f.namesOf(*f.supports.getDragRemovedSupportList()), QStringLiteral("c0.foot"));
    const NodeList gesture = *f.supports.getGestureSupportMap().value(f.a.data());
    QCOMPARE(gesture.size(), 3);
    for (const Node& node : gesture) {
        QCOMPARE(f.countIn(f.groupOf(f.a.data()), node), 1);
        QCOMPARE(f.countInList(f.a.data(), node), 1);
        QCOMPARE(node->instance(), f.a.data());
    }
    // Parts made during the drag need indices that no other part of the model has, since a saved
    // project names parts by index.
    QCOMPARE(f.sharedIndices(f.a.data()), QString());
}

void TestSupportDrag::lowerEndOntoPlate_data()
{
    QTest::addColumn<int>("baseStyle");
    QTest::addColumn<int>("shape");
    // Only the point base carries the support shape from the settings; the linear and the full
    // base expect 0.
    QTest::newRow("point base") << int(TevkSupportParam::Point) << int(TevkSupportParam::Octagon);
    QTest::newRow("linear base") << int(TevkSupportParam::Linear) << 0;
    QTest::newRow("full base") << int(TevkSupportParam::Full) << 0;
}

void TestSupportDrag::lowerEndOntoPlate()
{
    QFETCH(int, baseStyle);
    QFETCH(int, shape);
    Fixture f;
    TevkSupportParam* p = TevkSupportParam::Instance();
    p->setFootHeight(1.0f, false);
    p->setBaseStyle(TevkSupportParam::BaseStyle(baseStyle));
    p->setSupportShape(TevkSupportParam::Octagon);
    f.m.body->upRadius = 0.8f;
    f.supports.onBeginSelectedSupportInEditMode(f.m.nodes[6].data());
    f.supports.modifySelectedFootSupports_DraggingOnTray({10, 20, 0}, true);
    // The checks below run with another shape in the settings, so foot->shape has to come from the
    // record as it was made during the move.
    p->setSupportShape(TevkSupportParam::Plus);

    const QSharedPointer<Record> foot = f.m.body->getNext();
    QVERIFY(foot);
    QCOMPARE(foot->type, int(Record::Foot));
    // The new foot's top lies 0.001 above the foot height of 1.0 and the body ends at 1.000, the
    // same small overlap that settle() gives the generated supports. Both radii come from the
    // body's 0.8, not from the settings.
    QCOMPARE(fmt(foot->startPoint), QStringLiteral("(10.000 20.000 1.001)"));
    QCOMPARE(fmt(foot->endPoint), QStringLiteral("(10.000 20.000 0.000)"));
    QCOMPARE(fmt(foot->upRadius), QStringLiteral("0.800"));
    QCOMPARE(fmt(foot->downRadius), QStringLiteral("0.800"));
    QCOMPARE(foot->shape, shape);
    QCOMPARE(foot->baseStyle, baseStyle);
    QCOMPARE(fmt(f.m.body->endPoint), QStringLiteral("(10.000 20.000 1.000)"));
    QCOMPARE(f.inconsistentBodies(), QString());
    QCOMPARE(f.namesOf(*f.supports.getDragRemovedSupportList()), QStringLiteral("m.ihead m.ijoint m.itouch"));
    for (const Node& node : f.m.nodes.mid(4))
        QCOMPARE(f.countIn(f.groupOf(f.a.data()), node), 0);
    QCOMPARE(f.sharedIndices(f.a.data()), QString());
}

void TestSupportDrag::backAndForthReusesPressTimeParts()
{
    Fixture f;
    f.supports.onBeginSelectedSupportInEditMode(f.c0.nodes[4].data());
    const Node foot = f.c0.nodes[4];
    QVector<QWeakPointer<TevkSupportInstance>> madeOnModel;
    for (int round = 0; round < 3; ++round) {
        QVector3D normal(0, 0, 1);
        QVERIFY(f.supports.modifySelectedSupports_DraggingOnModel(f.a.data(), {2, 1, 5}, normal));
        const NodeList onModel = *f.supports.getGestureSupportMap().value(f.a.data());
        QCOMPARE(onModel.size(), 3);
        for (const Node& node : onModel)
            madeOnModel.append(node);
        f.supports.modifySelectedFootSupports_DraggingOnTray({3, 4, 0}, true);
        // The second move on the plate finds the foot already back in place and must only shift
        // it. The position checked below is therefore that of this move, (3, 5), and not that of
        // the first.
        f.supports.modifySelectedFootSupports_DraggingOnTray({3, 5, 0}, true);
        // The press-time foot is back, the internal parts of this round are out of the scene.
        QCOMPARE(f.c0.body->getNext(), f.c0.foot);
        QCOMPARE(*f.supports.getGestureSupportMap().value(f.a.data()), NodeList{foot});
        QCOMPARE(fmt(f.c0.foot->startPoint), QStringLiteral("(3.000 5.000 1.000)"));
        for (const Node& node : onModel) {
            QCOMPARE(f.countIn(f.groupOf(f.a.data()), node), 0);
            QCOMPARE(f.countInList(f.a.data(), node), 0);
        }
        QCOMPARE(f.countIn(f.groupOf(f.a.data()), foot), 1);
        QCOMPARE(f.countInList(f.a.data(), foot), 1);
    }
    // Every node is in the group and the list once.
    const NodeList all = *f.supports.getAllSupports().value(f.a.data());
    // Repeated swaps must not add a part twice or leave one in the list that the group lacks. A
    // count of one in both places checks that after three rounds.
    for (const Node& node : all) {
        QCOMPARE(all.count(node), 1);
        QCOMPARE(f.countIn(f.groupOf(f.a.data()), node), 1);
    }
    QCOMPARE(f.inconsistentBodies(), QString());

    // The same from a lower end on the model: its own three parts come back each time.
    Fixture g;
    g.supports.onBeginSelectedSupportInEditMode(g.m.nodes[5].data());
    const NodeList own = g.m.nodes.mid(4);
    for (int round = 0; round < 3; ++round) {
        g.supports.modifySelectedFootSupports_DraggingOnTray({14, 4, 0}, true);
        QVector3D normal(0, 0, 1);
        QVERIFY(g.supports.modifySelectedSupports_DraggingOnModel(g.a.data(), {13, 1, 4}, normal));
        QCOMPARE(g.m.body->getNext(), g.mJoint);
        for (const Node& node : own) {
            QCOMPARE(g.countIn(g.groupOf(g.a.data()), node), 1);
            QCOMPARE(g.countInList(g.a.data(), node), 1);
            QCOMPARE(g.supports.getGestureSupportMap().value(g.a.data())->count(node), 1);
        }
    }
    // The gesture still holds three parts after three rounds, so the swaps replace its contents
    // and do not pile up.
    QCOMPARE(g.supports.getGestureSupportMap().value(g.a.data())->size(), 3);
    QCOMPARE(fmt(g.mTouch->startPoint), QStringLiteral("(13.000 1.000 4.000)"));
}

void TestSupportDrag::release_data()
{
    QTest::addColumn<int>("part");
    QTest::addColumn<QVector<Move>>("moves");
    QTest::addColumn<bool>("deleted");
    // Sorted by name, as namesOf() prints it. Deleting c0 takes brace01 along, since a brace
    // cannot stay with one of its supports gone; m has no brace.
    QTest::addColumn<QString>("gone"); // the parts out of the scene after the release

    QTest::newRow("foot off the plate") << int(C0Foot)
                                        << QVector<Move>{{Move::Plate, {1, 1, 0}, {}}, {Move::MidAir, {1, 1, -40}, {}}}
                                        << true << "brace01 c0.body c0.foot c0.head c0.joint c0.touch";
    QTest::newRow("foot onto the model, then off the plate")
        << int(C0Foot) << QVector<Move>{{Move::OverA, {2, 1, 5}, {0, 0, 1}}, {Move::MidAir, {1, 1, -40}, {}}} << true
        << "brace01 c0.body c0.foot c0.head c0.joint c0.touch";
    QTest::newRow("lower end on the model off the plate")
        << int(MIHead) << QVector<Move>{{Move::MidAir, {14, 1, -40}, {}}} << true
        << "m.body m.head m.ihead m.ijoint m.itouch m.joint m.touch";
    QTest::newRow("lower end onto the plate, then off it")
        << int(MITouch) << QVector<Move>{{Move::Plate, {14, 1, 0}, {}}, {Move::MidAir, {14, 1, -40}, {}}} << true
        << "m.body m.head m.ihead m.ijoint m.itouch m.joint m.touch";
    // A top end let go in mid-air does not delete the support. It stays at the last accepted place
    // on the model and loses only its brace.
    QTest::newRow("top end released in mid-air")
        << int(C0Touch) << QVector<Move>{{Move::OverA, {1, 1, 9}, {0, 0, -1}}, {Move::MidAir, {1, 1, -40}, {}}} << false
        << "brace01";
}

void TestSupportDrag::release()
{
    QFETCH(int, part);
    QFETCH(QVector<Move>, moves);
    QFETCH(bool, deleted);
    QFETCH(QString, gone);
    Fixture f;
    const QStringList start = f.dump();
    f.supports.onBeginSelectedSupportInEditMode(partOf(f, part).data());
    finish(f, drive(f, moves));
    // The whole gesture is one undo step, however many moves it had. The gesture map is emptied
    // and the stash is given up with the release.
    QCOMPARE(f.stack.count(), 1);
    QVERIFY(f.supports.getGestureSupportMap().isEmpty());
    QVERIFY(!f.supports.getDragRemovedSupportList());

    NodeList out;
    const NodeList inGroup = f.childrenOf(f.groupOf(f.a.data()));
    // Only c0, m and the brace between c0 and c1 are watched, as these are the parts the rows can
    // take out of the scene.
    const NodeList watched = f.c0.nodes + f.m.nodes + NodeList{f.brace01};
    for (const Node& node : watched)
        if (!inGroup.contains(node))
            out.append(node);
    QCOMPARE(f.namesOf(out), gone);
    if (deleted) {
        // Undo gives back the support as it stood at the press, linked; redo takes it again.
        f.stack.undo();
        QCOMPARE(f.dump(), start);
        f.stack.redo();
        QCOMPARE(f.namesOf(out), gone);
        f.stack.undo();
        QCOMPARE(f.dump(), start);
    } else {
        QCOMPARE(fmt(f.c0.touch->startPoint), QStringLiteral("(1.000 1.000 9.000)"));
    }
}

void TestSupportDrag::advancedReleaseWithoutMove()
{
    Fixture f;
    const QStringList start = f.dump();
    f.supports.onBeginSelectedSupportInEditMode(f.c0.nodes[0].data());
    // The mouse moved but no move reached the editor.
    f.supports.onEndSelectedSupportCustormerMode({}, {}, false, {});
    // A release without an accepted move must not push a step, or the user would have an undo that
    // changes nothing. The brace is still on, because it is taken off only after an accepted move.
    QCOMPARE(f.stack.count(), 0);
    QCOMPARE(f.countIn(f.groupOf(f.a.data()), f.brace01), 1);
    QCOMPARE(f.countInList(f.a.data(), f.brace01), 1);
    QCOMPARE(f.dump(), start);

    // A refused move sets the gesture moving but accepts no place: still no step.
    f.supports.onBeginSelectedSupportInEditMode(f.c0.nodes[0].data());
    QVector3D up(0, 0, 1);
    // A surface facing up refuses the top end. The release that follows claims to be on the model,
    // so it must tell by itself that no place was accepted.
    QVERIFY(!f.supports.modifySelectedSupports_DraggingOnModel(f.a.data(), {1, 1, 9}, up));
    f.supports.onEndSelectedSupportCustormerMode({}, {}, true, {});
    QCOMPARE(f.stack.count(), 0);
    QCOMPARE(f.dump(), start);
}

void TestSupportDrag::undoRedo_data()
{
    QTest::addColumn<int>("part");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<QVector<Move>>("moves");
    QTest::addColumn<QString>("braced"); // the brace the drag takes off, if any

    QTest::newRow("touch point") << int(C0Touch) << false
                                 << QVector<Move>{{Move::OverA, {1, 1, 9}, dipping(10)},
                                                  {Move::OverA, {2, 1, 9}, {0, 0, -1}}}
                                 << "brace01";
    QTest::newRow("touch point with shift")
        << int(C0Head) << true << QVector<Move>{{Move::OverA, {3, 2, 9}, {0, 0, -1}}} << "brace01";
    QTest::newRow("foot on the plate") << int(C0Foot) << false << QVector<Move>{{Move::Plate, {-3, 2, 0}, {}}}
                                       << "brace01";
    // The gesture crosses the plate before it ends on the model. The single step must lead from
    // the press-time state to the last one, with nothing left over from the place in between.
    QTest::newRow("foot onto the model") << int(C0Foot) << false
                                         << QVector<Move>{{Move::Plate, {-3, 2, 0}, {}},
                                                          {Move::OverA, {2, 1, 5}, dipping(-60)}}
                                         << "brace01";
    QTest::newRow("lower end on the model")
        << int(MITouch) << false << QVector<Move>{{Move::OverA, {13, 1, 4}, dipping(-10)}} << "";
    QTest::newRow("lower end onto the plate")
        << int(MIJoint) << false << QVector<Move>{{Move::OverA, {13, 1, 4}, {0, 0, 1}}, {Move::Plate, {14, 3, 0}, {}}}
        << "";
    QTest::newRow("little support's top")
        << int(LTouch) << false << QVector<Move>{{Move::OverA, {21, 1, 11}, {0, 0, -1}}} << "";
    QTest::newRow("little support's lower end")
        << int(LEnd) << false << QVector<Move>{{Move::OverA, {19, 1, 3}, {0, 0, 1}}} << "";
    // Here the support has no model, so its parts live in the container and the detached list
    // instead of a group and a model's list.
    QTest::newRow("free foot braced") << int(F0Foot) << false << QVector<Move>{{Move::Plate, {31, 2, 0}, {}}}
                                      << "braceF";
}

void TestSupportDrag::undoRedo()
{
    QFETCH(int, part);
    QFETCH(bool, shift);
    QFETCH(QVector<Move>, moves);
    QFETCH(QString, braced);
    Fixture f;
    const QStringList start = f.dump();
    // Set before the press and cleared after the release, so that shift acts on the drag alone and
    // not on the undo and redo that follow.
    f.supports.onShiftKeyStatusChanged(shift);
    f.supports.onBeginSelectedSupportInEditMode(partOf(f, part).data());
    finish(f, drive(f, moves));
    f.supports.onShiftKeyStatusChanged(false);
    QCOMPARE(f.stack.count(), 1);
    const QStringList end = f.dump();
    // Guards against a drag that did nothing, for which the undo and redo checks below would pass
    // without proving anything.
    QVERIFY(end != start);
    QCOMPARE(f.inconsistentBodies(), QString());
    const Node brace = braced == QLatin1String("brace01") ? f.brace01 : braced.isEmpty() ? Node() : f.braceF;
    // A brace in the scene counts 2: brace01 is in A's group and A's list, braceF in the container
    // and the detached list. The other two terms are zero in each case. It needs a brace, so rows
    // without one skip it.
    auto braceDrawn = [&f, &brace]() {
        return f.countIn(f.groupOf(brace->instance()), brace) + f.countIn(f.container, brace) +
               f.countInList(brace->instance(), brace) + f.supports.getDetachedSupports()->count(brace);
    };
    if (brace)
        QCOMPARE(braceDrawn(), 0);
    // The second round starts from a state that undo and redo have built themselves, and shows
    // that a step can be replayed without wearing out its stored parts.
    for (int round = 0; round < 2; ++round) {
        f.stack.undo();
        QCOMPARE(f.dump(), start);
        if (brace)
            QCOMPARE(braceDrawn(), 2);
        f.stack.redo();
        QCOMPARE(f.dump(), end);
        QCOMPARE(f.inconsistentBodies(), QString());
        if (brace)
            QCOMPARE(braceDrawn(), 0);
    }
    // The loop above ends on a redo, so the support stands at its dragged place here: the foot has
    // followed the touch point to x = 3 and y = 2 and kept its height of 1.000.
    if (shift) {
        // The foot stood under the dragged touch point and goes back under the support as it stood.
        QCOMPARE(fmt(f.c0.foot->startPoint), QStringLiteral("(3.000 2.000 1.000)"));
        f.stack.undo();
        QCOMPARE(fmt(f.c0.foot->startPoint), QStringLiteral("(0.000 0.000 1.000)"));
        QCOMPARE(fmt(f.c0.body->direction), QStringLiteral("(0.000 0.000 -1.000)"));
    }
}

void TestSupportDrag::ninthStepFreesDroppedParts()
{
    Fixture f;
    // A weak pointer tells whether the foot still exists without keeping it alive itself.
    QWeakPointer<TevkSupportInstance> foot = f.c0.nodes[4];
    f.supports.onBeginSelectedSupportInEditMode(f.c0.nodes[4].data());
    finish(f, drive(f, {{Move::OverA, {2, 1, 5}, {0, 0, 1}}}));
    // Drops the fixture's own references to the foot. c0 and s.chains[0] are separate copies, so
    // the node and the record must be let go in both, or the foot would outlive the step that
    // holds it.
    f.c0.nodes.removeLast();
    f.s.chains[0].nodes.removeLast();
    f.s.chains[0].foot.reset();
    f.c0.foot.reset();
    QVERIFY(foot); // held by the step, for its undo
    // Eight more gestures on c1 make nine steps in all. The stack stays within its limit up to i =
    // 6, and the push at i = 7 drops the first step and with it the last reference to the foot.
    for (int i = 0; i < 8; ++i) {
        f.supports.onBeginSelectedSupportInEditMode(f.c1.nodes[0].data());
        finish(f, drive(f, {{Move::OverA, {6.0f + i, 1, 9}, {0, 0, -1}}}));
        QVERIFY2(i == 7 || foot, qPrintable(QString::number(i)));
    }
    QCOMPARE(f.stack.count(), 8);
    QVERIFY(!foot);
}

// The test class is declared in a .cpp file with Q_OBJECT, so its moc output has to be included at
// the end, after the class is complete.
TEVK_TEST_MAIN(TestSupportDrag)
#include "tst_support_drag.moc"
