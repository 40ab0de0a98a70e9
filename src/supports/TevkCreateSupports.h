#pragma once

#include "TevkSceneHandles.h"

#include <QObject>
#include <QSharedPointer>
#include <QVector>

#include <atomic>

class QOffscreenSurface;
class QOpenGLContext;
class TevkModelInstance;

// The worker of automatic support generation: lives on the workspace worker thread and gives
// each instance of a request its supports, one fresh strategy per instance, handing each
// instance's nodes to the support manager by a queued signal. Ends every request with exactly
// one sig_generateFinish(); sig_generateCommand() before it only when the request ran to its end.
class TevkCreateSupports : public QObject
{
    Q_OBJECT
public:
    // Thrown by a stage that sees the cancel flag; only createSupport() catches it.
    enum WorkStatus
    {
        Canceled = 0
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

private:
    QSharedPointer<QOpenGLContext> context;
    QSharedPointer<QOffscreenSurface> surface;
    QVector<TevkModelInstance*> instances; // not owned
    std::atomic_bool taskCanceled{false};
};
