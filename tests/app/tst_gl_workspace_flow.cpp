/*
 * Drives the workspace window through one long session and checks the result after each step. The
 * parent process starts its own executable again for each data row, and the child, recognised by
 * an environment variable, does the real work in `runFlow`. The steps there build on each other:
 * bounding boxes, the turned extent and the support count taken early are compared again after the
 * project is saved, cleared and reopened, so steps can't be reordered or dropped on their own. The
 * helpers above the class turn scene points into pixels, deliver input and measure the supports.
 */
#include "TevkColorSlider.h"
#include "TevkLayout.h"
#include "TevkModelInstance.h"
#include "TevkModelInstanceManager.h"
#include "TevkParseKcode.h"
#include "TevkPlateFit.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkProgressBar.h"
#include "TevkRotation.h"
#include "TevkSaveFileDialog.h"
#include "TevkSliceModelWidget.h"
#include "TevkSupportInstance.h"
#include "TevkSupportManager.h"
#include "TevkSupportUIContainer.h"
#include "TevkTestEnv.h"
#include "TevkUndoStack.h"
#include "TevkWorkspaceWindow.h"
#include "TevkWorldView.h"
#include "helper_workspace.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest/QtTest>

#include <cmath>

using namespace WorkspaceTesting;

namespace {

// Where a scene point shows in the view, in widget pixels (y down).
QPoint onScreen(TevkWorldView* view, const QVector3D& scenePoint)
{
    // The matrix yields window coordinates with y growing upwards, so y is subtracted from the
    // view height: in a view 600 high, a mapped y of 450 becomes widget y 150.
    const QVector3D window = view->obtainWorldViewTrayMVPWMatrix().map(scenePoint);
    return QPoint(qRound(window.x()), view->height() - qRound(window.y()));
}

// `buttons` is the state after the event, so a press and a move pass the left button and a release
// passes none. Delivery is synchronous: the view has handled the event when this returns.
void sendMouse(QWidget* target, QEvent::Type type, const QPoint& pos, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, pos, target->mapToGlobal(pos), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// Selecting everything first makes the keys replace the old value instead of being inserted into
// it. Return ends the edit, as it would for a user.
void typeInto(QDoubleSpinBox* field, const QString& text)
{
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

// With no supports this returns the largest float, not zero, so an empty plate can't pass for one
// whose feet touch z = 0.
float lowestSupportPoint(TevkSupportManager* supports)
{
    float lowest = std::numeric_limits<float>::max();
    // Held in a local so that both iterators come from the same container.
    const auto all = supports->getAllSupports();
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        if (!it.value())
            continue;
        for (const auto& part : *it.value())
            lowest = std::min(lowest, part->getBoundingBox().zMin);
    }
    return lowest;
}

// Adds up the parts in every entry; a null entry counts as zero.
int supportCount(TevkSupportManager* supports)
{
    int count = 0;
    const auto all = supports->getAllSupports();
    for (auto it = all.cbegin(); it != all.cend(); ++it)
        count += it.value() ? it.value()->size() : 0;
    return count;
}

} // namespace

// A person's way through the program: open a cube, see it, move it, turn it, give it supports,
// slice it and save the plate, with nothing but the window, key and mouse events and the answer
// seams.
class TestWorkspaceFlow : public QObject
{
    Q_OBJECT

private slots:
    // The row name is more than a label: `flow` passes it to the child process to select the same
    // row. `extension` is the suffix expected of the sliced job.
    void flow_data()
    {
        QTest::addColumn<QString>("printer");
        QTest::addColumn<QString>("extension");
        QTest::newRow("TORVU C") << "TORVU C"
                                 << "kcode";
        QTest::newRow("TORVU") << "TORVU"
                               << "kstl";
    }
    // Each row runs in a process of its own, as the program has one 3D view per process: the
    // support parts keep their OpenGL buffers for the life of the process.
    void flow()
    {
        QFETCH(QString, printer);
        QFETCH(QString, extension);
        // Marks the child. Without this branch each child would start another one without end.
        if (qEnvironmentVariableIsSet("TEVK_FLOW_ROW")) {
            runFlow(printer, extension);
            return;
        }
        QProcess row;
        // Both streams end up in one buffer, so the failure message below shows everything the
        // child printed.
        row.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TEVK_FLOW_ROW"), QStringLiteral("1"));
        row.setProcessEnvironment(env);
        row.start(QCoreApplication::applicationFilePath(), {QStringLiteral("flow:%1").arg(QTest::currentDataTag())});
        QVERIFY(row.waitForFinished(560000));
        const QByteArray output = row.readAll();
        // A crash shows up in the exit status and a failed check in the exit code, so both are
        // tested.
        QVERIFY2(row.exitStatus() == QProcess::NormalExit && row.exitCode() == 0, output.constData());
    }

private:
    // A failed check returns from this function only, which is enough because `flow` returns right
    // after calling it.
    void runFlow(const QString& printer, const QString& extension)
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        TevkPrinterTypeMgr::getInstance()->updatePrinterType(printer);
        Window w;
        BoxLog boxes;
        TevkLayout* page = w.layout();
        TevkWorldView* view = page->worldView();
        TevkModelInstanceManager* models = page->getModelInstanceManager();
        TevkSupportManager* supports = page->getSupportManager();
        QTest::qWait(100);
        // Reference picture taken before anything is loaded; the cube counts as drawn when its
        // pixel differs from this one.
        const QImage empty = view->grabFramebuffer();

