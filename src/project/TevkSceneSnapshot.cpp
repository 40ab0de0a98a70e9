/*
 * Copies the live scene into the write request: take() groups the instances by mesh, and
 * takeSupports() turns each instance's support records into elements and a base. elementOf() picks
 * the builder by record type, and both headValues() and bodyValues() rely on lowerEndOf() to find
 * out how the chain ends below the body. A builder that meets a broken chain returns false with a
 * reason, which gets the support logged and counted rather than stored. Head radii are kept as
 * tenths of the touch radius, with the exact value added where tipAsRead() shows that the tenths
 * would not reproduce it.
 */
#include "TevkSceneSnapshot.h"

#include "TevkCollectModelVisitor.h"
#include "TevkModelData.h"
#include "TevkModelInstance.h"
#include "TevkSceneFormat.h"
#include "TevkSupportInstance.h"
#include "TevkSupportParam.h"
#include "TevkSupportTreeData.h"

#include <QDebug>
#include <QHash>

#include <cmath>
#include <limits>

namespace F = TevkSceneFormat;
using TevkDB::TevkSupportElement;

namespace {

// The node's position in its instance's support list, -1 when it has no scene part.
int indexOf(const TevkSupportTreeData* node)
{
    const QSharedPointer<TevkSupportInstance> part = node ? node->getSupportInstance() : nullptr;
    return part ? part->index() : -1;
}

bool positive(float v)
{
    // NaN and infinity fail too; a touch radius has to pass here before headTypeOf() divides by
    // it.
    return std::isfinite(v) && v > 0.0f;
}

QString bodyShapeName(int shape)
{
    if (shape == TevkSupportParam::Octagon)
        return F::kShapeBodyOctagon;
    if (shape == TevkSupportParam::Plus)
        return F::kShapeBody;
    // Any other shape gives a null name, which leaves the element's attachment empty.
    return QString();
}

QString footShapeName(int shape)
{
    if (shape == TevkSupportParam::Octagon)
        return F::kShapeFootOctagon;
    if (shape == TevkSupportParam::Plus)
        return F::kShapeFoot;
    return QString();
}

// The HeadType of a head over its touch point, and the exact tip where the tenths lose it.
void headTypeAndTip(const TevkSupportTreeData& head, const TevkSupportTreeData& touch, int& headType, float& tip)
{
    // The type comes first because the check below needs it. A head of 0.2 on a touch radius of
    // 0.3 gives 6.67 tenths, rounded to 7; read back that is 0.21, so the exact 0.2 is stored in
    // tip. When the two floats are equal, tip keeps its NaN.
    headType = TevkSceneSnapshot::headTypeOf(head.upRadius, touch.upRadius);
    if (TevkSceneSnapshot::tipAsRead(touch.upRadius, headType) != head.upRadius)
        tip = head.upRadius;
}

// How the chain below a body ends: on the plate through a foot, on the model through a lower
// joint, head and touch point, in another body, or nowhere.
struct LowerEnd
{
    QVector3D bottomPoint, bottomNormal;
    double lowerLength = 0.0;
    bool grounded = false;
    int next = 0;
    bool endsInHead = false;
    const TevkSupportTreeData* lowerHead = nullptr;
    const TevkSupportTreeData* lowerTouch = nullptr;
    QString attachBottom;
};

bool lowerEndOf(const TevkSupportTreeData& body, LowerEnd& end, QString& why)
{
    const QSharedPointer<TevkSupportTreeData> below = body.getNext();
    // The body's own end is the starting value; a foot or a lower touch point replaces it below,
    // while a following body leaves it as it is.
    end.bottomPoint = body.endPoint;
    if (!below) {
        // With nothing below, the end faces straight down and the rest of LowerEnd keeps its
        // defaults: not grounded, no next support, no attachment name.
        end.bottomNormal = QVector3D(0.0f, 0.0f, -1.0f);
        return true;
    }
    end.bottomNormal = below->direction;
    const TevkSupportTreeData* shaped = below.data();
    switch (below->type) {
    case TevkSupportTreeData::Body:
        // The chain goes on in another element, which is named here by its index; without one the
        // link could not be written, so this support is refused.
        end.next = indexOf(below.data());
        if (end.next < 0) {
            why = QStringLiteral("the body below has no scene part");
            return false;
        }
        break;
    case TevkSupportTreeData::Foot:
        end.bottomPoint = below->endPoint;
        end.lowerLength = below->length;
        end.grounded = true;
        break;
    case TevkSupportTreeData::BottomJoint: {
        const QSharedPointer<TevkSupportTreeData> head = below->getNext();
        const QSharedPointer<TevkSupportTreeData> touch = head ? head->getNext() : nullptr;
        if (!head || !touch) {
            why = QStringLiteral("the lower joint has no lower head or lower touch point");
            return false;
        }
        // Both callers later divide by this radius or store twice its value, so it is checked
        // before the end is accepted.
        if (!positive(touch->upRadius)) {
            why = QStringLiteral("the lower touch point has no positive radius");
            return false;
        }
        end.bottomPoint = touch->startPoint;
        end.bottomNormal = head->direction;
        end.lowerLength = head->length;
        end.endsInHead = true;
        end.lowerHead = head.data();
        end.lowerTouch = touch.data();
        shaped = head.data();
        break;
    }
    default:
        break;
    }
    // Without a lower head the name follows the shape of the part directly below, even when that
    // part is another body.
    end.attachBottom = end.endsInHead ? QString(F::kShapeHead) : footShapeName(shaped->shape);
    return true;
}

bool headValues(const TevkSupportTreeData& head, TevkSupportElement& v, QString& why)
{
    // A head is linked upwards to its touch point and downwards through a joint to its body.
    // value(0) yields a null pointer when nothing is linked above, and the check below catches
    // that.
    const QSharedPointer<TevkSupportTreeData> touch = head.previous.value(0);
    const QSharedPointer<TevkSupportTreeData> joint = head.getNext();
    const QSharedPointer<TevkSupportTreeData> body = joint ? joint->getNext() : nullptr;
    if (!touch || !joint || !body || body->type != TevkSupportTreeData::Body) {
        why = QStringLiteral("the head lacks its touch point, joint or body");
        return false;
    }
    if (!positive(touch->upRadius)) {
        why = QStringLiteral("the touch point has no positive radius");
        return false;
    }
    // Head and body are written as one element under the body's index, which is also the index
    // that lowerEndOf() stores when another chain runs into this body.
    v.index = indexOf(body.data());
    if (v.index < 0) {
        why = QStringLiteral("the body has no scene part");
        return false;
    }
    LowerEnd end;
    if (!lowerEndOf(*body, end, why))
        return false;
    v.topPoint = head.startPoint;
    v.topNormal = head.direction;
    v.bottomPoint = end.bottomPoint;
    v.bottomNormal = end.bottomNormal;
    v.headTypeEarly = true;
    headTypeAndTip(head, *touch, v.headType, v.tip);
    // A reader gives the lower head the upper one's touch radius and tenths.
    if (end.endsInHead && TevkSceneSnapshot::tipAsRead(touch->upRadius, v.headType) != end.lowerHead->upRadius)
        v.lowerTip = end.lowerHead->upRadius;
    v.lengthTop = head.length;
    v.lengthBottom = end.lowerLength;
    // The touch radius itself has no field, so it travels doubled: 0.3 is stored as 0.6.
    // tipAsRead() halves it again, and the two factors must stay matched.
    v.penetrationTop = 2.0 * double(touch->upRadius);
    v.penetrationBottom = 0.001;
    v.radiusTop = head.downRadius;
    v.radiusMid = v.radiusBottom = body->upRadius;
    v.grounded = end.grounded;
    // Unlike bodyShapeName(), this falls back to the plain body name for every shape other than
    // the octagon.
    v.attachMid = body->shape == TevkSupportParam::Octagon ? F::kShapeBodyOctagon : F::kShapeBody;
    v.attachBottom = end.attachBottom;
    v.next = end.next;
    return true;
}

bool bodyValues(const TevkSupportTreeData& body, TevkSupportElement& v, QString& why)
{
    v.index = indexOf(&body);
    if (v.index < 0) {
        why = QStringLiteral("the body has no scene part");
        return false;
    }
    LowerEnd end;
    if (!lowerEndOf(body, end, why))
        return false;
    v.topPoint = body.startPoint;
    v.topNormal = body.direction;
    v.bottomPoint = end.bottomPoint;
    v.bottomNormal = end.bottomNormal;
    v.lengthBottom = end.lowerLength;
    // There is no upper touch point here, so the field carries the lower one, doubled in the same
    // way; it is zero when the chain does not end in a head.
    v.penetrationTop = end.endsInHead ? 2.0 * double(end.lowerTouch->upRadius) : 0.0;
    v.penetrationBottom = 0.0001;
    v.radiusTop = body.downRadius;
    v.radiusMid = v.radiusBottom = body.upRadius;
    v.grounded = end.grounded;
    v.headTypeLate = end.endsInHead;
    // In this element the type and tip describe the lower head, and lowerTip stays NaN.
    if (end.endsInHead)
        headTypeAndTip(*end.lowerHead, *end.lowerTouch, v.headType, v.tip);
    v.attachMid = bodyShapeName(body.shape);
    v.attachBottom = end.attachBottom;
    v.next = end.next;
    return true;
}

bool braceValues(const TevkSupportTreeData& node, TevkSupportElement& v, QString& why)
{
    v.index = indexOf(&node);
    if (v.index < 0) {
        why = QStringLiteral("the part has no scene node");
        return false;
    }
    // Only a connection that joins exactly two parts records their indices; with any other number
    // the element is still written, with connections left false.
    if (node.type == TevkSupportTreeData::Connection && node.connectedParts.size() == 2) {
        v.index1 = indexOf(node.connectedParts[0]);
        v.index2 = indexOf(node.connectedParts[1]);
        if (v.index1 < 0 || v.index2 < 0) {
            why = QStringLiteral("a joined body has no scene part");
            return false;
        }
        v.connections = true;
    }
    v.topPoint = node.startPoint;
    v.bottomPoint = node.endPoint;
    v.topNormal = node.direction;
    v.bottomNormal = -node.direction;
    v.penetrationTop = v.penetrationBottom = 0.0;
    v.radiusTop = node.downRadius;
    v.radiusMid = v.radiusBottom = node.upRadius;
    v.type = node.type == TevkSupportTreeData::Little ? F::kSupportTypeLittle : F::kSupportTypeChain;
    v.attachMid = bodyShapeName(node.shape);
    return true;
}

// The element of one record, when the record starts one: a head, a chain's first body, a brace
// or a little support. False with why empty when the record is written with its chain.
bool elementOf(const TevkSupportTreeData& node, TevkSupportElement& v, QString& why)
{
    switch (node.type) {
    case TevkSupportTreeData::TopHead:
        return headValues(node, v, why);
    case TevkSupportTreeData::Body: {
        // A body under a head is written with the head; only a chain's first body stands alone.
        const QSharedPointer<TevkSupportTreeData> above = node.previous.value(0);
        // A body with nothing above it, or with another body above it, goes on to get its own
        // element; the upper body's next refers to the latter.
        if (above && above->type != TevkSupportTreeData::Body)
            return false;
        return bodyValues(node, v, why);
    }
    case TevkSupportTreeData::Connection:
    case TevkSupportTreeData::Little:
        return braceValues(node, v, why);
    default:
        return false;
    }
}

// The supports of one instance: their elements, and the later base of the list.
void takeSupports(const spSupportInstanceList& parts, TevkDB::TevkObjectSnapshot& object, int& leftOut)
{
    object.hasSupports = true;
    QSharedPointer<TevkSupportTreeData> base;
    for (const QSharedPointer<TevkSupportInstance>& part : *parts) {
        const QSharedPointer<TevkSupportTreeData> node = part ? part->treeRelation() : nullptr;
        // A part without a record is passed over without being counted as left out.
        if (!node)
            continue;
        if (node->type == TevkSupportTreeData::Base) {
            base = node;
            continue;
        }
        TevkSupportElement element;
        QString why;
        if (elementOf(*node, element, why)) {
            object.supports.append(element);
        } else if (!why.isEmpty()) {
            // Writing it anyway would give the reader a support it cannot rebuild; the rest of
            // the project is still worth saving.
            qWarning().noquote() << "Saving: support" << indexOf(node.data()) << "of type" << node->type
                                 << "left out:" << why;
            ++leftOut;
        }
    }
    // The last base in the list is the one considered. If it has no points the object gets no
    // base, even when an earlier one had some.
    if (base && !base->basePoints.isEmpty()) {
        object.hasBase = true;
        object.base.style = base->baseStyle;
        object.base.thicknessMm = base->length;
        object.base.diameterMm = base->upRadius;
        object.base.points = base->basePoints;
    }
}

} // namespace

