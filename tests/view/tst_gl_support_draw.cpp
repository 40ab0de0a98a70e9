// Drawing supports by hand through the real view under Xvfb with Mesa: a press on the box and a
// drag down to the plate leaves one step and a support standing on a foot, a still click on the
// box leaves nothing, Esc drops a drawing, and with Alt held a press on the plate stands a column
// of no model there. A picture of the view after the drawings is left for the eye.
#include "TevkTestEnv.h"

#include "helper_support_rig.h"
#include "helper_supports.h"

#include "CustomDragDettachModelCommand.h"
#include "CustomDragSingleSupportCommand.h"
#include "TevkModelData.h"
#include "TevkModelInstance.h"
#include "TevkModelInstanceManager.h"
#include "TevkPositionAttitudeTransfrom.h"
#include "TevkSupportInstance.h"
#include "TevkSupportManager.h"
#include "TevkSupportParam.h"
#include "TevkSupportTreeData.h"
#include "TevkUndoStack.h"
#include "TevkWorldView.h"
#include "TevkWorldViewPrivate.h"
#include "TevkWorldViewTransfrom.h"

#include <QtMath>
#include <QtTest>
#include <cmath>

namespace {
using Entry = TevkModelInstanceManager::InstanceEntry;
using Record = TevkSupportTreeData;

} // namespace

class TestGlSupportDraw : public QObject
{
    Q_OBJECT
    Rig* rig = nullptr;

    static int partsOf(Rig& r, TevkModelInstance* m) { return r.supports()->getSupportsByInstance(m)->size(); }
    // A pixel of the box's front face that the hover pick finds on the model.
    static QPoint onFront(Rig& r)
    {
        const QPoint p = r.at({0, -10, 15});
        r.move(p);
        return r.view.viewPrivate()->modelHit ? p : QPoint(-1, -1);
    }

private slots:
    void initTestCase()
    {
        rig = new Rig;
        TevkSupportParam::Instance()->setFootHeight(1.0f, false);
        TevkSupportParam::Instance()->setGenerateLittleSupport(false);
    }
    void cleanupTestCase() { delete rig; }
    void init()
    {
        rig->reset();
        TevkSupportParam::Instance()->setEditModeStyle(TevkSupportParam::Advanced);
    }

    // A press on the box's front face and a drag down onto the plate: a foot under the cursor and
    // one step at once; the release adds nothing; undo takes the whole support away.
    void aDrawingFromTheBoxGetsAFootOnThePlate()
    {
        Rig& r = *rig;
        const QPoint front = onFront(r);
        QVERIFY(front.x() >= 0);
        const int parts = partsOf(r, r.model);
        r.press(front);
        QVERIFY(r.supports()->isGeneratingSupportByMouse());
        QCOMPARE(r.supports()->getGenSupModelMap().value(r.model)->size(), 4);
        const QPoint plate = r.at({0, -25, 0});
        r.move(front + QPoint(0, 10), Qt::LeftButton);
        r.move(plate, Qt::LeftButton);
        QCOMPARE(r.undo.count(), 1);
        QVERIFY(dynamic_cast<const CustomDragSingleSupportCommand*>(r.undo.command(0)));
        r.release(plate);
        QCOMPARE(r.undo.count(), 1);
        QCOMPARE(partsOf(r, r.model), parts + 5);
        QSharedPointer<TevkSupportTreeData> foot;
        for (const auto& n : *r.supports()->getSupportsByInstance(r.model))
            if (n->treeRelation()->type == TevkSupportTreeData::Foot && !r.chains[0].nodes.contains(n) &&
                !r.chains[1].nodes.contains(n))
                foot = n->treeRelation();
        QVERIFY(foot);
        QVERIFY(std::fabs(foot->endPoint.z()) < 1e-4f && std::fabs(foot->startPoint.z() - 1.001f) < 1e-4f);
        QVERIFY(std::fabs(foot->endPoint.y() + 25) < 0.5f);
        r.paint();
        r.view.grabFramebuffer().save(QStringLiteral("/tmp/draw-shot.png"));
        r.undo.undo();
        QCOMPARE(partsOf(r, r.model), parts);
        QVERIFY(r.supports()->getGenSupModelMap().isEmpty());
    }

    // A still click on the box, and Esc in the middle of a drawing, leave the scene as it was.
    void aClickOrEscLeavesTheSceneAsItWas()
    {
        Rig& r = *rig;
        const QPoint front = onFront(r);
        QVERIFY(front.x() >= 0);
        const int parts = partsOf(r, r.model);
        const int children = r.containerChildren();
        r.press(front);
        QCOMPARE(r.containerChildren(), children + 4);
        r.release(front);
        QCOMPARE(r.containerChildren(), children);
        QCOMPARE(partsOf(r, r.model), parts);
        QCOMPARE(r.undo.count(), 0);

        r.move(front);
        r.press(front);
        const QPoint sky(20, 20);
        r.move(sky, Qt::LeftButton); // hanging in the air: nothing recorded
        QCOMPARE(r.undo.count(), 0);
        QCOMPARE(r.containerChildren(), children + 4);
        QTest::keyClick(&r.view, Qt::Key_Escape);
        QCOMPARE(r.containerChildren(), children);
        QCOMPARE(partsOf(r, r.model), parts);
        QCOMPARE(r.undo.count(), 0);
        r.release(sky);
        QCOMPARE(r.containerChildren(), children);
    }

    // With Alt held a press on the plate stands a column of no model; it grows with the cursor and
    // the release records it as one free-standing support.
    void altStandsAColumnOnThePlate()
    {
        Rig& r = *rig;
        QKeyEvent alt(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
        QCoreApplication::sendEvent(&r.view, &alt);
        const QPoint spot = r.at({30, -20, 0});
        r.move(spot);
        r.press(spot);
        const spSupportInstanceList column = r.supports()->getGenSupTrayList();
        QVERIFY(column && column->size() == 2);
        const QSharedPointer<TevkSupportTreeData> body = column->first()->treeRelation();
        QVERIFY(std::fabs(body->startPoint.z() - 3.0f) < 1e-4f && std::fabs(body->endPoint.z() - 1.0f) < 1e-4f);
        r.move(r.at({30, -20, 12}), Qt::LeftButton);
        QVERIFY(std::isfinite(body->startPoint.z()));
        QVERIFY2(body->startPoint.z() > 5.0f, qPrintable(QString::number(double(body->startPoint.z()))));
        QVERIFY(std::fabs(body->startPoint.x() - body->endPoint.x()) < 1e-4f);
        r.release(r.at({30, -20, 12}));
        QKeyEvent altUp(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
        QCoreApplication::sendEvent(&r.view, &altUp);
        QCOMPARE(r.undo.count(), 1);
        QVERIFY(dynamic_cast<const CustomDragDettachModelCommand*>(r.undo.command(0)));
        QVERIFY(r.supports()->getDetachedSupports()->contains(column->first()));
        QVERIFY(!column->first()->instance());
        r.undo.undo();
        QVERIFY(!r.supports()->getDetachedSupports()->contains(column->first()));
    }
};

TEVK_TEST_MAIN(TestGlSupportDraw)
#include "tst_gl_support_draw.moc"
