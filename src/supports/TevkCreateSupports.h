#pragma once

#include "TevkSceneHandles.h"

#include <QObject>
#include <QSharedPointer>
#include <QVector>

#include <atomic>

class QOffscreenSurface;
class QOpenGLContext;
class TevkCreateSupportStrategy;
class TevkModelInstance;

// The worker of automatic support generation: lives on the workspace worker thread and gives
// each instance of a request its supports, one fresh strategy per instance, handing each
// instance's nodes to the support manager by a queued signal. Ends every request with exactly
// one sig_generateFinish(); sig_generateCommand() before it only when the request ran to its end.
//
// It reads the instances of the request and builds new nodes only: parts linked to the shared
// template meshes (which keep no parent list, so the GUI thread may make and free parts on them
// meanwhile) and groups of its own. Its hit tests draw the models from buffers of its own context,
// never through the meshes' draw(), which the view uses on the GUI thread. The workspace keeps the
// plate and the support settings still while a request runs.
class TevkCreateSupports : public QObject
{
    Q_OBJECT
public:
    // Thrown by a stage that sees the cancel flag; only createSupport() catches it.
    enum WorkStatus
    {
        Canceled = 0
    };

    // Why an instance got no supports.
    enum EmptyReason
    {
        NothingToSupport = 0, // it stands above the plate and nothing of it needs one
        LiesOnPlate = 1,      // it lies on the plate (lift height 0) and nothing above needs one
        TooManyTriangles = 2  // too many triangles for the off-screen hit tests
    };

    explicit TevkCreateSupports(QObject* parent = nullptr);
    ~TevkCreateSupports() override;

    void setInstances(QVector<TevkModelInstance*> list) { instances = list; }
    void setContext(QSharedPointer<QOpenGLContext> newContext) { context = newContext; }
    void setOffscreenSurface(QSharedPointer<QOffscreenSurface> newSurface) { surface = newSurface; }
    // Called directly from the GUI thread while a request runs.
    void setTaskCanceled() { taskCanceled = true; }

    // The progress weight of one instance under the current settings.
    static int stepsPerInstance();

public slots:
    void createSupport();

signals:
    void sig_generateCommand();
    void sig_generateFinish();
    void sig_cancelSupportTask();
    void sig_addInstanceSupport(TevkModelInstance* instance, spTevkGroup group, spSupportInstanceList list);
    // For each instance that the request went through without making a support, in its place
    // of sig_addInstanceSupport; reason is an EmptyReason.
    void sig_instanceWithoutSupports(TevkModelInstance* instance, int reason);

private:
    static int emptyReason(const TevkCreateSupportStrategy& strategy);

    QSharedPointer<QOpenGLContext> context;
    QSharedPointer<QOffscreenSurface> surface;
    QVector<TevkModelInstance*> instances; // not owned
    std::atomic_bool taskCanceled{false};
};
