/*
 * Finds support points by drawing a mesh's downward triangles from below and reading the picture
 * back. Visiting an instance first traverses it to pick up the mesh arrays, then lists the
 * downward triangles in world space, draws them and samples the picture. A triangle's number ties
 * the steps together: it is the colour in the picture and the index into faceSlot, which leads to
 * the corners and normal in downFaces. The view and projection matrices set for drawing are
 * inverted for sampling, so both steps must use the same ones. Setting a slot to -1 removes a
 * triangle from the next drawing and from sampling alike.
 */
#include "TevkCollectFacePoint.h"

#include "FacetTri.h"
#include "Grids.h"
#include "HalfEdge.h"
#include "TevkCreateSupportStrategy.h"
#include "TevkFaceHitResources.h"
#include "TevkGeometryUtils.h"
#include "TevkModelData.h"
#include "TevkModelInstance.h"
#include "TevkPrinterPropertyManager.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkRendSupportFilterFaceVisitor.h"
#include "TevkSupportParam.h"
#include "TevkUtils.h"

#include <QImage>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QVector4D>

#include <algorithm>
#include <cmath>
#include <limits>

TevkCollectFacePoint::TevkCollectFacePoint() : TevkNodeVistor(TRAVERSE_ALL_CHILDREN) {}

TevkCollectFacePoint::~TevkCollectFacePoint() = default;

// Only borrows the node's arrays. With several data nodes under one instance, the last one visited
// is the one that gets sampled.
void TevkCollectFacePoint::apply(TevkModelData& node)
{
    faceArray = node.getFaceArray();
    halfEdgeArray = node.getHalfEdgeArray();
    normalArray = node.getNormalArray();
    vertexArray = node.getVertexArray();
    indexArray = node.getIndexArray();
    colorArray = node.getColorArray();
}

// Between the two width limits the spacing decides: a width of 200 with spacing 4 gives 2 pixels
// per millimetre, with spacing 3 it gives 5.
int TevkCollectFacePoint::pixelScale(float buildWidth, float spacing)
{
    if (buildWidth > 250.0f)
        return 3;
    if (buildWidth <= 190.0f)
        return 7;
    if (spacing > 5.0f)
        return 1;
    if (spacing > 3.0f)
        return 2;
    return 5;
}

// Since s is pixels per millimetre, the step is 0.2, 0.5, 0.8 or 1 mm whatever the scale: s = 7
// and spacing 2 give 3.5 pixels. The comparisons are made in double, so a float 1.1, slightly
// above the decimal, falls in the 0.5 band, while 2.1 and 3.1, slightly below, stay in the lower
// band.
float TevkCollectFacePoint::pixelStep(int s, float spacing)
{
    if (double(spacing) < 1.1)
        return float(s * 0.2);
    if (double(spacing) < 2.1)
        return float(s * 0.5);
    if (double(spacing) < 3.1)
        return float(s * 0.8);
    return float(s);
}

void TevkCollectFacePoint::rebuildFaceModel(TevkModelData& model) const
{
    // World positions under an untransformed instance: the picture is the same as drawing the
    // model's corners under its transform, and a mirrored instance's reversed winding stays.
    auto vertices = QSharedPointer<QVector<QVector3D>>::create();
    auto indices = QSharedPointer<QVector<unsigned int>>::create();
    auto colors = QSharedPointer<QVector<QVector4D>>::create();
    for (size_t f = 0; f < faceSlot.size(); ++f) {
        const int slot = faceSlot[f];
        if (slot < 0)
            continue;
        const DownFaceInfo& info = downFaces[size_t(slot)];
        // Corners are not shared between triangles, because each triangle needs one colour of its
        // own at all three; a blended colour would read back as another triangle's number.
        const unsigned int base = unsigned(vertices->size());
        *vertices << info.corner0 << info.corner1 << info.corner2;
        *indices << base << base + 1 << base + 2;
        const QVector4D color = colorArray && int(info.firstHalfEdge) < colorArray->size()
                                    ? colorArray->at(int(info.firstHalfEdge))
                                    : QVector4D();
        *colors << color << color << color;
    }
    model.setVertexArray(vertices);
    model.setIndiceArray(indices);
    model.setColorArray(colors);
    model.markGeometryChanged();
}

