/*
 * Turns characters of a font face into flattened outlines and extrudes them. getFont() has to open
 * a face first; getGlyph3D() then lets FreeType walk the outline through four callbacks, which
 * share one GlyphOutlineState and sample curves into points. The closed contours go into the
 * returned glyph and are also appended to m_contours, which grows from call to call.
 * tessellatePolygon() works on that whole collection: the tessellator's front triangles decide
 * which vertices get a copy at the back, and the index list receives the reversed back cap and the
 * side walls, not the front triangles.
 */
#include "TevkFreeTypeFont.h"

#include "CollectTriangleIndicesFunctor.h"
#include "CollectTriangleIndicesFunctorEdge.h"
#include "TevkGlyph3D.h"
#include "TriangleIndexFunctor.h"

#include <QDebug>
#include <QFile>

#include FT_OUTLINE_H

#include <numeric>
#include <vector>

namespace {

// 26.6 fixed point to glyph units.
constexpr float kUnit = 0.015625f;
constexpr float kBackOffset = 2.0f; // depth of the back cap below the outline

// What FreeType's decomposition callbacks build for one outline.
struct GlyphOutlineState
{
    QSharedPointer<QVector<unsigned int>> openContour; // null while none is open
    QSharedPointer<QVector<QVector3D>> vertices = QSharedPointer<QVector<QVector3D>>::create();
    QVector<QSharedPointer<QVector<unsigned int>>> closedContours;
    float lastX = 0.0f; // 26.6 units, the start of the next curve
    float lastY = 0.0f;
    float lastZ = 0.0f;
    int curveSteps = 10;
};

bool sameVertex(const QVector3D& a, const QVector3D& b)
{
    return a.x() == b.x() && a.y() == b.y() && a.z() == b.z();
}

// Coordinates arrive in 26.6 units and are stored divided by 64, so 96 becomes 1.5. The last
// position is updated even when the point is then dropped, since the next curve starts from it. A
// repeat of the vertex stored last is dropped, which swallows the first sample of a curve, as that
// one lies on the current position.
void addOutlinePoint(GlyphOutlineState& state, float x, float y, float z)
{
    state.lastX = x;
    state.lastY = y;
    state.lastZ = z;
    const QVector3D q(x * kUnit, y * kUnit, z * kUnit);
    QVector<QVector3D>& vertices = *state.vertices;
    if (!vertices.isEmpty() && sameVertex(vertices.last(), q))
        return;
    if (!state.openContour)
        state.openContour = QSharedPointer<QVector<unsigned int>>::create();
    QVector<unsigned int>& contour = *state.openContour;
    // The first index is repeated instead of storing the vertex again: a triangle ends up as 0, 1,
    // 2, 0. tessellatePolygon() counts on this closing entry when it removes the last point.
    if (!contour.isEmpty() && sameVertex(vertices[int(contour.first())], q)) {
        // Back at the start: the contour stays open until the next move or the end.
        contour.append(contour.first());
        return;
    }
    contour.append(unsigned(vertices.size()));
    vertices.append(q);
}

void closeOpenContour(GlyphOutlineState& state)
{
    // A contour of a single index has no edge and is dropped; its vertex stays in the array, so
    // the indices of later contours remain valid.
    if (state.openContour && state.openContour->size() >= 2)
        state.closedContours.append(state.openContour);
    state.openContour.reset();
}

int moveTo(const FT_Vector* to, void* user)
{
    auto& state = *static_cast<GlyphOutlineState*>(user);
    // FreeType does not signal the end of a contour, so the next start closes the previous one;
    // getGlyph3D() closes the last.
    closeOpenContour(state);
    addOutlinePoint(state, float(to->x), float(to->y), 0.0f);
    return 0;
}

int lineTo(const FT_Vector* to, void* user)
{
    addOutlinePoint(*static_cast<GlyphOutlineState*>(user), float(to->x), float(to->y), 0.0f);
    return 0;
}

int conicTo(const FT_Vector* control, const FT_Vector* to, void* user)
{
    auto& state = *static_cast<GlyphOutlineState*>(user);
    const int n = state.curveSteps;
    if (n < 0)
        return 0;
    // Copied before the loop, because addOutlinePoint() overwrites the last position with each
    // sample.
    const double x0 = state.lastX, y0 = state.lastY, z0 = state.lastZ;
    const double x1 = double(control->x), y1 = double(control->y);
    const double x2 = double(to->x), y2 = double(to->y);
    const double dt = n > 0 ? 1.0 / n : 1.0;
    double t = 0.0;
    for (int i = 0; i <= n; ++i, t += dt) {
        // Weights of the quadratic Bézier curve: at t = 0.5 they are 0.25, 0.5 and 0.25, so x
        // values of 0, 64 and 64 give 48.
        const double w0 = (1.0 - t) * (1.0 - t);
        const double w1 = 2.0 * t * (1.0 - t);
        const double w2 = t * t;
        const double sum = w0 + w1 + w2;
        addOutlinePoint(state, float((w0 * x0 + w1 * x1 + w2 * x2) / sum), float((w0 * y0 + w1 * y1 + w2 * y2) / sum),
                        float(w0 * z0 / sum));
    }
    return 0;
}

int cubicTo(const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* user)
{
    auto& state = *static_cast<GlyphOutlineState*>(user);
    const int n = state.curveSteps;
    if (n < 0)
        return 0;
    const double p0[2] = {state.lastX, state.lastY};
    const double p1[2] = {double(control1->x), double(control1->y)};
    const double p2[2] = {double(control2->x), double(control2->y)};
    const double p3[2] = {double(to->x), double(to->y)};
    double a[2], b[2], c[2];
    // Coefficients of a*t^3 + b*t^2 + c*t + p0. The values 0, 0, 64, 64 give c = 0, b = 192 and a
    // = -128, hence 32 at t = 0.5 and 64 at t = 1.
    for (int k = 0; k < 2; ++k) {
        c[k] = 3.0 * (p1[k] - p0[k]);
        b[k] = 3.0 * (p2[k] - p1[k]) - c[k];
        a[k] = p3[k] - p0[k] - c[k] - b[k];
    }
    const double dt = n > 0 ? 1.0 / n : 1.0;
    double t = 0.0;
    for (int i = 0; i <= n; ++i, t += dt) {
        const double x = a[0] * t * t * t + b[0] * t * t + c[0] * t + p0[0];
        const double y = a[1] * t * t * t + b[1] * t * t + c[1] * t + p0[1];
        addOutlinePoint(state, float(x), float(y), 0.0f);
    }
    return 0;
}

} // namespace

