#pragma once

#include "TevkConflictVisitor.h"
#include "TevkIntersectFaceVisitor.h"
#include "TevkSceneHandles.h"
#include "TevkSupportStrategy.h"
#include "TevkSupportTreeData.h"
#include "TouchPoint.h"

#include <QList>
#include <QPair>
#include <QSharedPointer>
#include <QVector3D>
#include <QVector>

#include <atomic>
#include <functional>

template <typename V> struct DelaunayEdge;
template <typename V> struct DelaunayTriangle;

// The automatic supports of one model instance: sampling the places that need support, turning
// them into support records, merging neighbours into trees, ending every support on the plate or
// the model, bracing tall ones, and building the nodes and the base from the records. Lives for
// one instance. Rebuilding stored supports uses only setTreeDataList and the node building, and
// needs no OpenGL context. The sampling and the collision tests need the worker's context current.
class TevkCreateSupportStrategy : public TevkSupportStrategy
{
public:
    // A planar vertex of the bracing triangulation that carries its body along.
    struct BraceVertex
    {
        float x = 0.0f;
        float y = 0.0f;
        TevkSupportTreeData* body = nullptr; // not owned; takes no part in comparisons
    };
    using BraceEdge = DelaunayEdge<BraceVertex>;
    using BraceTriangle = DelaunayTriangle<BraceVertex>;

    TevkCreateSupportStrategy();
    ~TevkCreateSupportStrategy() override;

    void setCurrentModel(TevkModelInstance* instance) override;
    void setOpenGLContext(QOpenGLContext* context) override { openGLContext = context; }
    void setOpenGLSurface(QOffscreenSurface* surface) override { openGLSurface = surface; }
    void setTaskCanceled(bool canceled) { taskCanceled = canceled; }
    // Polled at every step as well; not owned; null: none. A request's flag set from another
    // thread stops the work at its next step, where setTaskCanceled would only be read once.
    void setCancelFlag(const std::atomic_bool* cancel) { cancelFlag = cancel; }
    // Told the fraction of the records built, now and then, while nodes are built from records.
    void setBuildProgress(std::function<void(float)> progress) { buildProgress = std::move(progress); }
    void setTreeDataList(QList<QSharedPointer<TevkSupportTreeData>> list) { treeDataList = list; }

    // Stages, in pipeline order.
    void getWorldPoints();
    void generateLowestPoints() override;
    void filterLowestPoints() override;
    void generateFacePoints() override;
    void filterAllPoint() override;
    void filterAllPoint(QVector<QSharedPointer<TouchPoint>>& points);
    void generateSupportTreeDatas();
    void makeTree();
    void generateSupportFootTreeData();
    void generateSupportConnectionTreeData();
    void GenerateSupportsFromTreeData(TevkSupportFactory* factory, bool fresh) override;

    spTevkGroup supportContainer() const { return container; }
    spSupportInstanceList supportInstanceList() const { return instanceList; }

    // Shared geometric services of the stages (the first two draw the model off-screen).
    void isConflict(QVector3D start, QVector3D end, float viewWidth, bool& conflict,
                    TevkConflictVisitor::OBSERVATION_MODE mode);
    void getIntersection(QVector3D eye, QVector3D direction, float viewWidth, float length, bool& invalidPoint,
                         bool& intersected, QVector3D& point, QVector3D& normal,
                         TevkIntersectFaceVisitor::OBSERVATION_MODE mode);
    void rotateSupport(QVector3D point, QVector3D& landing, float angle);
    void removeInvalidSupport(QSharedPointer<TevkSupportTreeData>& record);
    void removeInvalidSupport(QList<QSharedPointer<TevkSupportTreeData>>& list,
                              QSharedPointer<TevkSupportTreeData>& record);
    static bool filter_UpDirection_Support(QVector3D direction) { return direction.z() > 0.0f; }

    // Tree merging helpers.
    static QVector3D InterSectionOfDoubleCone(QVector3D p1, QVector3D p2);
    bool canCollision(QSharedPointer<TevkSupportTreeData> first, QSharedPointer<TevkSupportTreeData> second);

