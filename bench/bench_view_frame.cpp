// Frames of the 3D view with a heavy plate: six robots (the slicing benchmark's scene, 1,127,844
// triangles) and 2000 factory-made supports on a raft. Reports the median and 95th percentile
// per frame, still and while a standard-view animation plays, split into the CPU side of the
// paint (scene traversal, state resolution and command submission) and the wait for OpenGL to
// finish; beside it a bare loop that draws the same buffers with the same lit program and no
// scene graph.
//
//   bench_view_frame [--file robot.stl] [--frames 60] [--supports 2000] [--robots 6] [--shots DIR]
//
// With --robots 1 the drawing of the robots no longer hides the render traversal: the supports
// keep their 10,000 drawables while the vertex work of Mesa shrinks to a sixth.
//
// Needs a display: scripts/bench runs it under xvfb-run with Mesa (LP_NUM_THREADS is printed).
#include "BenchViewScene.h"

#include "BasicAnimationManager.h"
#include "TevkAnimation.h"
#include "TevkDrawable.h"
#include "TevkGroup.h"
#include "TevkModelInstance.h"
#include "TevkModelInstanceManager.h"
#include "TevkModelLoader.h"
#include "TevkProgram.h"
#include "TevkRenderInfo.h"
#include "TevkRenderSceneVistor.h"
#include "TevkSegmentsShowNode.h"
#include "TevkStateSet.h"
#include "TevkSupportInstance.h"
#include "TevkSupportManager.h"
#include "TevkTransform.h"
#include "TevkUpdateVisitor.h"
#include "TevkWorldView.h"
#include "TevkWorldViewPrivate.h"
#include "TevkWorldViewTransfrom.h"
#include "Uniform.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QProcessEnvironment>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace {
// Every drawable below a node with the model-view matrix it is drawn with.
class CollectDrawables : public TevkNodeVistor
{
public:
    explicit CollectDrawables(const QMatrix4x4& start) { m_stack.append(start); }
    using TevkNodeVistor::apply;
    void apply(TevkTransform& node) override
    {
        QMatrix4x4 m = m_stack.last();
        node.computeLocalToWorldMatrix(m);
        m_stack.append(m);
        traverse(node);
        m_stack.removeLast();
    }
    void apply(TevkDrawable& node) override
    {
        QMatrix4x4 m = m_stack.last();
        node.computeDrawMatrix(m);
        drawables.append({&node, m});
    }
    QVector<QPair<TevkDrawable*, QMatrix4x4>> drawables;

private:
    QVector<QMatrix4x4> m_stack;
};

struct Stats
{
    QVector<double> cpu, gl, total; // ms per frame
    QVector<double> thread;         // ms of this thread's processor time in the "cpu" part
};

// This thread's processor time: unlike the wall clock it does not count the time the thread waits
// for a core, which on the shared machine swamps the milliseconds compared here.
qint64 threadNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The bare loop's draws, a function of its own so that an instruction count (callgrind
// --toggle-collect) can take it apart from the view's paint.
__attribute__((noinline)) void drawBare(QOpenGLShaderProgram* lit,
                                        const QVector<QPair<TevkDrawable*, QMatrix4x4>>& bare, TevkRenderInfo& info)
{
    for (const auto& item : bare) {
        lit->setUniformValue("modelView", item.second);
        item.first->draw(info);
    }
}

