// The layer editor drives the 3D view: its ranges colour the model at their heights and the
// height line follows the selected handle.
#include "TevkColorSlider.h"
#include "TevkMessageBox.h"
#include "TevkModelInstance.h"
#include "TevkModelInstanceManager.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkSegmentsShowNode.h"
#include "TevkSliceConfigureModel.h"
#include "TevkSupportManager.h"
#include "TevkTestEnv.h"
#include "TevkUndoStack.h"
#include "TevkWorldView.h"
#include "TevkWorldViewPrivate.h"
#include "TevkWorldViewTransfrom.h"
#include "helper_view.h"

#include <QtTest>

namespace {

SliceSegment range(double down, double up, double thickness)
{
    SliceSegment s;
    s.downRatio = down;
    s.upRatio = up;
    s.thickness = thickness;
    return s;
}

QString text(const QColor& c)
{
    return QString("(%1, %2, %3) hue %4").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.hsvHue());
}

// All three channels must exceed 150. The range colours used below have red values of 128, 1 and
// 148, so as specified none of them passes for the line.
bool white(const QColor& c)
{
    return c.red() > 150 && c.green() > 150 && c.blue() > 150;
}

} // namespace

class TestGlColorSliderView : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Every message box gets the answer 1 from the hook, so the run does not depend on
        // somebody clicking.
        TevkMessageBox::setAnswerHook([](TevkMessageBox&) { return 1; });
    }

    void rangesColourTheModelAndTheLineFollowsTheHandle()
    {
        TevkPrinterTypeMgr::getInstance()->updatePrinterType("TORVU");
        // Declared before the view, so it is destroyed after the two managers that are given its
        // address.
        TevkUndoStack stack;
        TevkWorldView view;
        view.resize(1200, 600);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        TevkWorldViewPrivate* d = view.viewPrivate();
        view.getModelInstanceManager()->setUndoRedoStack(&stack);
        view.getSupportManager()->setUndoRedoStack(&stack);
        // Seen from the front: the box's face y = -10 towards the viewer.
        d->camera->setPosition(QVector3D());
        // A turn of 270 degrees about X carries +Z to +Y and -Y to +Z, so model height runs up the
        // screen and the probed face points at the eye.
        d->camera->setAttitude(QQuaternion::fromAxisAndAngle(1, 0, 0, 270));

        TevkSliceConfigureModel model;
        TevkColorSlider bar(nullptr, &model);
        bar.setFixedHeight(390);
        // Must come before the box is added, since the bar learns the height of 40 mm through this
        // registration and its ratios are fractions of that height.
        view.getModelInstanceManager()->registerAllBoundingBoxChangedListener(&bar);
        connect(&bar, &TevkColorSlider::sliderShowInfoChanged, &view, &TevkWorldView::onSliderShowInfoChanged);
        connect(&bar, &TevkColorSlider::handleHeightChanged, &view, &TevkWorldView::onWhiteLineHeightChanged);
        view.onOperationModeChanged(7);

        auto entry = QSharedPointer<TevkModelInstanceManager::InstanceEntry>::create();
        entry->instance = drawableBox(QVector3D(-10, -10, 0), QVector3D(10, 10, 40));
        entry->name = "box.stl";
        view.getModelInstanceManager()->addInstanceEntryListWithoutLocation({entry});
        QCOMPARE(bar.modelHeight(), 40.0);
        // 0.05 mm (purple) to 10 mm, 0.1 mm (blue) to 25 mm, 0.2 mm (olive) to the top.
        QVERIFY(bar.setSegmentList({range(0, 0.25, 0.05), range(0.25, 0.625, 0.1), range(0.625, 1, 0.2)}));
        bar.setSelected(-1);

        // Colour on the middle of the front face at height z. Each call grabs a new frame, so it
        // shows the latest state of the bar. Window y counts from the bottom but image rows from
        // the top, hence the flip: in a 600 row frame y = 0 is row 599.
        const auto at = [&](float z) {
            const QImage frame = view.grabFramebuffer();
            const QVector3D window = view.obtainWorldViewTrayMVPWMatrix().map(QVector3D(0, -10, z));
            return frame.pixelColor(int(window.x()), frame.height() - 1 - int(window.y()));
        };
        struct Probe
        {
            // Height in mm, well inside one range so that no boundary is near: 5 lies in 0 to 10,
            // 17 in 10 to 25 and 33 in 25 to 40.
            float z;
            int hue; // of the range's colour
        };
        for (const Probe& p : {Probe{5, QColor(128, 84, 192).hsvHue()}, Probe{17, QColor(1, 148, 200).hsvHue()},
                               Probe{33, QColor(148, 161, 83).hsvHue()}}) {
            const QColor c = at(p.z);
            // Hue is compared rather than RGB because shading mainly changes brightness. The
            // expected hues are roughly 264, 196 and 70, so a tolerance of 15 cannot confuse two
            // ranges.
            QVERIFY2(std::abs(c.hsvHue() - p.hue) < 15, qPrintable(QString("z %1: %2").arg(p.z).arg(text(c))));
        }
        // No handle selected: no line.
        QVERIFY(!white(at(25)) && !white(at(10)));
        // Handle 2 is the lower edge of the third range: 0.625 * 40 = 25 mm. The probe at 28 shows
        // that the line is narrow and does not whiten the range above it.
        bar.setSelected(2);
        QVERIFY2(white(at(25)), qPrintable(text(at(25))));
        QVERIFY(!white(at(28)));
        // Handle 1 sits at 0.25 * 40 = 10 mm. The line has to appear there and also vanish from
        // 25, so a line left behind would fail.
        bar.setSelected(1);
        QVERIFY2(white(at(10)), qPrintable(text(at(10))));
        QVERIFY(!white(at(25)));
        bar.setSelected(-1);
        QVERIFY(!white(at(10)));
        // The bar is declared after the view and so destroyed first; the manager must not keep a
        // pointer to it.
        view.getModelInstanceManager()->unregisterAllBoundingBoxChangedListener(&bar);
    }
};

TEVK_TEST_MAIN(TestGlColorSliderView)
#include "tst_gl_color_slider_view.moc"