QImage TevkCollectFacePoint::renderFaces(TevkModelInstance& faces, int width, int height, float dx, float dy,
                                         bool cullFront)
{
    QOpenGLFunctions* f = QOpenGLContext::currentContext()->functions();
    GLint maxRenderbuffer = 0;
    GLint maxViewport[2] = {0, 0};
    f->glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxRenderbuffer);
    f->glGetIntegerv(GL_MAX_VIEWPORT_DIMS, maxViewport);
    // Larger pictures are drawn in tiles that the driver can hold; 4096 also bounds one tile's memory.
    const int tile = std::max(1, std::min({4096, int(maxRenderbuffer), int(maxViewport[0]), int(maxViewport[1])}));

    QImage picture(width, height, QImage::Format_ARGB32);
    // White means that no face was drawn there; the sampling skips it.
    picture.fill(Qt::white);
    const QSharedPointer<QOpenGLShaderProgram> program = TevkFaceHitResources::forCurrentContext()
                                                             ? TevkFaceHitResources::forCurrentContext()->program()
                                                             : QSharedPointer<QOpenGLShaderProgram>();
    f->glEnable(GL_DEPTH_TEST);
    f->glDepthMask(GL_TRUE);
    // Blending or dithering would change the colours, and with them the triangle numbers they
    // carry.
    f->glDisable(GL_BLEND);
    f->glDisable(GL_DITHER);
    f->glEnable(GL_CULL_FACE);
    f->glCullFace(cullFront ? GL_FRONT : GL_BACK);
    for (int ty = 0; ty < height; ty += tile) {
        for (int tx = 0; tx < width; tx += tile) {
            const int tw = std::min(tile, width - tx);
            const int th = std::min(tile, height - ty);
            QOpenGLFramebufferObject fbo(tw, th, QOpenGLFramebufferObject::Depth);
            // A tile without a usable framebuffer stays white and so yields no samples.
            if (!fbo.isValid())
                continue;
            fbo.bind();
            f->glViewport(0, 0, tw, th);
            f->glClearColor(1, 1, 1, 1);
            f->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            // The tile's part of the whole picture's view volume; rows count from the top.
            QMatrix4x4 projection;
            // With width 5000 and tiles of 4096, the second tile spans columns 4096 to 4999, from
            // -dx/2 + 0.8192 dx to dx/2. Neighbouring tiles share their boundary exactly, so the
            // assembled picture matches one drawn whole.
            projection.ortho(-dx / 2 + dx * float(tx) / float(width), -dx / 2 + dx * float(tx + tw) / float(width),
                             -dy / 2 + dy * float(height - ty - th) / float(height),
                             -dy / 2 + dy * float(height - ty) / float(height), 14.0f, 500.0f);
            {
                TevkRendSupportFilterFaceVisitor draw(program);
                draw.setViewMatrix(viewMatrix);
                draw.setProjectionMatrix(projection);
                faces.accept(draw);
            }
            ++renders;
            const QImage part = fbo.toImage().convertToFormat(QImage::Format_ARGB32);
            for (int row = 0; row < th; ++row)
                std::copy_n(reinterpret_cast<const QRgb*>(part.constScanLine(row)), tw,
                            reinterpret_cast<QRgb*>(picture.scanLine(ty + row)) + tx);
            fbo.release();
        }
    }
    f->glDisable(GL_DEPTH_TEST);
    f->glDisable(GL_CULL_FACE);
    QOpenGLFramebufferObject::bindDefault();
    f->glClearColor(0.917f, 0.917f, 0.917f, 1.0f);
    return picture;
}