TevkFreeTypeFont::TevkFreeTypeFont()
{
    if (FT_Init_FreeType(&m_library) != 0) {
        m_library = nullptr;
        qDebug() << "init library is failed!";
    }
}

TevkFreeTypeFont::~TevkFreeTypeFont()
{
    // This also discards the faces opened from the library, including one that getFace() handed to
    // a caller, so such a handle must not outlive this object.
    if (m_library)
        FT_Done_FreeType(m_library);
}

void TevkFreeTypeFont::getFont(const QString& path, unsigned int faceIndex)
{
    if (!getFace(path, faceIndex, m_face))
        qDebug() << "getFace failed...";
}

bool TevkFreeTypeFont::getFace(const QString& path, unsigned int faceIndex, FT_Face& face)
{
    if (!m_library) {
        qDebug() << "other error...";
        return false;
    }
    // The file system's own bytes for the name, as FreeType opens it with fopen.
    const FT_Error result = FT_New_Face(m_library, QFile::encodeName(path).constData(), FT_Long(faceIndex), &face);
    if (result == 0) {
        // The 16-pixel em fixes the scale of outlines and metrics: one em is 1024 in 26.6 units
        // and 16.0 after kUnit.
        FT_Set_Pixel_Sizes(face, 16, 16);
        return true;
    }
    if (result == FT_Err_Unknown_File_Format)
        qDebug() << "font format is unsupported";
    else
        qDebug() << "other error...";
    return false;
}

TevkGlyph3D TevkFreeTypeFont::getGlyph3D(unsigned int charCode)
{
    if (!m_face) {
        qDebug() << "getGlyph3D: no font face is open";
        return TevkGlyph3D();
    }
    // Without hinting the outline keeps its designed shape instead of being fitted to the coarse
    // 16-pixel grid.
    const FT_Error loaded = FT_Load_Char(m_face, FT_ULong(charCode), FT_LOAD_NO_HINTING);
    if (loaded != 0) {
        qDebug() << "loadchar error: " << loaded;
        return TevkGlyph3D();
    }
    FT_GlyphSlot slot = m_face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) {
        qDebug() << "not a vector font";
        return TevkGlyph3D();
    }

    GlyphOutlineState state;
    FT_Outline_Funcs funcs{};
    funcs.move_to = &moveTo;
    funcs.line_to = &lineTo;
    funcs.conic_to = &conicTo;
    funcs.cubic_to = &cubicTo;
    funcs.shift = 0;
    funcs.delta = 0;
    if (FT_Outline_Decompose(&slot->outline, &funcs, &state) != 0) {
        qDebug() << "get outline failed....";
        return TevkGlyph3D();
    }
    closeOpenContour(state);

    // The glyph gets index lists, while m_contours gets the points themselves: each glyph numbers
    // its vertices from 0, so indices of different glyphs could not be mixed in one collection.
    QVector<QVector<unsigned int>> contours;
    for (const auto& contour : state.closedContours) {
        QVector<QVector3D> points;
        points.reserve(contour->size());
        for (unsigned int index : *contour)
            points.append(state.vertices->at(int(index)));
        m_contours.append(points);
        contours.append(*contour);
    }

    const FT_Glyph_Metrics& m = slot->metrics;
    TevkGlyph3D glyph;
    glyph.setRawVertexArray(*state.vertices);
    glyph.setRawPrimitiveSet(contours);
    glyph.setWidth(float(m.width) * kUnit);
    glyph.setHeight(float(m.height) * kUnit);
    // FreeType gives the top edge of the box, and subtracting the height yields the lower one: 640
    // - 768 = -128, which is -2.0 glyph units, for a glyph reaching below the baseline.
    glyph.setHorizontalBearing(QVector2D(float(m.horiBearingX) * kUnit, float(m.horiBearingY - m.height) * kUnit));
    glyph.setHorizontalAdvance(float(m.horiAdvance) * kUnit);
    glyph.setVerticalBearing(QVector2D(float(m.vertBearingX) * kUnit, float(m.vertBearingY - m.height) * kUnit));
    glyph.setVerticalAdvance(float(m.vertAdvance) * kUnit);
    return glyph;
}