int TevkSceneSnapshot::headTypeOf(float headRadius, float touchRadius)
{
    // Rounding matters: 0.21f over 0.3f comes out slightly under 7 tenths, and truncating would
    // give 6.
    const double tenths = std::round(10.0 * double(headRadius) / double(touchRadius));
    if (!std::isfinite(tenths))
        return 0;
    // Converting a double outside the range of int is undefined, so the value is bounded first.
    return int(qBound(double(std::numeric_limits<int>::min()), tenths, double(std::numeric_limits<int>::max())));
}

float TevkSceneSnapshot::tipAsRead(float touchRadius, int headType)
{
    // Exactly as the reader computes it: Penetration top read back and halved, the tenths of
    // HeadType made a float factor.
    const double stored = QString::number(2.0 * double(touchRadius), 'g', 6).toDouble();
    const float touch = float(stored * 0.5);
    // The order of the conversions decides the last bits of the result. headTypeAndTip() compares
    // it exactly with the head's radius, so a rearranged formula would change which tips get
    // stored.
    return touch * float(double(headType) * 0.1);
}

void TevkSceneSnapshot::take(const QVector<TevkDB::TevkModelInstanceWithSupports>& instances,
                             TevkDB::TevkSceneWriteInfo& info)
{
    info.models.clear();
    info.leftOutSupports = 0;
    // Holds positions rather than pointers, since appending to info.models may move its elements.
    // Instances with meshes A, B, A give two models, the first with two objects.
    QHash<const TevkModelData*, int> modelOf; // into info.models
    TevkCollectModelVisitor visitor;
    for (const TevkDB::TevkModelInstanceWithSupports& record : instances) {
        if (!record.instance)
            continue;
        record.instance->accept(visitor);
        const TevkModelData* mesh = visitor.getModelData();
        // An instance without a mesh adds neither a model nor an object.
        if (!mesh)
            continue;
        auto found = modelOf.find(mesh);
        if (found == modelOf.end()) {
            TevkDB::TevkModelSnapshot model;
            model.name = record.name;
            if (const QVector<QVector3D>* vertices = mesh->getVertexArray())
                model.vertices = *vertices;
            if (const QVector<unsigned int>* indices = mesh->getIndexArray())
                model.indices = *indices;
            found = modelOf.insert(mesh, info.models.size());
            info.models.append(model);
        }
        const TevkModelInstance& instance = *record.instance;
        TevkDB::TevkObjectSnapshot object;
        object.unit = instance.getValueUnit();
        object.mirrorFlag = instance.getMirrorFlag();
        object.position = instance.getPosition();
        float pitch = 0.0f, yaw = 0.0f, roll = 0.0f;
        instance.getAttitude().getEulerAngles(&pitch, &yaw, &roll);
        object.rotation = QVector3D(pitch, yaw, roll);
        object.scale = instance.getScale();
        // A null list leaves hasSupports false, while an empty one sets it.
        if (record.supports)
            takeSupports(record.supports, object, info.leftOutSupports);
        info.models[found.value()].objects.append(object);
    }
}
