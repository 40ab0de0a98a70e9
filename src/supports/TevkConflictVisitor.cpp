/*
 * Draws the instance as seen along the segment and reads face numbers back from the picture to
 * tell whether the model is in the way. The drawing is done in apply, which sets the flag;
 * getFaceIndexByImage decides how much coverage counts.
 */
#include "TevkConflictVisitor.h"

#include "TevkFaceHitResources.h"
#include "TevkGeometryUtils.h"
#include "TevkModelInstance.h"

#include <QImage>

void TevkConflictVisitor::apply(TevkModelInstance& node)
{
    instance = &node;
    traverse(node);
    TevkFaceHitResources* resources = TevkFaceHitResources::forCurrentContext();
    // Nothing can be drawn without resources, and the flag stays as it was.
    if (!resources)
        return;

    const QMatrix4x4 view = TevkFaceHitResources::lookAt(eye + nearPlane * direction, eye + farPlane * direction);
    QMatrix4x4 projection;
    if (projectMode == ORTHOGRAPHIC)
        projection.ortho(-viewPort / 2, viewPort / 2, -viewPort / 2, viewPort / 2, nearPlane, farPlane);
    else
        projection.perspective(fieldOfView, 1.0f, nearPlane, farPlane);

    using Cull = TevkFaceHitResources::Cull;
    // A mirroring placement reverses the winding of the triangles, so the culled side is swapped
    // to drop the same faces.
    Cull cull = Cull::None;
    if (glCullFace) {
        QMatrix4x4 model;
        node.computeLocalToWorldMatrix(model);
        cull = TevkGeometryUtils::isMirroring(model) ? Cull::Front : Cull::Back;
    }
    const long face = getFaceIndexByImage(resources->render(node, projection, view, cull));
    // The -1 must be ruled out before the cast, which would make it a huge face number.
    if (face >= 0 && quint32(face) != TevkFaceHitResources::kNoFace)
        conflict = true;
}

long TevkConflictVisitor::getFaceIndexByImage(const QImage& image)
{
    constexpr int c = TevkFaceHitResources::kImageSize / 2;
    const quint32 centre = TevkFaceHitResources::faceAt(image, c, c);
    if (centre != TevkFaceHitResources::kNoFace)
        return long(centre);
    // A model seen only at the window's edge is beside the segment, not across it.
    constexpr int lines[9] = {1, 8, 16, 24, 32, 40, 48, 56, 63};
    constexpr int ring[9] = {1, 2, 6, 6, 6, 6, 6, 2, 1};
    // One inner sample weighs 6 and decides at once; on the second ring it takes three (2 + 2 +
    // 2), on the border six.
    int sum = 0;
    for (int r = 0; r < 9; ++r) {
        for (int col = 0; col < 9; ++col) {
            const quint32 id = TevkFaceHitResources::faceAt(image, lines[col], lines[r]);
            if (id == TevkFaceHitResources::kNoFace)
                continue;
            sum += qMin(ring[r], ring[col]);
            if (sum > 5)
                return long(id);
        }
    }
    return -1;
}