double percentile(QVector<double> values, double p)
{
    if (values.isEmpty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const int index = std::min(int(values.size()) - 1, int(std::ceil(p * values.size())) - 1);
    return values[std::max(0, index)];
}

void report(const char* name, const Stats& s)
{
    std::printf("%-26s median %7.2f ms (cpu %7.2f, gl %7.2f) | p95 %7.2f ms (cpu %7.2f, gl %7.2f) | %d frames\n", name,
                percentile(s.total, 0.5), percentile(s.cpu, 0.5), percentile(s.gl, 0.5), percentile(s.total, 0.95),
                percentile(s.cpu, 0.95), percentile(s.gl, 0.95), int(s.total.size()));
}

double ms(qint64 ns)
{
    return double(ns) / 1e6;
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    BenchViewScene::Bench bench;
    if (!BenchViewScene::start(app, "--frames", 60, bench))
        return 1;
    const QString file = bench.options.file;
    const int frames = bench.options.repeats;
    const int supportCount = bench.options.supportCount;
    const int robotCount = bench.options.robotCount;
    BenchView& view = *bench.view;
    TevkWorldViewPrivate* d = view.viewPrivate();

    const QString threads = QProcessEnvironment::systemEnvironment().value("LP_NUM_THREADS", "unset");
    std::printf("scene: %d robots (%s), %d supports; 1200 x 800; LP_NUM_THREADS=%s; renderer %s\n", robotCount,
                qPrintable(QFileInfo(file).fileName()), supportCount, qPrintable(threads),
                view.context() ? reinterpret_cast<const char*>(view.context()->functions()->glGetString(GL_RENDERER))
                               : "none");

    view.makeCurrent();
    QOpenGLFunctions* gl = view.context()->functions();
    QElapsedTimer timer;

    // Warm-up: buffers are uploaded at the first draw.
    for (int i = 0; i < 3; ++i) {
        view.paintGL();
        gl->glFinish();
    }

    auto frame = [&](Stats& stats) {
        timer.start();
        const qint64 threadStart = threadNs();
        view.paintGL();
        stats.thread.append(ms(threadNs() - threadStart));
        const qint64 cpu = timer.nsecsElapsed();
        gl->glFinish();
        const qint64 all = timer.nsecsElapsed();
        stats.cpu.append(ms(cpu));
        stats.gl.append(ms(all - cpu));
        stats.total.append(ms(all));
    };

    // --shots DIR: what a user sees instead of figures. The camera turned by a right-button drag,
    // a support selected in the support mode, a robot moved: each as the view draws it by the
    // replayed list and as a walk of the scene draws it, saved and compared.
    const int shotsAt = QCoreApplication::arguments().indexOf("--shots");
    if (shotsAt > 0 && shotsAt + 1 < QCoreApplication::arguments().size()) {
        const QString dir = QCoreApplication::arguments().at(shotsAt + 1);
        auto shot = [&](const QString& name) {
            view.grabFramebuffer();
            view.grabFramebuffer(); // records (the camera rests)
            const quint64 replays = d->renderVisitor->replayedListCount();
            const QImage replayed = view.grabFramebuffer();
            const bool didReplay = d->renderVisitor->replayedListCount() > replays;
            d->renderVisitor->setKeepsRenderLists(false);
            const QImage walked = view.grabFramebuffer();
            d->renderVisitor->setKeepsRenderLists(true);
            replayed.save(dir + "/" + name + ".png");
            walked.save(dir + "/" + name + "_walked.png");
            std::printf("%-18s replayed %s, same pixels as a walk: %s\n", qPrintable(name), didReplay ? "yes" : "no",
                        replayed == walked ? "yes" : "NO");
        };
        shot("start");
        QMouseEvent press(QEvent::MouseButtonPress, QPoint(600, 400), Qt::RightButton, Qt::RightButton, Qt::NoModifier);
        view.mousePressEvent(&press);
        for (int i = 1; i <= 10; ++i) {
            QMouseEvent move(QEvent::MouseMove, QPoint(600 + 12 * i, 400 + 5 * i), Qt::NoButton, Qt::RightButton,
                             Qt::NoModifier);
            view.mouseMoveEvent(&move);
            view.grabFramebuffer();
        }
        QMouseEvent release(QEvent::MouseButtonRelease, QPoint(720, 450), Qt::RightButton, Qt::NoButton,
                            Qt::NoModifier);
        view.mouseReleaseEvent(&release);
        shot("turned");
        view.onOperationModeChanged(6);
        shot("support_mode");
        TevkSupportInstance* support = nullptr;
        for (const QSharedPointer<TevkNode>& child : d->instanceContainer->getChildren()) {
            auto* group = dynamic_cast<TevkGroup*>(child.data());
            for (unsigned int i = 0; group && !support && i < group->getNumChildren(); ++i)
                support = dynamic_cast<TevkSupportInstance*>(group->getChild(i).data());
        }
        if (support)
            d->supportManager->onSelectedSupport(support);
        shot("support_selected");
        view.onOperationModeChanged(0);
        TevkModelInstance* robot = bench.entries.value(std::min(3, int(bench.entries.size()) - 1))->instance.data();
        robot->setPosition(robot->getPosition() + QVector3D(0, 25, 0));
        shot("robot_moved");
        view.doneCurrent();
        return 0;
    }

    // Animating: the tick's update traversal, then the paint, at simulated clock times through a
    // 0.3 s move, restarted as it ends.
    Stats animating;
    QVector<double> update;
    double now = 0.0;
    int started = 0;
    for (int i = 0; i < frames; ++i) {
        if (!d->currentAnimation || !d->animationManager->isPlaying(d->currentAnimation.data())) {
            (started++ % 2 ? view.TopView() : view.BottomView());
            now = d->currentAnimation->getStartTime();
        }
        now += 0.016;
        timer.start();
        d->updateVisitor->setSimulationTime(now);
        d->sceneRoot->accept(*d->updateVisitor);
        update.append(ms(timer.nsecsElapsed()));
        frame(animating);
    }

    // The bare loop: the same drawables and buffers, the lit program bound once with the
    // container's uniforms, one model-view upload per drawable, no state sets.
    // Models and supports: everything below the container, with the camera's matrix.
    QMatrix4x4 modelView;
    modelView.translate(0, 0, -500);
    d->camera->computeLocalToWorldMatrix(modelView);
    CollectDrawables collect(modelView);
    d->instanceContainer->accept(collect);
    const QVector<QPair<TevkDrawable*, QMatrix4x4>> bare = collect.drawables;
    auto* programAttribute =
        static_cast<TevkProgram*>(d->instanceContainer->getStateSet()->getAttribute(TevkStateAttribute::PROGRAM));
    QOpenGLShaderProgram* lit = programAttribute->getShaderProgram().data();
    const QMatrix4x4 projection = view.computeProjectionMatrix();
    TevkRenderInfo info;
    info.setProgram(lit);
    info.setRenderVistor(d->renderVisitor.data());
    // Still frames and bare frames interleaved, so that both see the same load of the machine.
    // With changing set, each still frame follows a change below the container (a hover, a
    // selection) under a resting camera: it walks the container and records its render list anew.
    auto interleaved = [&](Stats& still, Stats& bareStats, bool changing) {
        for (int i = 0; i < frames + 3; ++i) {
            Stats scratch;
            if (changing)
                d->instanceContainer->renderChanged();
            frame(i < 3 ? scratch : still);
            timer.start();
            const qint64 threadStart = threadNs();
            gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            gl->glEnable(GL_DEPTH_TEST);
            lit->bind();
            const TevkStateSet::UniformList& uniforms = d->instanceContainer->getStateSet()->getUniformList();
            for (auto it = uniforms.constBegin(); it != uniforms.constEnd(); ++it)
                it.value().first->accept(*lit);
            lit->setUniformValue("projection", projection);
            drawBare(lit, bare, info);
            const qint64 threadCpu = threadNs() - threadStart;
            const qint64 cpu = timer.nsecsElapsed();
            gl->glFinish();
            const qint64 all = timer.nsecsElapsed();
            if (i < 3)
                continue; // warm-up
            bareStats.thread.append(ms(threadCpu));
            bareStats.cpu.append(ms(cpu));
            bareStats.gl.append(ms(all - cpu));
            bareStats.total.append(ms(all));
        }
    };
    Stats still, bareStats;
    interleaved(still, bareStats, false);
    Stats changed, bareChanged;
    interleaved(changed, bareChanged, true);

    // The same two loops with a program that puts every vertex outside the clip volume, in place
    // of the lit one: Mesa then has next to no vertex or pixel work, and what is left of a still
    // frame over the bare loop is the scene graph's own walk and state handling (and the few
    // draws outside the container: plate, indicators).
    QSharedPointer<QOpenGLShaderProgram> nothing = QSharedPointer<QOpenGLShaderProgram>::create();
    // Every uniform the lit program uses stays in use, so that the uploads still reach Mesa.
    nothing->addShaderFromSourceCode(
        QOpenGLShader::Vertex, "#version 120\n"
                               "attribute vec3 a_position;\n"
                               "attribute vec3 a_normal;\n"
                               "uniform mat4 modelView;\n"
                               "uniform mat4 projection;\n"
                               "uniform int mirror;\n"
                               "struct Material { vec3 ambient; vec3 diffuse; vec3 specular; float shininess;"
                               " float transparent; };\n"
                               "struct Light { vec3 ambient; vec3 diffuse; vec3 specular; };\n"
                               "uniform Material material;\n"
                               "uniform Light light;\n"
                               "varying vec4 colour;\n"
                               "void main() {\n"
                               "  gl_Position = vec4(2.0, 2.0, 2.0, 1.0);\n"
                               "  colour = vec4(material.ambient * light.ambient + material.diffuse * light.diffuse"
                               " + material.specular * light.specular * material.shininess, material.transparent);\n"
                               "  if (mirror == 12345)\n"
                               "    gl_Position = projection * modelView * vec4(a_position + a_normal, 1.0);\n"
                               "}\n");
    nothing->addShaderFromSourceCode(QOpenGLShader::Fragment, "#version 120\n"
                                                              "varying vec4 colour;\n"
                                                              "void main() { gl_FragColor = colour; }\n");
    Stats stillEmpty, bareEmpty;
    if (nothing->link()) {
        const QSharedPointer<QOpenGLShaderProgram> kept = programAttribute->getShaderProgram();
        programAttribute->setShaderProgram(nothing);
        lit = nothing.data();
        info.setProgram(lit);
        interleaved(stillEmpty, bareEmpty, false);
        programAttribute->setShaderProgram(kept);
    }
    view.doneCurrent();

    std::printf("drawables in the container: %d\n", int(bare.size()));
    // Still frames replay the render list kept for the container; each move of the camera
    // records it anew once the camera rests.
    std::printf("render lists: %llu recorded, %llu replayed\n",
                (unsigned long long)d->renderVisitor->recordedListCount(),
                (unsigned long long)d->renderVisitor->replayedListCount());
    report("still frame", still);
    report("animating frame", animating);
    std::printf("%-26s median %7.3f ms | p95 %7.3f ms\n", "  update traversal", percentile(update, 0.5),
                percentile(update, 0.95));
    report("bare loop, same buffers", bareStats);
    report("after a change (records)", changed);
    const double ratio = percentile(still.total, 0.5) / std::max(1e-9, percentile(bareStats.total, 0.5));
    std::printf("still / bare (medians): %.3f\n", ratio);
    // What the scene graph adds on the CPU: walking the tree, resolving state sets, uploading
    // uniforms per drawable; the bare loop submits the same draws without it.
    std::printf("traversal (still cpu - bare cpu, medians): %.2f ms\n",
                percentile(still.cpu, 0.5) - percentile(bareStats.cpu, 0.5));
    std::printf("frame after a change - its bare frames (cpu medians): %.2f ms\n",
                percentile(changed.cpu, 0.5) - percentile(bareChanged.cpu, 0.5));
    std::printf("thread cpu time medians: still %.2f, bare %.2f ms, traversal %.2f ms; after a change %.2f, its bare "
                "%.2f ms, walk and recording %.2f ms\n",
                percentile(still.thread, 0.5), percentile(bareStats.thread, 0.5),
                percentile(still.thread, 0.5) - percentile(bareStats.thread, 0.5), percentile(changed.thread, 0.5),
                percentile(bareChanged.thread, 0.5),
                percentile(changed.thread, 0.5) - percentile(bareChanged.thread, 0.5));
    report("still, clipped program", stillEmpty);
    report("bare, clipped program", bareEmpty);
    std::printf("traversal, clipped program (still cpu - bare cpu): median %.2f ms, p95 %.2f ms\n",
                percentile(stillEmpty.cpu, 0.5) - percentile(bareEmpty.cpu, 0.5),
                percentile(stillEmpty.cpu, 0.95) - percentile(bareEmpty.cpu, 0.95));
    std::printf("thread cpu time medians, clipped program: still %.2f, bare %.2f ms; traversal %.2f ms\n",
                percentile(stillEmpty.thread, 0.5), percentile(bareEmpty.thread, 0.5),
                percentile(stillEmpty.thread, 0.5) - percentile(bareEmpty.thread, 0.5));
    return 0;
}