        // Open: the cube stands at the plate centre and is drawn there.
        QVERIFY(w.open({QStringLiteral(TEVK_FIXTURES_DIR "/mesh/cube_binary.stl")}));
        QCOMPARE(models->getAllInstances().size(), 1);
        TevkModelInstance* cube = models->getAllInstances().first();
        // A copy, not a live view: it keeps the place before the drag, and `moved` is measured
        // against it.
        TevkBoundingBoxf box = cube->getBoundingBox();
        QVERIFY(qAbs(box.center().x()) < 0.5f && qAbs(box.center().y()) < 0.5f);
        QVERIFY(qAbs(box.zMin) < 1e-3f);
        const QImage drawn = view->grabFramebuffer();
        const QPoint centre = onScreen(view, QVector3D(0, 0, 5));
        QVERIFY(drawn.rect().contains(centre));
        QVERIFY2(drawn.pixel(centre) != empty.pixel(centre), "the cube is not drawn at the plate centre");

        // Position: a drag of the cube moves it over the plate.
        w.button("ToolMove")->click();
        QCOMPARE(page->operationMode(), 2);
        const QPoint from = onScreen(view, box.center());
        const QPoint to = from + QPoint(80, 0);
        sendMouse(view, QEvent::MouseButtonPress, from, Qt::LeftButton);
        // Eight moves of 10 pixels each, the last landing exactly on `to`, imitate a drag rather
        // than a single jump.
        for (int i = 1; i <= 8; ++i)
            sendMouse(view, QEvent::MouseMove, from + (to - from) * i / 8, Qt::LeftButton);
        sendMouse(view, QEvent::MouseButtonRelease, to, Qt::NoButton);
        const QVector3D moved = cube->getBoundingBox().center() - box.center();
        QVERIFY2(QVector2D(moved).length() > 2.0f, qPrintable(QString("moved %1 %2").arg(moved.x()).arg(moved.y())));
        QVERIFY(qAbs(moved.z()) < 1e-3f);
        QVERIFY(models->getSelectedInstance().contains(cube));

        // Rotation: 45° about Z typed into the panel.
        w.button("ToolRot")->click();
        auto* rotation = view->findChild<TevkRotation*>();
        QVERIFY(rotation && rotation->isVisible());
        // The fields are picked by position, the third being Z, so the count is checked before
        // indexing.
        const QList<QDoubleSpinBox*> angles = rotation->findChildren<QDoubleSpinBox*>();
        QCOMPARE(angles.size(), 3);
        typeInto(angles[2], QStringLiteral("45"));
        // A cube of side 10 turned by 45° spans 10·√2, about 14.14, along x. The value is used
        // again after reopening.
        const QVector3D turned = TevkPlateFit::extentOf(cube);
        QVERIFY2(qAbs(turned.x() - 10.0f * std::sqrt(2.0f)) < 0.05f, qPrintable(QString::number(turned.x())));

        // Supports: lift height 5, Generate; feet on the plate, one step.
        w.button("ToolSupport")->click();
        auto* panels = view->findChild<TevkSupportUIContainer*>();
        QVERIFY(panels && panels->isVisible());
        auto* lift = panels->findChild<QDoubleSpinBox*>(QStringLiteral("m_ModelHeight"));
        QVERIFY(lift);
        typeInto(lift, QStringLiteral("5"));
        QVERIFY(qAbs(cube->getBoundingBox().zMin - 5.0f) < 1e-3f);
        const int stepsBefore = page->undoStack()->count();
        panels->findChild<QPushButton*>(QStringLiteral("m_pBtnGenerateSupport"))->click();
        QVERIFY(QTest::qWaitFor([&] { return !page->isBusy(); }, 240000));
        QVERIFY(supportCount(supports) > 0);
        QVERIFY2(qAbs(lowestSupportPoint(supports)) < 0.01f, qPrintable(QString::number(lowestSupportPoint(supports))));
        // The expected count stops at 8: 3 steps become 4, but 8 stay 8.
        QCOMPARE(page->undoStack()->count(), std::min(8, stepsBefore + 1));
        const int supportParts = supportCount(supports);

