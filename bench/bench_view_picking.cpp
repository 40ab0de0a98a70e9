// Picking in the 3D view on the heavy plate of the frame benchmark (six robots, 2000 supports):
// the time of one hover event in support editing (up to four renders: model pick, model
// triangles, support pick, support triangles) and in move mode (ring and billboard picks), of one
// rubber-band event over half the view, and of one click pick, each with the pick framebuffer
// kept at the widget size and made anew per pick; beside them a still frame of the same scene.
// The two framebuffer policies must give identical picks: the benchmark compares them over a grid.
//
//   bench_view_picking [--file robot.stl] [--events 40] [--supports 2000]
//
// Needs a display: scripts/bench runs it under xvfb-run with Mesa.
#include "BenchViewScene.h"

#include "TevkWorldViewPrivate.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>

#include <algorithm>
#include <cstdio>

namespace {
double median(QVector<double> values)
{
    if (values.isEmpty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double p95(QVector<double> values)
{
    if (values.isEmpty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[std::min(int(values.size()) - 1, int(values.size() * 95 / 100))];
}

template <typename F> QVector<double> timed(int count, QOpenGLFunctions* gl, F&& body)
{
    QVector<double> ms;
    QElapsedTimer timer;
    for (int i = 0; i < count + 2; ++i) {
        timer.start();
        body(i);
        gl->glFinish();
        if (i >= 2) // warm-up
            ms.append(double(timer.nsecsElapsed()) / 1e6);
    }
    return ms;
}

void line(const char* name, const QVector<double>& ms, double frame)
{
    std::printf("%-44s median %8.2f ms | p95 %8.2f ms | %5.2f x still frame\n", name, median(ms), p95(ms),
                median(ms) / std::max(frame, 1e-9));
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    BenchViewScene::Bench bench;
    if (!BenchViewScene::start(app, "--events", 40, bench))
        return 1;
    const int events = bench.options.repeats;
    const int supportCount = bench.options.supportCount;
    const BenchViewScene::EntryList& entries = bench.entries;
    BenchView& view = *bench.view;
    view.grabFramebuffer();
    view.makeCurrent();
    QOpenGLFunctions* gl = view.context()->functions();

    // Cursor positions over the first robot's top and over its supports, from the paint's matrices.
    const TevkBoundingBoxf box = entries[0]->instance->getBoundingBox();
    const QMatrix4x4 mvpw = view.obtainWorldViewTrayMVPWMatrix();
    auto toWidget = [&](const QVector3D& p) {
        const QVector3D w = mvpw.map(p);
        return QPoint(int(w.x()), view.height() - int(w.y()));
    };
    const QPoint overModel = toWidget(box.center());
    const QPoint overSupports = toWidget(QVector3D(-45, -45, 5));
    std::printf("scene: 6 robots, %d supports; 1200 x 800; LP_NUM_THREADS=%s; cursor %d,%d\n", supportCount,
                qPrintable(QProcessEnvironment::systemEnvironment().value("LP_NUM_THREADS", "unset")), overModel.x(),
                overModel.y());

    const QVector<double> still = timed(events, gl, [&](int) { view.paintGL(); });
    const double frame = median(still);
    line("still frame", still, frame);

    QVector<double> allocation = timed(events, gl, [&](int) {
        QOpenGLFramebufferObject fbo(view.size(), QOpenGLFramebufferObject::Depth);
        fbo.bind();
        gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        fbo.release();
    });
    line("  framebuffer made, bound and cleared", allocation, frame);

    auto hover = [&](const QPoint& a, const QPoint& b) {
        return [&view, a, b](int i) {
            QMouseEvent move(QEvent::MouseMove, (i % 2) ? a : b, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            view.mouseMoveEvent(&move);
        };
    };

    bool identical = true;
    for (bool keep : {true, false}) {
        view.setKeepPickFramebuffer(keep);
        std::printf("-- pick framebuffer %s\n", keep ? "kept at the widget size" : "made per pick");
        line("click pick (instance under the cursor)",
             timed(events, gl, [&](int) { view.getInstanceByScreen(overModel); }), frame);
        line("ray cast onto a model (two renders)",
             timed(events, gl,
                   [&](int) {
                       TevkModelInstance* instance = nullptr;
                       QVector3D point, normal;
                       view.getLineModelIntersection(overModel, instance, point, normal);
                   }),
             frame);

        view.onOperationModeChanged(6);
        line("hover, support editing (mode 6)", timed(events, gl, hover(overModel, overSupports)), frame);
        view.onOperationModeChanged(2);
        view.getModelInstanceManager()->selectInstanceWithClear(entries[0]->instance.data());
        view.grabFramebuffer();
        view.makeCurrent();
        line("hover, move mode (mode 2)", timed(events, gl, hover(overModel, overModel + QPoint(40, 0))), frame);
        view.getModelInstanceManager()->deselectAllInstances();
        view.onOperationModeChanged(0);

        // A band from the upper left to the middle of the view, moving by a pixel per event.
        const QPoint start(10, 10);
        QMouseEvent press(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        view.mousePressEvent(&press);
        line("rubber-band event over half the view",
             timed(events, gl,
                   [&](int i) {
                       QMouseEvent move(QEvent::MouseMove, QPoint(600 + i % 2, 790), Qt::NoButton, Qt::LeftButton,
                                        Qt::NoModifier);
                       view.mouseMoveEvent(&move);
                   }),
             frame);
        QMouseEvent release(QEvent::MouseButtonRelease, QPoint(600, 790), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        view.mouseReleaseEvent(&release);
        view.getModelInstanceManager()->deselectAllInstances();
        view.grabFramebuffer();
        view.makeCurrent();
    }

    // Same answers from both policies, over a grid across the plate.
    QVector<TevkModelInstance*> kept, fresh;
    for (bool keep : {true, false}) {
        view.setKeepPickFramebuffer(keep);
        for (int y = 20; y < view.height(); y += 60)
            for (int x = 20; x < view.width(); x += 60)
                (keep ? kept : fresh).append(view.getInstanceByScreen(QPoint(x, y)));
    }
    identical = kept == fresh;
    int hits = 0;
    for (TevkModelInstance* instance : kept)
        hits += instance ? 1 : 0;
    std::printf("picks over a %d-point grid identical with both policies: %s (%d on a model)\n", int(kept.size()),
                identical ? "yes" : "NO", hits);
    view.doneCurrent();
    return identical ? 0 : 2;
}
