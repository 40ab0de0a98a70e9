#pragma once

#include "TevkVisits.h"
#include "TouchPoint.h"

#include <QMatrix4x4>
#include <QRect>
#include <QSharedPointer>
#include <QVector3D>
#include <QVector>

#include <vector>

class QImage;
class TevkModelData;
class TevkModelInstance;
struct FacetTri;
struct HalfEdge;
class QVector4D;

// Support points on the downward-facing surfaces of a model instance. The downward triangles are
// drawn from straight below in colours that name them, the picture is sampled on a fine grid,
// every sample is put back on its triangle, and the samples on faces within about 45 degrees of
// straight down are reduced to one per spacing-sized cell. With internal supports on, the drawing
// is repeated without the triangles already hit, so that surfaces above others are sampled too.
// Needs a current OpenGL context.
class TevkCollectFacePoint : public TevkNodeVistor,
                             public TevkVisits<TevkModelInstance>,
                             public TevkVisits<TevkModelData>
{
public:
    struct DownFaceInfo
    {
        unsigned int firstHalfEdge = 0;
        QVector3D corner0, corner1, corner2; // world positions
        int vertex0 = 0, vertex1 = 0, vertex2 = 0;
        QVector3D normal; // world orientation, not normalised
    };

    TevkCollectFacePoint();
    ~TevkCollectFacePoint() override;

    void setTouchPointVec(const QVector<QSharedPointer<TouchPoint>>& points) { touchPointVec = points; }
    QVector<QSharedPointer<TouchPoint>> touchPoints() const { return touchPointVec; }

    using TevkNodeVistor::apply;
    void apply(TevkModelInstance& node) override;
    void apply(TevkModelData& node) override;

    // Samples one picture of the remaining downward faces: appends the face points and the
    // numbers of the triangles met.
    void calcImagePoint(const QImage& image, int pixelScale, float spacing, const QRect& rect,
                        QVector<unsigned int>& hits);

    // Pixels per millimetre for a printer of this build width (mm) and a spacing (mm).
    static int pixelScale(float buildWidth, float spacing);
    // The pixel step of the sampling, pixels.
    static float pixelStep(int pixelScale, float spacing);

    // Fixes the pixel scale instead of taking it from the current printer (0: from the printer).
    void setPixelScaleOverride(int scale) { scaleOverride = scale; }
    int renderCount() const { return renders; }

private:
    QImage renderFaces(TevkModelInstance& faces, int width, int height, float dx, float dy, bool cullFront);
    void rebuildFaceModel(TevkModelData& model) const;

    std::vector<FacetTri>* faceArray = nullptr;
    std::vector<HalfEdge>* halfEdgeArray = nullptr;
    QVector<QVector3D>* normalArray = nullptr;
    QVector<QVector3D>* vertexArray = nullptr;
    QVector<unsigned int>* indexArray = nullptr;
    QVector<QVector4D>* colorArray = nullptr;

    // The downward triangles by triangle number: faceSlot maps a number to its entry in downFaces,
    // -1 when the triangle is not downward or was removed.
    std::vector<DownFaceInfo> downFaces;
    std::vector<int> faceSlot;

    QVector<QSharedPointer<TouchPoint>> touchPointVec;
    QMatrix4x4 worldMatrix;
    QMatrix4x4 projectionMatrix;
    QMatrix4x4 viewMatrix;
    QVector3D boxMin, boxMax;
    TevkModelInstance* instance = nullptr; // not owned
    int scaleOverride = 0;
    int renders = 0;
};