void TevkCollectFacePoint::apply(TevkModelInstance& node)
{
    instance = &node;
    const float spacing = TevkCreateSupportStrategy::supportSpacing();
    // The traversal has to come first: it reaches the model data, whose overload fills the array
    // pointers tested below.
    traverse(node);
    worldMatrix.setToIdentity();
    node.computeLocalToWorldMatrix(worldMatrix);
    QMatrix4x4 normalMatrix = worldMatrix;
    // Clearing the translation keeps the instance's position out of the mapped normals.
    normalMatrix.setColumn(3, QVector4D(0, 0, 0, 1));

    if (!faceArray || !halfEdgeArray || !vertexArray || !QOpenGLContext::currentContext())
        return;
    // At the limit the highest triangle number is 16777213, which stays below 16777215, the number
    // that the white background would decode to.
    if (qint64(faceArray->size()) > 16777214) {
        // The colours that name the triangles run out: two would share one and a sample could land
        // on the wrong face. The drawing refuses such a mesh with a message.
        return;
    }

    // The downward triangles.
    const std::vector<HalfEdge>& he = *halfEdgeArray;
    const int vertexCount = vertexArray->size();
    downFaces.clear();
    // Sized by all triangles, so that a number read from a pixel can index it directly; skipped
    // triangles keep -1.
    faceSlot.assign(faceArray->size(), -1);
    for (size_t t = 0; t < faceArray->size(); ++t) {
        const unsigned int e0 = (*faceArray)[t].halfEdge;
        if (e0 >= he.size())
            continue;
        const unsigned int e1 = he[e0].next;
        if (e1 >= he.size())
            continue;
        const unsigned int e2 = he[e1].next;
        if (e2 >= he.size())
            continue;
        const int v0 = int(he[e0].vertex), v1 = int(he[e1].vertex), v2 = int(he[e2].vertex);
        if (v0 >= vertexCount || v1 >= vertexCount || v2 >= vertexCount)
            continue;
        const QVector3D a = vertexArray->at(v0), b = vertexArray->at(v1), c = vertexArray->at(v2);
        // The stored normal where the mesh has one; else the triangle's own, from its winding.
        const QVector3D local = normalArray && int(e0) < normalArray->size() ? normalArray->at(int(e0))
                                                                             : QVector3D::crossProduct(b - a, c - a);
        const QVector3D n = normalMatrix.map(local);
        const float length = n.length();
        // Written as negated comparisons so that NaN is rejected along with zero-length normals.
        // Vertical and upward faces drop out here; the stricter angle test comes only at sampling.
        if (!(length > 0.0f) || !(-n.z() / length > 0.0f))
            continue;
        DownFaceInfo info;
        info.firstHalfEdge = e0;
        info.corner0 = worldMatrix.map(a);
        info.corner1 = worldMatrix.map(b);
        info.corner2 = worldMatrix.map(c);
        info.vertex0 = v0;
        info.vertex1 = v1;
        info.vertex2 = v2;
        info.normal = n;
        faceSlot[t] = int(downFaces.size());
        downFaces.push_back(info);
    }
    if (downFaces.empty())
        return;

    float buildWidth = 0.0f;
    if (!scaleOverride) {
        const QString type = TevkPrinterTypeMgr::getInstance()->getPrinterType();
        buildWidth = TevkPrinterPropertyManager::getInstance()->getPrinterProperty(type).computeBuildArea().x();
    }
    const int s = scaleOverride ? scaleOverride : pixelScale(buildWidth, spacing);

    auto model = QSharedPointer<TevkModelData>::create();
    rebuildFaceModel(*model);
    auto faces = QSharedPointer<TevkModelInstance>::create();
    faces->addChild(model);

    const TevkBoundingBoxf box = node.computeBoundingBox(QMatrix4x4());
    if (!box.valid())
        return;
    boxMin = box.minimum();
    boxMax = box.maximum();
    const float dx = boxMax.x() - boxMin.x();
    const float dy = boxMax.y() - boxMin.y();
    const float dz = boxMax.z() - boxMin.z();
    const QVector3D centre = box.center();
    // Rounds to the nearest pixel: 20.3 mm at 7 pixels per millimetre gives 142. An extent under
    // half a pixel gives 0 and ends the search.
    const int width = int(dx * float(s) + 0.5f);
    const int height = int(dy * float(s) + 0.5f);
    if (width <= 0 || height <= 0)
        return;
    const QRect rect(0, 0, width, height);
    viewMatrix.setToIdentity();
    // The eye sits 15 mm under the bottom of the box, just beyond the near plane at 14, and the
    // far plane at 500 reaches 485 mm above the bottom. Looking up with +Y as the up direction
    // runs picture columns against world x; the inverse matrix in calcImagePoint turns that back.
    viewMatrix.lookAt(QVector3D(centre.x(), centre.y(), centre.z() - (dz * 0.5f + 15.0f)), centre, QVector3D(0, 1, 0));
    projectionMatrix.setToIdentity();
    projectionMatrix.ortho(-dx / 2, dx / 2, -dy / 2, dy / 2, 14.0f, 500.0f);
    const int mirror = node.getMirrorFlag();
    // These flags go with a reversed winding, so the front faces are culled to keep the same
    // downward side visible.
    const bool cullFront = mirror == 1 || mirror == 2 || mirror == 4 || mirror == 7;
    const bool internal = TevkSupportParam::Instance()->internalSupport();

    size_t remaining = downFaces.size();
    // Each further round removes at least one triangle, so the loop ends. It also stops when no
    // remaining triangle is met by a sample, for instance because they are all smaller than the
    // sampling step.
    while (remaining > 0) {
        const QImage image = renderFaces(*faces, width, height, dx, dy, cullFront);
        QVector<unsigned int> hits;
        calcImagePoint(image, s, spacing, rect, hits);
        if (!internal || hits.isEmpty())
            break;
        size_t removed = 0;
        for (unsigned int f : qAsConst(hits)) {
            if (f < faceSlot.size() && faceSlot[f] >= 0) {
                faceSlot[f] = -1;
                ++removed;
            }
        }
        if (removed == 0)
            break;
        remaining -= removed;
        if (remaining > 0)
            rebuildFaceModel(*model);
    }
}

