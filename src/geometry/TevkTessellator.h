#pragma once

#include "TessPrimitive.h"

#include <QSharedPointer>
#include <QVector3D>
#include <QVector>

struct GLUtesselator;

// Fills polygons given as contours over a shared vertex array with GLU's tessellator (which needs
// no GL context). The contours of one run form one polygon under the winding rule; the result is
// a list of primitives indexing the caller's array, to which every vertex GLU creates where
// contours cross is appended. Strips and fans are left as they are. Each owner keeps its own
// instance and uses it from one thread at a time.
class TevkTessellator
{
public:
    TevkTessellator();
    ~TevkTessellator();
    TevkTessellator(const TevkTessellator&) = delete;
    TevkTessellator& operator=(const TevkTessellator&) = delete;

    // One whole run: contours of fewer than three indices are skipped. The caller's array must
    // not change during the call; on return it may have grown by the crossing vertices.
    void retessellatePolygons(const QSharedPointer<QVector<QVector3D>>& vertices,
                              const QVector<QSharedPointer<QVector<unsigned int>>>& contours);

    // The steps of a run, for callers that feed vertices themselves. addVertex takes the address
    // of the vertex inside the array later handed to collectTessellation.
    void beginTessellation();
    void beginContour();
    void addVertex(QVector3D* vertex);
    void endContour();
    void endTessellation();
    void collectTessellation(const QSharedPointer<QVector<QVector3D>>& vertices);
    void reset();

    // GLU's callbacks; the polygon data is the tessellator.
    static void vertexCallback(void* vertexData, void* polygonData);
    static void beginCallback(unsigned int mode, void* polygonData);
    static void endCallback(void* polygonData);
    static void combineCallback(double* coords, void** vertexData, float* weight, void** outData, void* polygonData);
    static void errorCallback(unsigned int error, void* polygonData);

    void begin(unsigned int mode);
    void vertex(QVector3D* vertex);
    void combine(QVector3D* vertex);
    void end() {}
    void error(unsigned int) {} // GLU's errors are ignored: what was emitted is collected

    QVector<TessPrimitive> primitives; // the result of the last run
    bool boundaryOnly = false;         // GLU_TESS_BOUNDARY_ONLY
    unsigned int windingRule = 100131; // GLU_TESS_WINDING_NONZERO; 100130 is the odd rule

private:
    struct Record
    {
        unsigned int mode = 0;
        QVector<QVector3D*> vertices;
    };
    QVector<Record*> m_records;     // one per begin callback, owned
    QVector<double*> m_coordinates; // three doubles per vertex handed to GLU, owned
    QVector<QVector3D*> m_combined; // vertices GLU made at crossings, owned
    GLUtesselator* m_tess = nullptr;
};
