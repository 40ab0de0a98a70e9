/*
 * Builds a sphere, three rings and three axis lines as one vertex array and draws slices of it
 * under different state sets. build() fills the array and the range ends without touching OpenGL;
 * bindVertices() uploads them at the next draw. drawSteps() decides which slice is drawn with
 * which look, and draw() runs through these steps in order, which matters because the stencil
 * values written by the sphere and the rings shape the outlines drawn after them. drawForPicked()
 * draws from the same buffer in flat colours, past the state sets. A new radius shows only after
 * another build().
 */
#include "TevkTrackBall.h"

#include "BlendFunc.h"
#include "CullFace.h"
#include "LineStipple.h"
#include "LineWidth.h"
#include "PolygonMode.h"
#include "TevkRenderInfo.h"
#include "TevkRenderSceneVistor.h"
#include "TevkStateSet.h"
#include "TevkStencil.h"
#include "Uniform.h"

#include <QMatrix4x4>
#include <QOpenGLShaderProgram>
#include <QtMath>

namespace {
constexpr int kSegments = 100;
const QVector4D kWhite(1.0f, 1.0f, 1.0f, 1.0f);
const QVector4D kHoveredGrey(0.8f, 0.8f, 0.8f, 1.0f);

// Fragments that pass both the stencil and the depth test write the reference value; the others
// leave the buffer as it is. The sphere's looks use 1 and the rings' looks use 2, which keeps
// their silhouettes apart.
QSharedPointer<TevkStencil> stencil(GLenum function, int reference)
{
    auto s = QSharedPointer<TevkStencil>::create();
    s->setFunction(function, reference, 0xFFFFFFFFu);
    s->setOperation(GL_KEEP, GL_KEEP, GL_REPLACE);
    s->setWriteMask(0xFFFFFFFFu);
    return s;
}

void setColor(TevkStateSet& set, const QVector4D& color)
{
    set.addUniform(QSharedPointer<Uniform>::create(QStringLiteral("color"), color), TevkStateSet::ON);
}
} // namespace

TevkTrackBall::TevkTrackBall()
    : m_vertexBuffer(QOpenGLBuffer::VertexBuffer), m_xAxisStateSet(QSharedPointer<TevkStateSet>::create()),
      m_yAxisStateSet(QSharedPointer<TevkStateSet>::create()), m_zAxisStateSet(QSharedPointer<TevkStateSet>::create()),
      m_dotLineStateSet(QSharedPointer<TevkStateSet>::create()),
      m_sphereStateSet(QSharedPointer<TevkStateSet>::create()),
      m_sphereOutlineStateSet(QSharedPointer<TevkStateSet>::create()),
      m_torusOutlineStateSet(QSharedPointer<TevkStateSet>::create())
{
    initXAxisStateSet();
    initYAxisStateSet();
    initZAxisStateSet();
    initDotLineStateSet();
    initSphereStateSet();
    initSphereOutlineStateSet();
    initTorusOutlineStateSet();
}

TevkTrackBall::~TevkTrackBall() = default;

void TevkTrackBall::accept(TevkNodeVistor& visitor)
{
    acceptAs(visitor, *this);
}

TevkTrackBall* TevkTrackBall::setNumSegments(unsigned int segments)
{
    m_numSegments = segments;
    return this;
}

TevkTrackBall* TevkTrackBall::setRadius(float radius)
{
    m_radius = radius;
    return this;
}

// The three ring looks start alike but live in separate state sets, so that hovering can recolour
// one ring without the others.
void TevkTrackBall::initAxisStateSet(TevkStateSet& set)
{
    set.setAttribute(QSharedPointer<CullFace>::create(GL_BACK));
    set.setMode(GL_CULL_FACE, TevkStateSet::ON);
    set.setAttribute(stencil(GL_ALWAYS, 2));
    set.setMode(GL_STENCIL_TEST, TevkStateSet::ON);
    set.setMode(GL_DEPTH_TEST, TevkStateSet::ON);
    setColor(set, kWhite);
}

