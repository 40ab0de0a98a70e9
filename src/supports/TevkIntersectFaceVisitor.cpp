#include "TevkIntersectFaceVisitor.h"

#include "TevkFaceHitResources.h"
#include "TevkGeometryUtils.h"
#include "TevkModelData.h"
#include "TevkModelInstance.h"

#include <QImage>
#include <limits>

void TevkIntersectFaceVisitor::apply(TevkModelData& node)
{
    faceArray = node.getFaceArray();
    normalArray = node.getNormalArray();
    halfEdgeArray = node.getHalfEdgeArray();
    vertexArray = node.getVertexArray();
}

void TevkIntersectFaceVisitor::apply(TevkModelInstance& node)
{
    instance = &node;
    traverse(node);
    modelMatrix.setToIdentity();
    node.computeLocalToWorldMatrix(modelMatrix);
    TevkFaceHitResources* resources = TevkFaceHitResources::forCurrentContext();
    if (!resources) {
        modelMatrix.setToIdentity();
        return;
    }

    const QMatrix4x4 view = TevkFaceHitResources::lookAt(eye, eye + farPlane * direction);
    QMatrix4x4 projection;
    if (projectMode == ORTHOGRAPHIC)
        projection.ortho(-viewPort / 2, viewPort / 2, -viewPort / 2, viewPort / 2, 0.001f, farPlane);
    else
        projection.perspective(fieldOfView, 1.0f, nearPlane, farPlane);

    // A mirrored instance reaches the screen wound the other way round, so culling swaps sides to
    // keep the first pass on the faces turned away from the camera.
    const bool mirrored = TevkGeometryUtils::isMirroring(modelMatrix);
    using Cull = TevkFaceHitResources::Cull;
    int ex = 0, ey = 0, gx = 0, gy = 0;
    const long e =
        getFaceIndexByImage(resources->render(node, projection, view, mirrored ? Cull::Back : Cull::Front), ex, ey);
    const long g =
        getFaceIndexByImage(resources->render(node, projection, view, mirrored ? Cull::Front : Cull::Back), gx, gy);

    if (g < 0) {
        // Only faces turned away from the eye: it looks out from inside the model.
        if (e >= 0)
            bInvalidPoint = true;
    } else {
        QVector3D pointG = validInternalPoint(g, samplePoint(view, gx, gy), direction);
        QVector3D pointE;
        // A face turned away nearer than the nearest face turned towards the eye: inside again.
        if (intersection && e >= 0 && meetFace(e, samplePoint(view, ex, ey), direction, pointE) &&
            alongRay(pointG) > alongRay(pointE))
            bInvalidPoint = true;
        intersectPoint = pointG;
    }
    modelMatrix.setToIdentity();
}

QVector3D TevkIntersectFaceVisitor::samplePoint(const QMatrix4x4& view, int x, int y) const
{
    // One sample is 7 pixels of a 64-pixel window; image rows run downward on the screen.
    const float step = 7.0f * viewPort / TevkFaceHitResources::kImageSize;
    const QVector3D right = view.row(0).toVector3D();
    const QVector3D up = view.row(1).toVector3D();
    return eye + right * (float(x) * step) - up * (float(y) * step);
}

long TevkIntersectFaceVisitor::getFaceIndexByImage(const QImage& image, int& x, int& y)
{
    constexpr int c = TevkFaceHitResources::kImageSize / 2;
    long best = -1;
    float bestScore = -std::numeric_limits<float>::infinity();
    for (int a = 0; a <= 4; ++a) {
        for (int k = 0; k <= 4; ++k) {
            const int sx[4] = {a, a, -a, -a};
            const int sy[4] = {k, -k, k, -k};
            for (int i = 0; i < 4; ++i) {
                const quint32 id = TevkFaceHitResources::faceAt(image, c + 7 * sx[i], c + 7 * sy[i]);
                if (id == TevkFaceHitResources::kNoFace || long(id) == best)
                    continue;
                QVector3D p0, p1, p2;
                if (!face3Point(long(id), p0, p1, p2))
                    continue;
                // Nearer to the eye along the ray scores higher; equal scores keep the earlier sample,
                // so a flat face under the eye is met straight below it.
                const float score = -alongRay((p0 + p1 + p2) / 3.0f);
                if (score > bestScore) {
                    bestScore = score;
                    best = long(id);
                    x = sx[i];
                    y = sy[i];
                }
            }
        }
    }
    return best;
}

bool TevkIntersectFaceVisitor::meetFace(long face, const QVector3D& point, const QVector3D& dir, QVector3D& met) const
{
    QVector3D a, b, c;
    if (!face3Point(face, a, b, c))
        return false;
    return TevkGeometryUtils::getPlaneLineIntersection(a, b, c, point, point + (nearPlane + farPlane) * dir, met,
                                                       false);
}

QVector3D TevkIntersectFaceVisitor::faceNormal(long face) const
{
    QVector3D a, b, c;
    if (!face3Point(face, a, b, c))
        return QVector3D();
    const QVector3D n = QVector3D::crossProduct(b - a, c - a).normalized();
    // Mirrored corners are wound the other way, so their cross product points inward.
    return TevkGeometryUtils::isMirroring(modelMatrix) ? -n : n;
}

QVector3D TevkIntersectFaceVisitor::validInternalPoint(long face, const QVector3D& point, const QVector3D& dir)
{
    QVector3D met;
    if (face < 0 || !meetFace(face, point, dir, met)) {
        intersection = false;
        bInvalidPoint = false;
        intersectFaceNormal = QVector3D();
        if (face >= 0)
            faceIndex = face;
        return QVector3D();
    }
    intersection = true;
    faceIndex = face;
    intersectFaceNormal = faceNormal(face);
    return met;
}

bool TevkIntersectFaceVisitor::face3Point(long face, QVector3D& a, QVector3D& b, QVector3D& c) const
{
    if (!faceArray || !halfEdgeArray || !vertexArray || face < 0 || std::size_t(face) >= faceArray->size())
        return false;
    const std::vector<HalfEdge>& halfEdges = *halfEdgeArray;
    const quint32 h0 = (*faceArray)[std::size_t(face)].halfEdge;
    if (h0 >= halfEdges.size())
        return false;
    const quint32 h1 = halfEdges[h0].next;
    if (h1 >= halfEdges.size())
        return false;
    const quint32 h2 = halfEdges[h1].next;
    if (h2 >= halfEdges.size())
        return false;
    const quint32 v[3] = {halfEdges[h0].vertex, halfEdges[h1].vertex, halfEdges[h2].vertex};
    for (quint32 i : v)
        if (int(i) >= vertexArray->size())
            return false;
    a = modelMatrix.map(vertexArray->at(int(v[0])));
    b = modelMatrix.map(vertexArray->at(int(v[1])));
    c = modelMatrix.map(vertexArray->at(int(v[2])));
    return true;
}
