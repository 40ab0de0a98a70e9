#include "TevkEventHub.h"
#include "TevkLayout.h"
#include "TevkModelInstance.h"
#include "TevkModelInstanceManager.h"
#include "TevkModelItemWidget.h"
#include "TevkModelManager.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkProgressBar.h"
#include "TevkSupportManager.h"
#include "TevkSupportUIContainer.h"
#include "TevkTestEnv.h"
#include "TevkUndoStack.h"
#include "TevkWorkspaceWindow.h"
#include "TevkWorldView.h"
#include "helper_workspace.h"

#include <QCheckBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest/QtTest>

using namespace WorkspaceTesting;

namespace {

void typeInto(QDoubleSpinBox* field, const QString& text)
{
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

int supportCount(TevkSupportManager* supports, TevkModelInstance* instance)
{
    const spSupportInstanceList list = supports->getSupportsByInstance(instance);
    return list ? list->size() : 0;
}

// Where the pictures of the run go: TEVK_SCREENSHOT_DIR when set, else nowhere.
void saveShot(const QPixmap& shot, const QString& name)
{
    const QString dir = qEnvironmentVariable("TEVK_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    QVERIFY(shot.save(QDir(dir).filePath(name)));
}

} // namespace

// Generate Supports in the window: the Model List while the worker builds the supports, and a run
// that makes nothing.
class TestWorkspaceGenerate : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }
    static TevkModelInstanceManager* manager(const Window& w) { return w.layout()->getModelInstanceManager(); }

    // Opens the support panel, sets the lift height of the selection and presses Generate.
    static void generate(Window& w, const QString& lift)
    {
        w.button("ToolSupport")->click();
        auto* panels = w.layout()->worldView()->findChild<TevkSupportUIContainer*>();
        QVERIFY(panels && panels->isVisible());
        typeInto(panels->findChild<QDoubleSpinBox*>(QStringLiteral("m_ModelHeight")), lift);
        panels->findChild<QPushButton*>(QStringLiteral("m_pBtnGenerateSupport"))->click();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        TevkPrinterTypeMgr::getInstance()->updatePrinterType(QStringLiteral("TORVU"));
        writeBoxStl(path("plate.stl"), QVector3D(60, 60, 4));
        writeBoxStl(path("cube.stl"), QVector3D(10, 10, 10));
    }

    // While the worker builds the supports of a large model, nothing in the Model List reaches
    // the plate: a click selects nothing (no selection step, which could drop the oldest undo
    // step and free the supports it holds), the box hides nothing, Duplicate copies nothing and
    // Delete deletes nothing; nor does Ctrl+Z with the list focused. Afterwards it works again,
    // and a Duplicate copies the new supports.
    void modelListWhileGenerating()
    {
        Window w;
        BoxLog boxes;
        TevkLayout* page = w.layout();
        TevkModelInstanceManager* models = manager(w);
        QVERIFY(w.open({path("plate.stl"), path("cube.stl")}));
        QCOMPARE(models->getAllInstances().size(), 2);
        TevkModelInstance* large = models->getAllInstances().at(0);
        TevkModelInstance* cube = models->getAllInstances().at(1);
        models->selectInstanceWithClear(large);
        w.button("ToolModelManageList")->click();
        TevkModelManager* panel = page->modelManager();
        QVERIFY(QTest::qWaitForWindowExposed(panel));
        QListWidget* list = panel->listWidget();
        QVERIFY(list->isEnabled());

        generate(w, QStringLiteral("5"));
        QVERIFY(page->isBusy());
        const int steps = page->undoStack()->count();
        const int index = page->undoStack()->index();

        // Each through the real widgets, as a person would.
        QVERIFY(!list->isEnabled());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualItemRect(list->item(1)).center());
        QTest::mouseClick(panel->rowOf(cube)->findChild<QCheckBox*>(QStringLiteral("checkBox")), Qt::LeftButton);
        panel->procInstancesCopy();   // the row menu's Duplicate
        panel->procInstancesDelete(); // the row menu's Delete
        page->procOpereteModelInstances({large}, 2);
        page->procSelectOrNotSelectInstance({cube}, 9);
        list->setFocus();
        QKeyEvent undo(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier);
        TevkEventHub::getInstance()->dispatchKeyEvent(&undo);

        QCOMPARE(models->getAllInstances(), (QVector<TevkModelInstance*>{large, cube}));
        QCOMPARE(models->getSelectedInstance(), QVector<TevkModelInstance*>{large});
        QVERIFY(models->isShown(cube));
        QCOMPARE(page->undoStack()->count(), steps);
        QCOMPARE(page->undoStack()->index(), index);

        // The window while the run goes on: the picture a person sees.
        QTest::qWait(300);
        if (page->isBusy()) {
            saveShot(w.window()->grab(), QStringLiteral("generating_window.png"));
            saveShot(panel->grab(), QStringLiteral("generating_model_list.png"));
        }

        QVERIFY(w.waitIdle(240000));
        QVERIFY(boxes.shown().isEmpty());
        const int made = supportCount(page->getSupportManager(), large);
        QVERIFY(made > 50);
        QVERIFY(list->isEnabled());
        saveShot(w.window()->grab(), QStringLiteral("generated_window.png"));

        // Back to normal: a row click selects, Duplicate copies the model with its supports.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualItemRect(list->item(0)).center());
        QCOMPARE(models->getSelectedInstance(), QVector<TevkModelInstance*>{large});
        panel->procInstancesCopy();
        QCOMPARE(models->getAllInstances().size(), 3);
        TevkModelInstance* copy = models->getAllInstances().last();
        QCOMPARE(supportCount(page->getSupportManager(), copy), made);
    }

    // Generate on a model that gets no support says why instead of only "Ready".
    void generateThatMakesNothing_data()
    {
        QTest::addColumn<QString>("lift");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("on the plate")
            << "0"
            << QStringList{"Generate Supports|No supports were made. A model lying on the plate (Lift Height 0) is "
                           "supported only where it hangs over the plate, and nothing of it does. Set a Lift "
                           "Height to raise it and support it from below."};
        QTest::newRow("lifted") << "5" << QStringList();
    }
    void generateThatMakesNothing()
    {
        QFETCH(QString, lift);
        QFETCH(QStringList, shown);
        Window w;
        BoxLog boxes;
        QVERIFY(w.open({path("cube.stl")}));
        TevkModelInstance* cube = manager(w)->getAllInstances().first();
        manager(w)->selectInstanceWithClear(cube);
        generate(w, lift);
        QVERIFY(w.waitIdle(240000));
        QCOMPARE(boxes.shown(), shown);
        QCOMPARE(supportCount(w.layout()->getSupportManager(), cube) > 0, shown.isEmpty());
        QCOMPARE(w.layout()->progressBar()->getCaption(), QStringLiteral("Ready"));
    }
};

TEVK_TEST_MAIN(TestWorkspaceGenerate)
#include "tst_gl_workspace_generate.moc"
