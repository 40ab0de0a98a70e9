// The layer editor and the slicer agree: the ranges the bar sends (queued, to the worker on its
// own thread) are sliced into exactly the layers whose numbers the bar shows.
#include "TevkColorSlider.h"
#include "TevkGroup.h"
#include "TevkHalfEdgeBuilder.h"
#include "TevkModelData.h"
#include "TevkModelInstance.h"
#include "TevkModelInstanceManager.h"
#include "TevkSliceConfigureModel.h"
#include "TevkSliceWoker.h"
#include "TevkTestEnv.h"

#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <cmath>

namespace {

// A closed 10 mm cube standing on the plate, faces wound outward.
QSharedPointer<TevkModelData> cube()
{
    auto vertices = QSharedPointer<QVector<QVector3D>>::create();
    // The bits of i pick the corner: bit 0 chooses x, bit 1 y and bit 2 z. Corner 5 (binary 101)
    // is therefore (5, -5, 10). The triangle indices below rely on this numbering.
    for (int i = 0; i < 8; ++i)
        vertices->append(QVector3D(i & 1 ? 5.0f : -5.0f, i & 2 ? 5.0f : -5.0f, i & 4 ? 10.0f : 0.0f));
    const QVector<unsigned int> indices = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                           2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    auto halfEdges = QSharedPointer<std::vector<HalfEdge>>::create();
    bool closed = true;
    TevkHalfEdgeBuilder::build(indices.constData(), indices.size(), unsigned(vertices->size()), *halfEdges, nullptr,
                               closed);
    auto data = QSharedPointer<TevkModelData>::create();
    data->setVertexArray(vertices);
    data->setHalfEdgeArray(halfEdges);
    return data;
}

// down and up are fractions of the model height, not millimetres; only thickness is in
// millimetres. The fields from exposure on are filled in but no check reads them.
SliceSegment range(double down, double up, double thickness)
{
    SliceSegment s;
    s.downRatio = down;
    s.upRatio = up;
    s.thickness = thickness;
    s.exposure = 2.0f;
    s.cooldown = 1;
    s.speed = 3;
    s.height = 5;
    s.infill = 10;
    return s;
}

} // namespace

class TestColorSliderSlicer : public QObject
{
    Q_OBJECT
private slots:
    void barAndSlicerAgree()
    {
        // A queued connection copies its arguments into an event, so the type must be known to the
        // meta-object system before the first emission.
        qRegisterMetaType<SliderInfo>("SliderInfo");
        TevkModelInstanceManager manager;
        manager.setInstanceContainerNode(QSharedPointer<TevkGroup>::create());
        TevkSliceConfigureModel model;
        TevkColorSlider bar(nullptr, &model);
        bar.setFixedHeight(390);
        manager.registerAllBoundingBoxChangedListener(&bar);

        auto* worker = new TevkSliceWoker;
        worker->setModelInstanceManager(&manager);
        QThread thread;
        worker->moveToThread(&thread);
        connect(&bar, &TevkColorSlider::sliderInfoChanged, worker, &TevkSliceWoker::onSliderInfoChanged);
        QVector<TevkSliceWoker::SliceTaskInfo> finished;
        QVector<int> failed;
        // With this as context the lambdas run in the test's thread, so both lists are touched by
        // one thread only. They fill while the wait below spins the event loop.
        connect(worker, &TevkSliceWoker::sliceWorkFinished, this,
                [&](const TevkSliceWoker::SliceTaskInfo& info) { finished << info; });
        connect(worker, &TevkSliceWoker::sliceWorkFailed, this, [&](int code) { failed << code; });
        thread.start();

        // The plate's height reaches the bar from the instance manager.
        auto entry = QSharedPointer<TevkModelInstanceManager::InstanceEntry>::create();
        entry->instance = QSharedPointer<TevkModelInstance>::create();
        entry->instance->addChild(cube());
        entry->name = "cube.stl";
        manager.internalAddInstanceList({entry});
        QCOMPARE(bar.modelHeight(), 10.0);

        // On the 10 mm cube this is 0.015, so the first range ends at 0.15 mm, after exactly three
        // layers of 0.05 mm.
        const double first = 3 * 0.05 / 10.0;
        QVERIFY(bar.setSegmentList({range(0.0, first, 0.05), range(first, 0.5, 0.1), range(0.5, 1.0, 0.05)}));
        bar.setSelected(2);
        // From 0.15 mm to 5 mm are 48.5 layers of 0.1 mm. The started layer counts whole, so the
        // range takes 49 and handle 2 stands at 3 + 49 = 52.
        QCOMPARE(int(bar.handleLayerNum()), 52);
        // Queued behind the ranges: events of equal priority for one receiver arrive in posting
        // order, so the worker has the ranges before it slices.
        QMetaObject::invokeMethod(worker, "onSlicingModel", Qt::QueuedConnection);
        // Either outcome ends the wait, so a failed slice shows up at once instead of running into
        // the timeout.
        QTRY_COMPARE_WITH_TIMEOUT(finished.size() + failed.size(), 1, 60000);
        QMetaObject::invokeMethod(worker, "deleteLater", Qt::QueuedConnection);
        thread.quit();
        thread.wait();
        manager.unregisterAllBoundingBoxChangedListener(&bar);

        // Exactly one result arrived, so an empty failure list also guarantees that
        // finished.first() exists.
        QCOMPARE(failed, QVector<int>());
        const QVector<TevkSliceWoker::LayerInfo>& layers = *finished.first().layers;
        // Layer 52 ends at 0.15 + 4.9 = 5.05 mm, which leaves 4.95 mm or 99 layers of 0.05 mm: 52
        // + 99 = 151.
        QCOMPARE(layers.size(), 151);
        // The thickness changes exactly after layer 3 and after layer 52, the number of handle 2.
        for (int i = 0; i < layers.size(); ++i) {
            // i counts from 0, so i = 3 to 51 are layers 4 to 52, the 0.1 mm ones.
            const float expected = (i < 3 || i >= 52) ? 0.05f : 0.1f;
            QVERIFY2(std::abs(layers.at(i).thickness - expected) < 1e-6f,
                     qPrintable(QString("layer %1: %2").arg(i + 1).arg(layers.at(i).thickness)));
        }
    }
};

TEVK_TEST_MAIN(TestColorSliderSlicer)
#include "tst_color_slider_slicer.moc"
