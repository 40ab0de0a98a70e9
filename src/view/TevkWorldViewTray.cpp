/*
 * Builds one vertex array for the plate, its grid and the volume's walls, and draws it range by
 * range, each with its own render state. The setters only store sizes; build() turns them into
 * vertices and range ends, and draw() uploads the array once build() has marked it as changed. The
 * range ends are offsets into that array, so the order of appending in build() and the ranges in
 * draw() must change together. The collision flags are kept apart from the geometry: they only
 * choose which walls are drawn and which state the plate gets.
 */
#include "TevkWorldViewTray.h"

#include "BlendFunc.h"
#include "CullFace.h"
#include "LineWidth.h"
#include "PolygonOffset.h"
#include "TevkRenderInfo.h"
#include "TevkRenderSceneVistor.h"
#include "TevkStateSet.h"
#include "Uniform.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>

namespace {
// Below this the plate itself counts as crossed: models rest a hair below after dropping.
constexpr float kBottomTolerance = -0.2f; // mm

void setColour(TevkStateSet& stateSet, const QVector4D& colour)
{
    stateSet.addUniform(QSharedPointer<Uniform>::create("color", colour), TevkStateSet::ON);
}
} // namespace

TevkWorldViewTray::TevkWorldViewTray()
    : m_vertexBuffer(QOpenGLBuffer::VertexBuffer), m_lineStateSet(QSharedPointer<TevkStateSet>::create()),
      m_thickLineStateSet(QSharedPointer<TevkStateSet>::create()),
      m_bottomPlaneStateSet(QSharedPointer<TevkStateSet>::create()),
      m_normalPlaneStateSet(QSharedPointer<TevkStateSet>::create())
{
    // The four state sets are filled once here; draw() only pushes and pops them.
    initLineStateSet();
    initThickLineStateSet();
    initBottomPlaneStateSet();
    initNormalPlaneStateSet();
}

TevkWorldViewTray::~TevkWorldViewTray() = default;

void TevkWorldViewTray::initLineStateSet()
{
    m_lineStateSet->setAttribute(QSharedPointer<LineWidth>::create(0.5f), TevkStateSet::OFF);
    setColour(*m_lineStateSet, QVector4D(0.7f, 0.7f, 0.7f, 1.0f));
}

void TevkWorldViewTray::initThickLineStateSet()
{
    m_thickLineStateSet->setAttribute(QSharedPointer<LineWidth>::create(1.0f), TevkStateSet::OFF);
    setColour(*m_thickLineStateSet, QVector4D(0.5f, 0.5f, 0.5f, 1.0f));
}

void TevkWorldViewTray::initBottomPlaneStateSet()
{
    // The plate's corners run counter-clockwise seen from above, so with OpenGL's default winding
    // culling the back hides it from below and leaves the view of the models' undersides open.
    m_bottomPlaneStateSet->setAttribute(QSharedPointer<CullFace>::create(GLenum(GL_BACK)), TevkStateSet::OFF);
    m_bottomPlaneStateSet->setMode(GL_CULL_FACE, TevkStateSet::ON);
    // The plate and the grid both lie at z = 0. The offset pushes the filled plate slightly back
    // in depth, so the lines do not flicker against it.
    m_bottomPlaneStateSet->setAttribute(QSharedPointer<PolygonOffset>::create(1.0f, 1.0f), TevkStateSet::OFF);
    m_bottomPlaneStateSet->setMode(GL_POLYGON_OFFSET_FILL, TevkStateSet::ON);
    setColour(*m_bottomPlaneStateSet, QVector4D(1.0f, 1.0f, 1.0f, 1.0f));
}