void TevkFreeTypeFont::tessellatePolygon(const QSharedPointer<QVector<QVector3D>>& vertices,
                                         const QSharedPointer<QVector<unsigned int>>& indices)
{
    if (!vertices || !indices)
        return;
    m_tessellator.boundaryOnly = false;

    // Front: the kept contours without their closing point. An emptied contour is skipped.
    QVector<QSharedPointer<QVector<unsigned int>>> fronts;
    QVector<int> sizes; // points per kept contour after the trim, in order
    // New points are numbered after those the array already holds, so the indices also fit an
    // array that is not empty.
    unsigned int running = unsigned(vertices->size());
    for (QVector<QVector3D>& contour : m_contours) {
        if (contour.isEmpty()) {
            sizes.append(0);
            continue;
        }
        contour.removeLast();
        auto list = QSharedPointer<QVector<unsigned int>>::create();
        for (const QVector3D& p : contour) {
            list->append(running++);
            vertices->append(p);
        }
        sizes.append(contour.size());
        if (!list->isEmpty())
            fronts.append(list);
    }
    // Steps back to the first front point: contours of 4 and 3 points added to an empty array
    // leave running at 7, and 7 - 7 = 0.
    const unsigned int firstFront = running - unsigned(std::accumulate(sizes.begin(), sizes.end(), 0));
    m_tessellator.retessellatePolygons(vertices, fronts);

    std::vector<CollectTriangleIndicesFunctor::Triple> front;
    {
        TriangleIndexFunctor<CollectTriangleIndicesFunctor> collect;
        collect.setOutput(&front);
        for (const TessPrimitive& primitive : m_tessellator.primitives)
            if (primitive.indices && !primitive.indices->isEmpty())
                collect.drawElements(primitive.mode, GLsizei(primitive.indices->size()),
                                     primitive.indices->constData());
    }

    // Back cap: one copy per front vertex a triangle uses, 2.0 below it, wound the other way.
    constexpr unsigned int kNoCopy = 0xFFFFFFFFu;
    // Sized after the tessellation, so it covers the array as the tessellator left it. Copies are
    // numbered in the order the triangles first use them, not in contour order, so the walls must
    // look them up here.
    std::vector<unsigned int> back(std::size_t(vertices->size()), kNoCopy);
    const auto backOf = [&](unsigned int v) {
        if (v >= back.size())
            back.resize(v + 1, kNoCopy);
        if (back[v] == kNoCopy) {
            // Taken by value, since the append below may move the array's storage.
            const QVector3D p = vertices->at(int(v));
            back[v] = unsigned(vertices->size());
            vertices->append(QVector3D(p.x(), p.y(), p.z() - kBackOffset));
        }
        return back[v];
    };
    QVector<unsigned int> backCap;
    // Exchanging the last two corners reverses the winding, so the cap faces away from the front:
    // triangle 0, 1, 2 with copies 7, 8, 9 becomes 7, 9, 8.
    for (const auto& t : front) {
        const unsigned int a = backOf(t[0]);
        const unsigned int b = backOf(t[1]);
        const unsigned int c = backOf(t[2]);
        backCap << a << c << b;
    }
    *indices += backCap;

    // Side walls: a quad strip between each contour and its back copy. A point the front cap
    // did not use has no back copy and is left out of the strip.
    unsigned int base = firstFront;
    // base advances by the full point count, including points left out of a strip, so it lands on
    // the next contour: 0, then 4, for contours of 4 and 3 points.
    for (int m : sizes) {
        QVector<GLuint> strip;
        for (int i = 0; i < m; ++i) {
            const unsigned int f = base + unsigned(i);
            if (f < back.size() && back[f] != kNoCopy)
                strip << back[f] << f;
        }
        // A wall needs at least two points, that is four indices. Repeating the first pair closes
        // the ring: a square has 8 indices plus 2, which makes 4 quads.
        if (strip.size() >= 4) {
            strip << strip[0] << strip[1];
            std::vector<CollectTriangleIndicesFunctorEdge::Triple> walls;
            TriangleIndexFunctor<CollectTriangleIndicesFunctorEdge> collect;
            collect.setOutput(&walls);
            collect.drawElements(TevkPrimitiveWalk::QuadStrip, GLsizei(strip.size()), strip.constData());
            for (const auto& t : walls)
                *indices << t[0] << t[1] << t[2];
        }
        base += unsigned(m);
    }
}