// Relies on the matrices, box, downFaces and faceSlot that the instance visit has set up. It
// appends to touchPointVec, so points from earlier rounds or from setTouchPointVec are kept.
void TevkCollectFacePoint::calcImagePoint(const QImage& image, int s, float spacing, const QRect& rect,
                                          QVector<unsigned int>& hits)
{
    const float p = pixelStep(s, spacing);
    if (!(p > 0.0f))
        return;
    const int w = rect.right() - rect.left() + 1;
    const int h = rect.bottom() - rect.top() + 1;
    // Splits the remainder between both margins: an extent of 104 with step 7 leaves 6, so
    // sampling starts at 3 and ends at 101. A start of 0 moves to 1, off the outermost pixel.
    auto start = [p](int extent) {
        int first = int((float(extent) - std::floor(float(extent) / p) * p) * 0.5f);
        return first == 0 ? 1 : first;
    };
    const int x0 = start(w);
    const int y0 = start(h);

    // The window-to-world map of QVector3D::unproject, inverted once for the whole picture.
    const QMatrix4x4 inverse = (projectionMatrix * viewMatrix).inverted();
    std::vector<QSharedPointer<TouchPoint>> made;
    std::vector<QVector3D> samples;
    std::vector<char> seen(faceSlot.size(), 0);
    float minX = std::numeric_limits<float>::max(), minY = minX;
    float maxX = -std::numeric_limits<float>::max(), maxY = maxX;

    float ax = float(x0);
    // The exact position is summed in ax and only the pixel is rounded, so rounding errors do not
    // build up: step 1.4 from 1 visits 1, 2, 4, 5.
    for (int x = x0; x < w; ax += p, x = int(std::floor(ax + 0.5f))) {
        if (x >= image.width())
            break;
        float ay = float(y0);
        for (int y = y0; y < h; ay += p, y = int(std::floor(ay + 0.5f))) {
            if (y >= image.height())
                break;
            const QRgb pixel = image.pixel(x, y);
            if (TevkUtils::IsWhite(pixel))
                continue;
            // Red is the lowest byte: red 112, green 17 and blue 1 give 112 + 4352 + 65536 =
            // 70000.
            const unsigned int f =
                unsigned(qRed(pixel)) + 256u * unsigned(qGreen(pixel)) + 65536u * unsigned(qBlue(pixel));
            if (f >= faceSlot.size() || faceSlot[f] < 0)
                continue;
            const DownFaceInfo& info = downFaces[size_t(faceSlot[f])];
            // Maps the pixel to the -1 to 1 range on the near plane. Rows count from the top while
            // the projection's y points up, hence h - y.
            const QVector4D window((float(x) - rect.x()) / float(rect.width()) * 2.0f - 1.0f,
                                   (float(h - y) - rect.y()) / float(rect.height()) * 2.0f - 1.0f, -1.0f, 1.0f);
            QVector4D world = inverse * window;
            if (world.w() == 0.0f)
                continue;
            world /= world.w();
            QVector3D met;
            // The view is straight up, so only x and y of the unprojected point matter, and a
            // vertical line there is cut with the triangle's plane. On steep planes the cut can
            // land far off, so one above the box is dropped.
            if (!TevkGeometryUtils::getPlaneLineIntersection(info.corner0, info.corner1, info.corner2,
                                                             QVector3D(world.x(), world.y(), 0),
                                                             QVector3D(world.x(), world.y(), 500), met, false) ||
                met.z() > boxMax.z())
                continue;
            const float length = info.normal.length();
            // A cosine above 0.708 admits faces up to about 44.9 degrees from straight down.
            if (length > 0.0f && -double(info.normal.z()) / double(length) > 0.708) {
                auto point = QSharedPointer<TouchPoint>::create();
                point->touchPoint = met;
                point->normal = info.normal;
                made.push_back(point);
                samples.push_back(met);
                minX = std::min(minX, met.x());
                minY = std::min(minY, met.y());
                maxX = std::max(maxX, met.x());
                maxY = std::max(maxY, met.y());
            }
            // Steeper faces are reported too, though they give no point; otherwise they would stay
            // in the drawing and go on hiding what lies above them.
            if (!seen[f]) {
                seen[f] = 1;
                hits.append(f);
            }
        }
    }
    // The hits are already filled in at this point, so a picture showing only steep faces still
    // lets the caller remove them and go on.
    if (samples.empty())
        return;

    Grids grid(spacing, QVector3D(maxX, maxY, -std::numeric_limits<float>::max()),
               QVector3D(minX, minY, std::numeric_limits<float>::max()), samples);
    const std::vector<std::vector<size_t>> cells = grid.getClusterPoints();
    for (size_t c = 0; c < cells.size(); ++c) {
        if (cells[c].empty())
            continue;
        const QVector3D centre = grid.centers()[c];
        float best = std::numeric_limits<float>::max();
        // Indices in a cell count for samples and made alike, as both are filled together. The
        // strict comparison below keeps the earliest of equally near samples.
        size_t chosen = cells[c].front();
        for (size_t i : cells[c]) {
            const float distance = samples[i].distanceToPoint(centre);
            if (distance < best) {
                best = distance;
                chosen = i;
            }
        }
        touchPointVec.append(made[chosen]);
    }
}