void TevkWorldViewTray::initNormalPlaneStateSet()
{
    auto blend = QSharedPointer<BlendFunc>::create();
    blend->setFunction(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    m_normalPlaneStateSet->setAttribute(blend, TevkStateSet::OFF);
    m_normalPlaneStateSet->setMode(GL_BLEND, TevkStateSet::ON);
    m_normalPlaneStateSet->setAttribute(QSharedPointer<PolygonOffset>::create(1.0f, 1.0f), TevkStateSet::OFF);
    m_normalPlaneStateSet->setMode(GL_POLYGON_OFFSET_FILL, TevkStateSet::ON);
    // With the blend function above, alpha 0.4 mixes 40 percent red with 60 percent of what is
    // already drawn.
    setColour(*m_normalPlaneStateSet, QVector4D(1.0f, 0.0f, 0.0f, 0.4f));
}

TevkWorldViewTray* TevkWorldViewTray::setTrayInterval(float interval)
{
    m_trayInterval = interval;
    return this;
}

TevkWorldViewTray* TevkWorldViewTray::setMarginX(float margin)
{
    m_marginX = margin;
    return this;
}

TevkWorldViewTray* TevkWorldViewTray::setMarginY(float margin)
{
    m_marginY = margin;
    return this;
}

TevkWorldViewTray* TevkWorldViewTray::setBuildArea(const QVector3D& area)
{
    // Takes effect in the vertices only at the next build(), but the next collision check already
    // uses it.
    m_buildArea = area;
    return this;
}

void TevkWorldViewTray::build()
{
    const float X = m_buildArea.x();
    const float Y = m_buildArea.y();
    const float Z = m_buildArea.z();
    const float mX = m_marginX;
    const float mY = m_marginY;
    const float step = m_trayInterval;
    // Written as a negated "all above 0" so that a NaN size is refused too. On refusal the old
    // vertices, range ends and upload flag stay as they were.
    if (!(step > 0.0f && mX > 0.0f && mY > 0.0f && X > 0.0f && Y > 0.0f && Z > 0.0f))
        return;

    m_vertices.resize(0); // keeps the capacity
    auto line = [this](const QVector3D& a, const QVector3D& b) {
        m_vertices.append(a);
        m_vertices.append(b);
    };
    // The corners must go round the edge in order, because draw() renders each quad as a triangle
    // fan.
    auto quad = [this](const QVector3D& a, const QVector3D& b, const QVector3D& c, const QVector3D& e) {
        m_vertices.append(a);
        m_vertices.append(b);
        m_vertices.append(c);
        m_vertices.append(e);
    };

    // Build-volume edges: verticals, top rectangle, bottom rectangle.
    line({0, 0, 0}, {0, 0, Z});
    line({X, 0, 0}, {X, 0, Z});
    line({X, Y, 0}, {X, Y, Z});
    line({0, Y, 0}, {0, Y, Z});
    line({0, 0, Z}, {X, 0, Z});
    line({X, 0, Z}, {X, Y, Z});
    line({X, Y, Z}, {0, Y, Z});
    line({0, Y, Z}, {0, 0, Z});
    line({0, 0, 0}, {X, 0, 0});
    line({X, 0, 0}, {X, Y, 0});
    line({X, Y, 0}, {0, Y, 0});
    line({0, Y, 0}, {0, 0, 0});

    // Grid from the centre lines outwards; strict bounds keep every thin line off the frame. Each
    // position is centre + k x step, not a running sum, so rounding cannot creep onto the frame.
    for (int k = 1; X / 2 + k * step < X - mX; ++k)
        line({X / 2 + k * step, mY, 0}, {X / 2 + k * step, Y - mY, 0});
    // With X = 100, margin 5 and step 10 this half gives x = 40, 30, 20 and 10; k = 5 would give
    // 0, which is not above 5. Starting at k = 1 leaves out the centre line, which belongs to the
    // thick range.
    for (int k = 1; X / 2 - k * step > mX; ++k)
        line({X / 2 - k * step, mY, 0}, {X / 2 - k * step, Y - mY, 0});
    for (int k = 1; Y / 2 + k * step < Y - mY; ++k)
        line({mX, Y / 2 + k * step, 0}, {X - mX, Y / 2 + k * step, 0});
    for (int k = 1; Y / 2 - k * step > mY; ++k)
        line({mX, Y / 2 - k * step, 0}, {X - mX, Y / 2 - k * step, 0});
    // The thin range holds the volume edges as well as the grid. For a 100 x 100 area with margins
    // 5 and step 10, that is 12 edges and 16 grid lines, 56 vertices. The six thick lines then end
    // at 68, the plate at 72, and each wall adds 4, up to 92.
    m_thinLinesEnd = m_vertices.size();

    line({mX, mY, 0}, {X - mX, mY, 0});
    line({X - mX, mY, 0}, {X - mX, Y - mY, 0});
    line({X - mX, Y - mY, 0}, {mX, Y - mY, 0});
    line({mX, Y - mY, 0}, {mX, mY, 0});
    line({X / 2, mY, 0}, {X / 2, Y - mY, 0});
    line({mX, Y / 2, 0}, {X - mX, Y / 2, 0});
    m_thickLinesEnd = m_vertices.size();

    quad({0, 0, 0}, {X, 0, 0}, {X, Y, 0}, {0, Y, 0});
    m_planeEnd = m_vertices.size();
    quad({X, 0, 0}, {X, Y, 0}, {X, Y, Z}, {X, 0, Z});
    m_plusXEnd = m_vertices.size();
    quad({0, 0, 0}, {0, Y, 0}, {0, Y, Z}, {0, 0, Z});
    m_minusXEnd = m_vertices.size();
    quad({0, Y, 0}, {X, Y, 0}, {X, Y, Z}, {0, Y, Z});
    m_plusYEnd = m_vertices.size();
    quad({0, 0, 0}, {X, 0, 0}, {X, 0, Z}, {0, 0, Z});
    m_minusYEnd = m_vertices.size();
    quad({0, 0, Z}, {X, 0, Z}, {X, Y, Z}, {0, Y, Z});

    // Everything above is laid out from a corner at 0; moving it once at the end centres it in x
    // and y, the frame computeCollisions() compares in. For X = 100, x then runs from -50 to 50,
    // while z is unchanged.
    const QVector3D shift(-X / 2, -Y / 2, 0.0f);
    for (QVector3D& vertex : m_vertices)
        vertex += shift;

    // No OpenGL call is made here, so build() needs no current context; draw() does the upload
    // when it has one.
    m_uploadNeeded = true;
    computeCollisions();
}

void TevkWorldViewTray::checkCollisionWithModels(const TevkBoundingBoxf& box)
{
    // Kept so that build() can judge the same box again after a change of size.
    m_modelsBox = box;
    computeCollisions();
}

void TevkWorldViewTray::computeCollisions()
{
    // Cleared before the test for an empty box, so that removing the last model also puts the
    // walls out.
    for (bool& flag : m_collision)
        flag = false;
    const TevkBoundingBoxf& box = m_modelsBox;
    // A maximum below its minimum on one axis is enough to mark the box as empty. A flat box, with
    // both equal, still counts.
    if (box.xMax < box.xMin || box.yMax < box.yMin || box.zMax < box.zMin)
        return;
    const float halfX = m_buildArea.x() / 2;
    const float halfY = m_buildArea.y() / 2;
    // The comparisons are strict, so a model that just touches a wall does not cross it: with X =
    // 100, xMax = 50 is inside and 50.1 is not.
    m_collision[MinusX] = box.xMin < -halfX;
    m_collision[PlusX] = box.xMax > halfX;
    m_collision[MinusY] = box.yMin < -halfY;
    m_collision[PlusY] = box.yMax > halfY;
    // A box bottom at -0.1 passes, one at -0.3 counts as crossing.
    m_collision[Bottom] = box.zMin < kBottomTolerance;
    m_collision[Top] = box.zMax > m_buildArea.z();
}

void TevkWorldViewTray::draw(TevkRenderInfo& renderInfo)
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    QOpenGLShaderProgram* program = renderInfo.getProgram();
    TevkRenderSceneVistor* render = renderInfo.getRenderVistor();
    // Leaving before the upload keeps m_uploadNeeded set, so a later draw with a context and a
    // program still sends the vertices.
    if (!context || !program || !render)
        return;
    QOpenGLFunctions* gl = context->functions();

    if (m_uploadNeeded) {
        if (m_vertexBuffer.isCreated())
            m_vertexBuffer.destroy();
        m_vertexBuffer.create();
        m_vertexBuffer.bind();
        m_vertexBuffer.allocate(m_vertices.constData(), int(m_vertices.size() * sizeof(QVector3D)));
        m_uploadNeeded = false;
    }
    if (m_vertices.isEmpty())
        return;

    // Needed in each frame, not just after an upload: setAttributeBuffer() refers to the buffer
    // bound at that moment, and the end of draw() releases it.
    m_vertexBuffer.bind();
    const int location = program->attributeLocation("a_position");
    if (location < 0)
        return;
    program->enableAttributeArray(location);
    program->setAttributeBuffer(location, GL_FLOAT, 0, 3, sizeof(QVector3D));

    // Draws the vertices from first up to, but not including, end. The state set is popped
    // straight after the call, so it does not reach into the next range.
    auto drawWith = [&](TevkStateSet* stateSet, GLenum mode, int first, int end) {
        if (end <= first)
            return;
        render->pushStateSet(stateSet);
        render->applyState();
        gl->glDrawArrays(mode, first, end - first);
        render->popStateSet();
    };

    // The opaque lines come before the translucent walls, which blend over what the frame already
    // holds.
    drawWith(m_lineStateSet.data(), GL_LINES, 0, m_thinLinesEnd);
    drawWith(m_thickLineStateSet.data(), GL_LINES, m_thinLinesEnd, m_thickLinesEnd);
    // A model reaching more than 0.2 mm below the plate turns the whole plate red.
    drawWith(m_collision[Bottom] ? m_normalPlaneStateSet.data() : m_bottomPlaneStateSet.data(), GL_TRIANGLE_FAN,
             m_thickLinesEnd, m_planeEnd);
    if (m_collision[PlusX])
        drawWith(m_normalPlaneStateSet.data(), GL_TRIANGLE_FAN, m_planeEnd, m_plusXEnd);
    if (m_collision[MinusX])
        drawWith(m_normalPlaneStateSet.data(), GL_TRIANGLE_FAN, m_plusXEnd, m_minusXEnd);
    if (m_collision[PlusY])
        drawWith(m_normalPlaneStateSet.data(), GL_TRIANGLE_FAN, m_minusXEnd, m_plusYEnd);
    if (m_collision[MinusY])
        drawWith(m_normalPlaneStateSet.data(), GL_TRIANGLE_FAN, m_plusYEnd, m_minusYEnd);
    // The top quad is appended last, so its range needs no stored end.
    if (m_collision[Top])
        drawWith(m_normalPlaneStateSet.data(), GL_TRIANGLE_FAN, m_minusYEnd, m_vertices.size());
    program->disableAttributeArray(location);
    m_vertexBuffer.release();
}
