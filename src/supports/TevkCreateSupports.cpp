#include "TevkCreateSupports.h"

#include "TevkCreateSupportStrategy.h"
#include "TevkFaceHitResources.h"
#include "TevkGeneralSupportFactory1.h"
#include "TevkModelInstance.h"
#include "TevkProgressHandler.h"
#include "TevkSupportParam.h"

#include <QCoreApplication>
#include <QDebug>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QThread>

#include <memory>

TevkCreateSupports::TevkCreateSupports(QObject* parent) : QObject(parent)
{
    // The results cross to the GUI thread by queued signals.
    qRegisterMetaType<TevkModelInstance*>("TevkModelInstance*");
    qRegisterMetaType<spTevkGroup>("spTevkGroup");
    qRegisterMetaType<spSupportInstanceList>("spSupportInstanceList");
}

TevkCreateSupports::~TevkCreateSupports() = default;

int TevkCreateSupports::stepsPerInstance()
{
    const TevkSupportParam* param = TevkSupportParam::Instance();
    return 35 + (param->supportStyle() == TevkSupportParam::Tree ? 5 : 0) - (param->hasConn() ? 0 : 5);
}

int TevkCreateSupports::emptyReason(const TevkCreateSupportStrategy& strategy)
{
    if (strategy.refused())
        return TooManyTriangles;
    // Lift height 0 puts the model's lowest point on the plate; a little above it is still on it.
    constexpr float kOnPlateMm = 0.01f;
    return strategy.modelBoxMin().z() < kOnPlateMm ? LiesOnPlate : NothingToSupport;
}

void TevkCreateSupports::createSupport()
{
    taskCanceled = false;
    std::unique_ptr<TevkProgressHandler> progress(TevkProgressHandler::create());
    progress->title = tr("Generating Supports: ");
    progress->step = 1;
    progress->stepCount = instances.size() * stepsPerInstance();
    progress->stepUpdate(1.0f);

    QOpenGLContext* gl = context.data();
    const bool current = gl && surface && gl->makeCurrent(surface.data());
    if (!current && !instances.isEmpty()) {
        // Without a current context no model can be sampled or tested for collisions: supports made
        // anyway could run through the model. Nothing is generated.
        qWarning() << "Support generation: no OpenGL context could be made current; nothing generated.";
        progress.reset();
        emit sig_generateFinish();
        return;
    }

    // The hit tests draw the models from buffers of this context: a mesh's own draw() writes
    // state that the view's drawing on the GUI thread uses.
    TevkFaceHitResources* hits = current ? TevkFaceHitResources::forCurrentContext() : nullptr;
    if (hits)
        hits->setOwnMeshBuffers(true);

    bool canceled = false;
    try {
        int c = 1;
        const int stepCount = progress->stepCount;
        auto report = [&](int value) {
            if (stepCount > 0)
                progress->stepUpdate(float(value));
        };
        for (TevkModelInstance* instance : qAsConst(instances)) {
            const TevkSupportParam* param = TevkSupportParam::Instance();
            TevkCreateSupportStrategy strategy;
            strategy.setCurrentModel(instance);
            strategy.setOpenGLContext(gl);
            strategy.setOpenGLSurface(surface.data());
            report(c + 1);
            strategy.getWorldPoints();
            report(c + 2);
            strategy.generateLowestPoints();
            report(c + 3);
            strategy.setTaskCanceled(taskCanceled);
            strategy.filterLowestPoints();
            report(c + 4);
            strategy.setTaskCanceled(taskCanceled);
            strategy.generateFacePoints();
            report(c + 9);
            strategy.setTaskCanceled(taskCanceled);
            report(c + 14);
            strategy.setTaskCanceled(taskCanceled);
            strategy.generateSupportTreeDatas();
            int b = c + 19;
            report(b);
            if (param->supportStyle() == TevkSupportParam::Tree) {
                strategy.setTaskCanceled(taskCanceled);
                strategy.makeTree();
                b = c + 24;
                report(b);
            }
            strategy.setTaskCanceled(taskCanceled);
            strategy.generateSupportFootTreeData();
            c = b + 5;
            report(c);
            if (param->hasConn()) {
                strategy.setTaskCanceled(taskCanceled);
                strategy.generateSupportConnectionTreeData();
                c = b + 10;
                report(c);
            }
            strategy.setTaskCanceled(taskCanceled);
            TevkGeneralSupportFactory1 factory;
            strategy.GenerateSupportsFromTreeData(&factory, true);
            c = c + 5;
            report(c);
            if (!strategy.supportInstanceList()->isEmpty())
                emit sig_addInstanceSupport(instance, strategy.supportContainer(), strategy.supportInstanceList());
            else
                emit sig_instanceWithoutSupports(instance, emptyReason(strategy));
        }
    } catch (WorkStatus) {
        canceled = true;
    }

    // The context is released and handed back to the GUI thread after every run, so that the
    // workspace can drop or replace it from there.
    if (hits)
        hits->dropMeshBuffers();
    if (gl) {
        if (current)
            gl->doneCurrent();
        if (gl->thread() == QThread::currentThread() && QCoreApplication::instance())
            gl->moveToThread(QCoreApplication::instance()->thread());
    }
    progress.reset();
    if (!canceled && !instances.isEmpty())
        emit sig_generateCommand();
    emit sig_generateFinish();
}