        // Slice: the status bar shows the layers of the 15 mm plate; the job is where it says.
        w.button("ToolSlice")->click();
        // The spy must exist before the click, or a signal sent during it would be missed.
        QSignalSpy named(page, &TevkLayout::sliceFileNameChanged);
        page->findChild<QPushButton*>(QStringLiteral("sliceButton"))->click();
        QVERIFY(QTest::qWaitFor([&] { return named.count() > 0 && !page->isBusy(); }, 300000));
        const double thickness = page->colorSlider()->getSegmentList().first().thickness;
        // 15 is the lift of 5 plus the cube's 10. Rounding matters: a thickness stored as slightly
        // more than 0.1 gives 149.99…, which truncation would turn into 149 instead of 150.
        const int expectedLayers = int(std::lround(15.0 / thickness));
        const QString caption = page->progressBar()->getCaption();
        const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("Layers  (\\d+)$")).match(caption);
        QVERIFY2(match.hasMatch(), qPrintable(caption));
        // One layer of difference is tolerated, here and in the parsed job.
        QVERIFY2(qAbs(match.captured(1).toInt() - expectedLayers) <= 1, qPrintable(caption));
        const QString job = named.first().at(0).toString();
        QVERIFY2(QFileInfo(job).isFile(), qPrintable(job));
        QCOMPARE(QFileInfo(job).suffix(), extension);
        QCOMPARE(named.first().at(1).toString(), printer);
        if (extension == QLatin1String("kcode")) {
            TevkParseKcode reader(job);
            TevkParseKcode::Layers layers;
            // `layers` is filled by the parse, so it is dereferenced only after success.
            QVERIFY2(reader.executeParse(layers), qPrintable(reader.errorString()));
            QVERIFY(qAbs(layers->size() - expectedLayers) <= 1);
            QVERIFY(reader.parseTask());
            QCOMPARE(reader.getJobInfo().previewImage, QStringLiteral("preview.png"));
            QFile package(job);
            QVERIFY(package.open(QIODevice::ReadOnly));
            QVERIFY(package.readAll().contains("preview.png"));
        }

        // Save as without an extension: a ".tevk" that reopens with cube, placement and supports.
        const QVector3D placedCentre = cube->getBoundingBox().center();
        CROSS_OS_SetSaveFileDialogAnswer([&] { return dir.filePath(QStringLiteral("flow")); });
        w.button("MenuSaveAs")->click();
        QVERIFY(QTest::qWaitFor([&] { return !page->isBusy(); }, 60000));
        // The answer captures the local `dir` by reference, so it is removed before that goes out
        // of scope.
        CROSS_OS_SetSaveFileDialogAnswer(nullptr);
        const QString project = dir.filePath(QStringLiteral("flow.tevk"));
        QVERIFY(QFileInfo(project).isFile());

        // New Project changes the plate, which Slice mode refuses: leave it first, as a user does.
        w.button("ToolSlice")->click();
        QTRY_COMPARE(page->operationMode(), 0);
        boxes.answer(2); // New Project: "No", the plate goes without another save
        w.button("MenuNew")->click();
        QVERIFY(!models->hasInstance());
        QVERIFY(w.open({project}));
        QCOMPARE(models->getAllInstances().size(), 1);
        // Fetched afresh, since `cube` belongs to the plate that New Project cleared; the
        // comparisons below use values copied earlier.
        TevkModelInstance* reopened = models->getAllInstances().first();
        QVERIFY((reopened->getBoundingBox().center() - placedCentre).length() < 0.01f);
        QVERIFY(qAbs(TevkPlateFit::extentOf(reopened).x() - turned.x()) < 0.01f);
        QCOMPARE(supportCount(supports), supportParts);
        QCOMPARE(models->getSceneName(), project);
        // Exactly one box for the whole run, the New Project question. Any further message fails
        // here, with its text.
        QVERIFY2(boxes.shown().size() == 1, qPrintable(boxes.shown().join('\n')));
    }
};

TEVK_TEST_MAIN(TestWorkspaceFlow)
#include "tst_gl_workspace_flow.moc"