void TevkTrackBall::initXAxisStateSet()
{
    initAxisStateSet(*m_xAxisStateSet);
}

void TevkTrackBall::initYAxisStateSet()
{
    initAxisStateSet(*m_yAxisStateSet);
}

void TevkTrackBall::initZAxisStateSet()
{
    initAxisStateSet(*m_zAxisStateSet);
}

void TevkTrackBall::initDotLineStateSet()
{
    TevkStateSet& set = *m_dotLineStateSet;
    set.setAttribute(QSharedPointer<LineWidth>::create(1.0f));
    // At factor 1 each pattern bit stands for one pixel, so 0x0F0F gives four pixels on and four
    // off, repeated.
    set.setAttribute(QSharedPointer<LineStipple>::create(1, 0x0F0F));
    set.setMode(GL_LINE_STIPPLE, TevkStateSet::ON);
    set.setMode(GL_DEPTH_TEST, TevkStateSet::OFF);
    setColor(set, kWhite);
}

void TevkTrackBall::initSphereStateSet()
{
    TevkStateSet& set = *m_sphereStateSet;
    set.setAttribute(QSharedPointer<CullFace>::create(GL_BACK));
    set.setMode(GL_CULL_FACE, TevkStateSet::ON);
    auto blend = QSharedPointer<BlendFunc>::create();
    blend->setFunction(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    set.setAttribute(blend);
    set.setMode(GL_BLEND, TevkStateSet::ON);
    set.setAttribute(stencil(GL_ALWAYS, 1));
    set.setMode(GL_STENCIL_TEST, TevkStateSet::ON);
    set.setMode(GL_DEPTH_TEST, TevkStateSet::ON);
    setColor(set, QVector4D(0.9f, 0.9f, 0.9f, 0.4f));
}

void TevkTrackBall::initSphereOutlineStateSet()
{
    // Back faces as wide lines where the sphere wrote no stencil: only its rim shows.
    TevkStateSet& set = *m_sphereOutlineStateSet;
    set.setAttribute(QSharedPointer<CullFace>::create(GL_FRONT));
    set.setMode(GL_CULL_FACE, TevkStateSet::ON);
    set.setAttribute(stencil(GL_NOTEQUAL, 1));
    set.setMode(GL_STENCIL_TEST, TevkStateSet::ON);
    set.setAttribute(QSharedPointer<PolygonMode>::create(PolygonMode::BACK, PolygonMode::LINE));
    set.setAttribute(QSharedPointer<LineWidth>::create(5.0f));
    // With the depth test off OpenGL writes no depth either, so the wide outline cannot block the
    // rings that are drawn after it.
    set.setMode(GL_DEPTH_TEST, TevkStateSet::OFF);
    setColor(set, QVector4D(0.4f, 0.4f, 0.4f, 1.0f));
}

void TevkTrackBall::initTorusOutlineStateSet()
{
    TevkStateSet& set = *m_torusOutlineStateSet;
    set.setAttribute(QSharedPointer<CullFace>::create(GL_FRONT));
    // The ring faces have left 2 in the stencil, so the rim lines survive only beside them. The
    // sphere's 1 also differs from 2, which lets a rim cross the sphere's area.
    set.setAttribute(stencil(GL_NOTEQUAL, 2));
    set.setMode(GL_STENCIL_TEST, TevkStateSet::ON);
    set.setAttribute(QSharedPointer<PolygonMode>::create(PolygonMode::BACK, PolygonMode::LINE));
    set.setAttribute(QSharedPointer<LineWidth>::create(3.0f));
    set.setMode(GL_DEPTH_TEST, TevkStateSet::ON);
    setColor(set, QVector4D(0.5f, 0.5f, 0.5f, 1.0f));
}

QSharedPointer<TevkStateSet> TevkTrackBall::getStateSet(Look look) const
{
    switch (look) {
    case SphereLook:
        return m_sphereStateSet;
    case SphereOutlineLook:
        return m_sphereOutlineStateSet;
    case XAxisLook:
        return m_xAxisStateSet;
    case YAxisLook:
        return m_yAxisStateSet;
    case ZAxisLook:
        return m_zAxisStateSet;
    case TorusOutlineLook:
        return m_torusOutlineStateSet;
    case DotLineLook:
        return m_dotLineStateSet;
    }
    return {};
}

QVector4D TevkTrackBall::getLookColor(Look look) const
{
    const QSharedPointer<TevkStateSet> set = getStateSet(look);
    const QSharedPointer<Uniform> color = set ? set->getUniform(QStringLiteral("color")) : QSharedPointer<Uniform>();
    return color ? color->getValue().value<QVector4D>() : QVector4D();
}

void TevkTrackBall::setLookColor(Look look, const QVector4D& color)
{
    const QSharedPointer<TevkStateSet> set = getStateSet(look);
    if (const QSharedPointer<Uniform> uniform = set->getUniform(QStringLiteral("color")))
        uniform->set(color);
    else
        setColor(*set, color);
}

void TevkTrackBall::setAxisHovered(CylinderAxis axis)
{
    setLookColor(XAxisLook, axis == TevkCylinderAxis::AxisX ? kHoveredGrey : kWhite);
    setLookColor(YAxisLook, axis == TevkCylinderAxis::AxisY ? kHoveredGrey : kWhite);
    setLookColor(ZAxisLook, axis == TevkCylinderAxis::AxisZ ? kHoveredGrey : kWhite);
}

// Ends are exclusive. After build() they are 20200 for the sphere, 40400, 60600 and 80800 for the
// Z, Y and X rings, then 80802 and 80804 for the Z and Y lines; the X line ends at the array size,
// 80806.
int TevkTrackBall::rangeEnd(Range range) const
{
    switch (range) {
    case SphereRange:
        return m_sphereEnd;
    case ZRingRange:
        return m_zRingEnd;
    case YRingRange:
        return m_yRingEnd;
    case XRingRange:
        return m_xRingEnd;
    case ZAxisLineRange:
        return m_zAxisEnd;
    case YAxisLineRange:
        return m_yAxisEnd;
    case XAxisLineRange:
        return m_vertices.size();
    }
    return 0;
}

// Ranges lie back to back, so one starts where its predecessor in the enum ends: YRingRange starts
// at 40400, the end of ZRingRange. The order of the enum and the order in which build() appends
// must therefore stay the same.
int TevkTrackBall::rangeFirst(Range range) const
{
    return range == SphereRange ? 0 : rangeEnd(Range(range - 1));
}

int TevkTrackBall::rangeCount(Range range) const
{
    return rangeEnd(range) - rangeFirst(range);
}

void TevkTrackBall::build()
{
    const float r = m_radius;
    const float pi = float(M_PI);
    m_vertices.clear();

    // Sphere: one quad strip of latitude bands from the south pole up. The angles accumulate in
    // float steps, as the ring picture was tuned with them.
    const float latitudeStep = 0.03141593f;
    // Both steps are tied to kSegments: 100 latitude steps make pi and 100 longitude steps make 2
    // * pi. Changing the constant alone would leave the sphere open or overlapping.
    const float longitudeStep = 0.06283186f;
    QVector<QVector3D> previous(kSegments, QVector3D(0.0f, 0.0f, -r));
    float phi = -pi / 2.0f;
    for (int k = 1; k <= kSegments; ++k) {
        phi += latitudeStep;
        const float ringRadius = r * std::cos(phi);
        const float z = r * std::sin(phi);
        QVector<QVector3D> current(kSegments);
        float theta = 0.0f;
        for (int j = 0; j < kSegments; ++j) {
            current[j] = QVector3D(ringRadius * std::cos(theta), ringRadius * std::sin(theta), z);
            m_vertices.append(current[j]);
            m_vertices.append(previous[j]);
            theta += longitudeStep;
        }
        // Closes the band at the exact starting angle instead of the accumulated theta, so no gap
        // opens at the seam. With this pair a band has 202 vertices, and 100 bands give 20200. The
        // quad that joins one band to the next has two coinciding corners and no area, which is
        // why a single strip can hold them all.
        m_vertices.append(QVector3D(ringRadius, 0.0f, z));
        m_vertices.append(previous[0]);
        previous = current;
    }
    m_sphereEnd = m_vertices.size();

    // Z ring: a tube of radius 1 around a circle of radius R + 1.5, clear of the sphere by 0.5.
    const float delta = 2.0f * pi / kSegments;
    auto torusPoint = [r](float u, float w) {
        // For the default radius 30 the tube reaches from 30.5 to 32.5. The minus sign before
        // sin(w) fits the vertex order below: together they make the outer side counter-clockwise,
        // and culling GL_BACK would otherwise remove the side that should be seen.
        const float reach = r + 1.5f + std::cos(w);
        return QVector3D(reach * std::cos(u), reach * std::sin(u), -std::sin(w));
    };
    QVector<QVector3D> ring;
    ring.reserve(kSegments * (kSegments + 1) * 2);
    for (int i = 0; i < kSegments; ++i) {
        const float u = i * delta;
        // Running j up to and including kSegments repeats the first point of the tube's circle and
        // so closes it.
        for (int j = 0; j <= kSegments; ++j) {
            const float w = j * delta;
            ring.append(torusPoint(u + delta, w));
            ring.append(torusPoint(u, w));
        }
    }
    m_vertices += ring;
    m_zRingEnd = m_vertices.size();

    // The quarter turn about X carries the Z axis onto -Y, and the one about Y carries it onto +X.
    // Rotations keep the winding, so culling works for the copies too.
    QMatrix4x4 aboutX;
    aboutX.rotate(90.0f, 1.0f, 0.0f, 0.0f);
    for (const QVector3D& v : qAsConst(ring))
        m_vertices.append(aboutX.map(v));
    m_yRingEnd = m_vertices.size();
    QMatrix4x4 aboutY;
    aboutY.rotate(90.0f, 0.0f, 1.0f, 0.0f);
    for (const QVector3D& v : qAsConst(ring))
        m_vertices.append(aboutY.map(v));
    m_xRingEnd = m_vertices.size();

    m_vertices << QVector3D(0, 0, -r) << QVector3D(0, 0, r);
    m_zAxisEnd = m_vertices.size();
    m_vertices << QVector3D(0, -r, 0) << QVector3D(0, r, 0);
    m_yAxisEnd = m_vertices.size();
    m_vertices << QVector3D(-r, 0, 0) << QVector3D(r, 0, 0);
    m_uploadNeeded = true;
}

QVector<TevkTrackBall::DrawStep> TevkTrackBall::drawSteps() const
{
    const CylinderAxis pushed = m_pushedAxis;
    // Any value other than the three axes counts as nothing pushed and gives 8 steps: sphere,
    // sphere outline, three rings, three rims. With AxisY pushed there are 3: the Y ring, its rim
    // and the dotted Y line.
    const bool none =
        pushed != TevkCylinderAxis::AxisX && pushed != TevkCylinderAxis::AxisY && pushed != TevkCylinderAxis::AxisZ;
    QVector<DrawStep> steps;
    if (none)
        steps << DrawStep{SphereRange, SphereLook} << DrawStep{SphereRange, SphereOutlineLook};
    const struct
    {
        CylinderAxis axis;
        Range ring;
        Look look;
        Range line;
    } rings[] = {{TevkCylinderAxis::AxisZ, ZRingRange, ZAxisLook, ZAxisLineRange},
                 {TevkCylinderAxis::AxisY, YRingRange, YAxisLook, YAxisLineRange},
                 {TevkCylinderAxis::AxisX, XRingRange, XAxisLook, XAxisLineRange}};
    for (const auto& ring : rings)
        if (none || pushed == ring.axis)
            steps << DrawStep{ring.ring, ring.look};
    // The rims come in a loop of their own so that all drawn rings have written their stencil
    // value first; otherwise a rim could land on pixels that a later ring has yet to mark.
    for (const auto& ring : rings)
        if (none || pushed == ring.axis)
            steps << DrawStep{ring.ring, TorusOutlineLook};
    for (const auto& ring : rings)
        if (pushed == ring.axis)
            steps << DrawStep{ring.line, DotLineLook};
    return steps;
}

bool TevkTrackBall::bindVertices()
{
    if (m_vertices.isEmpty())
        return false;
    // The GL functions are resolved once, at the first call with vertices, so a context must be
    // current here and no gl call of this class may come earlier.
    if (!m_glInitialized) {
        initializeOpenGLFunctions();
        m_glInitialized = true;
    }
    if (m_uploadNeeded) {
        if (m_vertexBuffer.isCreated())
            m_vertexBuffer.destroy();
        m_vertexBuffer.create();
        m_vertexBuffer.bind();
        m_vertexBuffer.allocate(m_vertices.constData(), int(m_vertices.size() * sizeof(QVector3D)));
        m_uploadNeeded = false;
    } else {
        m_vertexBuffer.bind();
    }
    return true;
}

void TevkTrackBall::draw(TevkRenderInfo& renderInfo)
{
    QOpenGLShaderProgram* program = renderInfo.getProgram();
    TevkRenderSceneVistor* visitor = renderInfo.getRenderVistor();
    // bindVertices() stands last, so a hidden trackball uploads nothing.
    if (!isShown() || !program || !bindVertices())
        return;
    // In front of everything drawn before it: a model never hides the rings.
    glClear(GL_DEPTH_BUFFER_BIT);
    const int location = program->attributeLocation("a_position");
    if (location != -1) {
        program->enableAttributeArray(location);
        program->setAttributeBuffer(location, GL_FLOAT, 0, 3, int(sizeof(QVector3D)));
    }
    for (const DrawStep& step : drawSteps()) {
        // The line ranges are the last three of the enum, which makes this comparison enough to
        // tell lines from quad strips.
        const bool line = step.range >= ZAxisLineRange;
        if (visitor) {
            visitor->pushStateSet(getStateSet(step.look).data());
            visitor->applyState();
        }
        glDrawArrays(line ? GL_LINES : GL_QUAD_STRIP, rangeFirst(step.range), rangeCount(step.range));
        if (visitor)
            visitor->popStateSet();
    }
    m_vertexBuffer.release();
}

// Sets the colour straight on the program, which must be bound, and ignores the pushed axis: the
// sphere and all three rings are drawn. The axis lines are left out and so cannot be picked.
void TevkTrackBall::drawForPicked(QOpenGLShaderProgram* program)
{
    if (!program || !isShown() || !bindVertices())
        return;
    const int location = program->attributeLocation("a_position");
    if (location != -1) {
        program->enableAttributeArray(location);
        program->setAttributeBuffer(location, GL_FLOAT, 0, 3, int(sizeof(QVector3D)));
    }
    glEnable(GL_DEPTH_TEST);
    // The black sphere hides the ring halves behind it: a ring is picked only where it is seen.
    const struct
    {
        Range range;
        QVector4D color;
    } strips[] = {{SphereRange, QVector4D(0, 0, 0, 1)},
                  {ZRingRange, QVector4D(0, 0, 1, 1)},
                  {YRingRange, QVector4D(0, 1, 0, 1)},
                  {XRingRange, QVector4D(1, 0, 0, 1)}};
    for (const auto& strip : strips) {
        program->setUniformValue("color", strip.color);
        glDrawArrays(GL_QUAD_STRIP, rangeFirst(strip.range), rangeCount(strip.range));
    }
    // The depth test is off on return, whatever it was on entry.
    glDisable(GL_DEPTH_TEST);
    m_vertexBuffer.release();
}
