/*
 * Runs polygon contours through the GLU tessellator and returns the primitives as index lists.
 * beginTessellation clears the last result, the contours are fed in, and GLU reports back through
 * static callbacks that forward to the object passed as polygon data. The callbacks only record
 * vertex addresses; collectTessellation turns these into indices afterwards. Without a GLU object
 * the steps pass no input on, and no primitives result.
 */
#include "TevkTessellator.h"

#include <QDebug>

#include <GL/glu.h>
#include <QHash>

namespace {
using Callback = void (*)();
}

TevkTessellator::TevkTessellator() : m_tess(gluNewTess())
{
    if (!m_tess)
        return;
    // The _DATA variants hand each callback the pointer given to gluTessBeginPolygon, which is how
    // a static function finds its object. Without a combine callback GLU reports an error on
    // contours that cross.
    gluTessCallback(m_tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<Callback>(&TevkTessellator::vertexCallback));
    gluTessCallback(m_tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<Callback>(&TevkTessellator::beginCallback));
    gluTessCallback(m_tess, GLU_TESS_END_DATA, reinterpret_cast<Callback>(&TevkTessellator::endCallback));
    gluTessCallback(m_tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<Callback>(&TevkTessellator::combineCallback));
    gluTessCallback(m_tess, GLU_TESS_ERROR_DATA, reinterpret_cast<Callback>(&TevkTessellator::errorCallback));
}

TevkTessellator::~TevkTessellator()
{
    if (m_tess)
        gluDeleteTess(m_tess);
    reset();
}

// Frees what GLU was still pointing to during the polygon, so it must not run between
// beginTessellation and endTessellation.
void TevkTessellator::reset()
{
    qDeleteAll(m_records);
    m_records.clear();
    for (double* c : qAsConst(m_coordinates))
        delete[] c;
    m_coordinates.clear();
    qDeleteAll(m_combined);
    m_combined.clear();
    primitives.clear();
}

void TevkTessellator::retessellatePolygons(const QSharedPointer<QVector<QVector3D>>& vertices,
                                           const QVector<QSharedPointer<QVector<unsigned int>>>& contours)
{
    beginTessellation();
    if (vertices) {
        // data() detaches a shared array before any address is taken, so constData() in
        // collectTessellation sees the same buffer and the lookup by address works.
        QVector3D* data = vertices->data();
        const unsigned int count = unsigned(vertices->size());
        for (const auto& contour : contours) {
            // Fewer than three indices enclose no area.
            if (!contour || contour->size() < 3)
                continue;
            beginContour();
            for (unsigned int i : qAsConst(*contour)) {
                // An index past the array names no vertex; it is left out of its contour.
                if (i < count)
                    addVertex(data + i);
            }
            endContour();
        }
    }
    endTessellation();
    collectTessellation(vertices);
}

void TevkTessellator::beginTessellation()
{
    reset();
    if (!m_tess)
        return;
    gluTessProperty(m_tess, GLU_TESS_WINDING_RULE, double(windingRule));
    gluTessProperty(m_tess, GLU_TESS_BOUNDARY_ONLY, boundaryOnly ? 1.0 : 0.0);
    gluTessBeginPolygon(m_tess, this);
}

void TevkTessellator::beginContour()
{
    if (m_tess)
        gluTessBeginContour(m_tess);
}

void TevkTessellator::addVertex(QVector3D* vertex)
{
    if (!vertex || !m_tess)
        return;
    // GLU reads doubles and keeps the pointer until the polygon ends, so each vertex gets its own
    // block, held until the next reset. The QVector3D address is passed along only to come back in
    // the vertex callback.
    auto* coordinates = new double[3]{double(vertex->x()), double(vertex->y()), double(vertex->z())};
    m_coordinates.append(coordinates);
    gluTessVertex(m_tess, coordinates, vertex);
}

void TevkTessellator::endContour()
{
    if (m_tess)
        gluTessEndContour(m_tess);
}

void TevkTessellator::endTessellation()
{
    if (m_tess)
        gluTessEndPolygon(m_tess);
}

// Appends the vertices GLU created at crossings to the caller's array, then translates each
// record. With 4 vertices and one crossing, the new vertex gets index 4.
void TevkTessellator::collectTessellation(const QSharedPointer<QVector<QVector3D>>& vertices)
{
    if (!vertices)
        return;
    // Addresses are taken before the array grows: GLU handed back the addresses it was given.
    QHash<const QVector3D*, unsigned int> indexOf;
    const QVector3D* data = vertices->constData();
    for (int i = 0; i < vertices->size(); ++i)
        indexOf.insert(data + i, unsigned(i));
    for (QVector3D* combined : qAsConst(m_combined)) {
        indexOf.insert(combined, unsigned(vertices->size()));
        // This may move the array, but the old addresses serve only as hash keys and are not
        // dereferenced again.
        vertices->append(*combined);
    }
    for (const Record* record : qAsConst(m_records)) {
        auto indices = QSharedPointer<QVector<unsigned int>>::create();
        indices->reserve(record->vertices.size());
        bool known = true;
        for (QVector3D* v : record->vertices) {
            const auto found = indexOf.constFind(v);
            if (found == indexOf.constEnd()) {
                known = false; // not of the caller's array: a wrong corner is worse than none
                break;
            }
            indices->append(found.value());
        }
        if (!known) {
            qWarning() << "Tessellator: a primitive with a corner outside the vertex array was dropped";
            continue;
        }
        primitives.append(TessPrimitive{record->mode, indices});
    }
}

// Opens a new record; the vertices that follow go to the last one opened.
void TevkTessellator::begin(unsigned int mode)
{
    auto* record = new Record;
    record->mode = mode;
    m_records.append(record);
}

void TevkTessellator::vertex(QVector3D* vertex)
{
    if (!m_records.isEmpty())
        m_records.last()->vertices.append(vertex);
}

// Takes ownership until the next reset.
void TevkTessellator::combine(QVector3D* vertex)
{
    m_combined.append(vertex);
}

void TevkTessellator::vertexCallback(void* vertexData, void* polygonData)
{
    static_cast<TevkTessellator*>(polygonData)->vertex(static_cast<QVector3D*>(vertexData));
}

void TevkTessellator::beginCallback(unsigned int mode, void* polygonData)
{
    static_cast<TevkTessellator*>(polygonData)->begin(mode);
}

void TevkTessellator::endCallback(void* polygonData)
{
    static_cast<TevkTessellator*>(polygonData)->end();
}

void TevkTessellator::combineCallback(double* coords, void**, float*, void** outData, void* polygonData)
{
    // A crossing vertex carries only its position.
    auto* v = new QVector3D(float(coords[0]), float(coords[1]), float(coords[2]));
    *outData = v;
    // Recording it lets collectTessellation give the vertex an index; without that, primitives
    // using it would be dropped.
    static_cast<TevkTessellator*>(polygonData)->combine(v);
}

void TevkTessellator::errorCallback(unsigned int error, void* polygonData)
{
    static_cast<TevkTessellator*>(polygonData)->error(error);
}