    // Bracing helpers.
    void generateSupportConnectionTreeData(TevkSupportTreeData* first, TevkSupportTreeData* second);
    void generateSupportConnectionTreeData(QVector3D& lower, QVector3D& upper, TevkSupportTreeData* first,
                                           TevkSupportTreeData* second, float distance);
    static void filterConnectionEdges(float minLength, float maxLength, std::vector<BraceEdge>& edges,
                                      const std::vector<BraceTriangle>& triangles);

    // Node building helpers.
    // The touch point records above and below a Little record, linked to it; its nodes show them.
    static QPair<QSharedPointer<TevkSupportTreeData>, QSharedPointer<TevkSupportTreeData>>
    linkLittleEnds(const QSharedPointer<TevkSupportTreeData>& little);
    void strategyGenerateSupport(QSharedPointer<TevkSupportTreeData> record, TevkSupportFactory* factory);
    void generateSupportBase(TevkSupportFactory* factory, bool fresh);

    // The spacing of support points as generation uses it: at least 0.5 mm, and 0.5 when the
    // setting is not a finite number, so that no grid or crease count can run away.
    static float supportSpacing();

    // Seams for tests and benchmarks: what the collision and look-down tests answer instead of
    // drawing the model. Unset, the off-screen tests run.
    using ConflictTest = std::function<bool(const QVector3D& start, const QVector3D& end, float viewWidth)>;
    using IntersectTest = std::function<void(const QVector3D& eye, const QVector3D& direction, float length,
                                             bool& invalid, bool& hit, QVector3D& point, QVector3D& normal)>;
    void setConflictTest(ConflictTest test) { conflictTest = std::move(test); }
    void setIntersectTest(IntersectTest test) { intersectTest = std::move(test); }

    // Read-outs of the intermediate lists.
    const QVector<QVector3D>& worldPointList() const { return worldPoints; }
    QVector<QSharedPointer<TouchPoint>>& lowestPointList() { return lowestPoints; }
    QVector<QSharedPointer<TouchPoint>>& touchPointList() { return touchPoints; }
    const QList<QSharedPointer<TevkSupportTreeData>>& treeData() const { return treeDataList; }
    int offscreenRenderCount() const { return renderCount; }
    // True when the model has more triangles than the off-screen tests can tell apart: it gets no
    // supports, since neither its downward faces nor collisions with it could be found.
    bool refused() const { return tooManyTriangles; }
    // The lower corner of the current model's box on the plate, as set by setCurrentModel.
    QVector3D modelBoxMin() const { return boxMin; }

private:
    void checkCanceled() const;
    void thinPoints(QVector<QSharedPointer<TouchPoint>>& points, float distance);
    void purgeInvalid();
    void registerNode(const QSharedPointer<TevkSupportInstance>& node,
                      const QSharedPointer<TevkSupportTreeData>& record, bool atFront);
    bool isFreeBody(const QSharedPointer<TevkSupportTreeData>& record) const;

    TevkModelInstance* currentModel = nullptr;
    QOpenGLContext* openGLContext = nullptr;    // not owned
    QOffscreenSurface* openGLSurface = nullptr; // not owned
    QVector3D boxMin{3.4028235e38f, 3.4028235e38f, 3.4028235e38f};
    QVector3D boxMax{-3.4028235e38f, -3.4028235e38f, -3.4028235e38f};
    QVector<QVector3D> worldPoints;
    QVector<QSharedPointer<TouchPoint>> lowestPoints;
    QVector<QSharedPointer<TouchPoint>> touchPoints;
    QList<QSharedPointer<TevkSupportTreeData>> treeDataList;
    QList<QSharedPointer<TevkSupportTreeData>> invalidTreeDataList;
    spTevkGroup container;
    spSupportInstanceList instanceList;
    bool taskCanceled = false;
    const std::atomic_bool* cancelFlag = nullptr; // not owned
    std::function<void(float)> buildProgress;
    // While nodes are built from records into an empty container, they are added to it at the
    // end, in the order the additions one by one would give: putting each touch point at the
    // front of a long list as it comes costs the length of the list each time.
    bool deferAdding = false;
    QVector<QSharedPointer<TevkSupportInstance>> addedAtFront;
    QVector<QSharedPointer<TevkSupportInstance>> addedAtBack;
    ConflictTest conflictTest;
    IntersectTest intersectTest;
    int renderCount = 0;
    bool tooManyTriangles = false;
};
