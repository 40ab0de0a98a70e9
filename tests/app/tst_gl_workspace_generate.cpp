#include "FacetTri.h"
#include "TevkEventHub.h"
#include "TevkLayout.h"
#include "TevkMeshInputRules.h"
#include "TevkModelData.h"
#include "TevkModelInstance.h"
#include "TevkModelInstanceManager.h"
#include "TevkModelItemWidget.h"
#include "TevkMessageBox.h"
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
#include <QFile>
#include <QHash>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest/QtTest>

#include <algorithm>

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

// A roof open underneath: two slopes of two triangles each, every face looking up, so that
// raised on a lift nothing of it needs a support.
void writeRoofStl(const QString& path)
{
    const QVector3D p[6] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 5, 3}, {10, 5, 3}};
    const int faces[4][3] = {{0, 1, 5}, {0, 5, 4}, {4, 5, 2}, {4, 2, 3}};
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QTextStream out(&file);
    out << "solid roof\n";
    for (const auto& f : faces) {
        const QVector3D n = QVector3D::normal(p[f[0]], p[f[1]], p[f[2]]);
        out << "facet normal " << n.x() << ' ' << n.y() << ' ' << n.z() << "\nouter loop\n";
        for (int k : f)
            out << "vertex " << p[k].x() << ' ' << p[k].y() << ' ' << p[k].z() << '\n';
        out << "endloop\nendfacet\n";
    }
    out << "endsolid roof\n";
}

// Gives the instance's mesh more face records than the support search's hit tests can tell apart,
// the count by which it refuses a model. A real model that large (an STL of some 800 MB) would
// take minutes and gigabytes to load; the records are all that the refusal looks at.
void makeTooDenseToSearch(TevkModelInstance* instance)
{
    for (const QSharedPointer<TevkNode>& child : instance->getChildren()) {
        if (auto mesh = child.dynamicCast<TevkModelData>())
            mesh->getFaceArray()->resize(size_t(TevkMeshInputRules::kMaxPickableTriangles) + 1, FacetTri{0});
    }
}

// Which of the test's models the instance shows, told by its height (mm): the files finish
// loading in any order.
QString modelName(TevkModelInstance* instance)
{
    for (const QSharedPointer<TevkNode>& child : instance->getChildren()) {
        if (auto mesh = child.dynamicCast<TevkModelData>()) {
            float low = 1e9f, high = -1e9f;
            for (const QVector3D& v : *mesh->getVertexArray()) {
                low = std::min(low, v.z());
                high = std::max(high, v.z());
            }
            const int height = qRound(high - low);
            if (height == 10)
                return QStringLiteral("cube");
            if (height == 8)
                return QStringLiteral("dense");
            if (height == 3)
                return QStringLiteral("roof");
        }
    }
    return QString();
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
        writeBoxStl(path("dense.stl"), QVector3D(8, 8, 8));
        writeRoofStl(path("roof.stl"));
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

    // Generate on models of which some or all get no support says why instead of only "Ready":
    // how many went without, then each reason once. "dense" is a cube of more triangles than the
    // support search takes, "roof" a surface that only faces up.
    void generateThatMakesNothing_data()
    {
        QTest::addColumn<QStringList>("models");
        QTest::addColumn<QString>("lift");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QList<bool>>("supported"); // per model
        const QString onPlate = "A model lying on the plate (Lift Height 0) is supported only where it hangs over "
                                "the plate, and nothing of it does. Set a Lift Height to raise it and support it "
                                "from below.";
        const QString nothing = "Nothing of the model hangs over far enough to need a support.";
        const QString dense = "A model of more triangles than the support search can tell apart gets no supports.";
        QTest::newRow("on the plate") << QStringList{"cube"} << "0"
                                      << QStringList{"Generate Supports|No supports were made. " + onPlate}
                                      << QList<bool>{false};
        QTest::newRow("lifted") << QStringList{"cube"} << "5" << QStringList() << QList<bool>{true};
        QTest::newRow("nothing to support")
            << QStringList{"roof"} << "5" << QStringList{"Generate Supports|No supports were made. " + nothing}
            << QList<bool>{false};
        QTest::newRow("too many triangles")
            << QStringList{"dense"} << "5" << QStringList{"Generate Supports|No supports were made. " + dense}
            << QList<bool>{false};
        QTest::newRow("one of two") << QStringList{"cube", "dense"} << "5"
                                    << QStringList{"Generate Supports|1 of the 2 models got no supports. " + dense}
                                    << QList<bool>{true, false};
        QTest::newRow("two of three, two reasons")
            << QStringList{"roof", "cube", "dense"} << "5"
            << QStringList{"Generate Supports|2 of the 3 models got no supports. " + nothing + " " + dense}
            << QList<bool>{false, true, false};
    }
    void generateThatMakesNothing()
    {
        QFETCH(QStringList, models);
        QFETCH(QString, lift);
        QFETCH(QStringList, shown);
        QFETCH(QList<bool>, supported);
        Window w;
        BoxLog boxes;
        QStringList files;
        for (const QString& model : models)
            files << path(model + ".stl");
        // The roof is open underneath: "Defective Model" asks, and Ignore places it as it is.
        if (models.contains(QStringLiteral("roof")))
            boxes.answer(TevkMessageBox::Cancel);
        QVERIFY(w.open(files));
        const QVector<TevkModelInstance*> instances = manager(w)->getAllInstances();
        QCOMPARE(instances.size(), models.size());
        QHash<QString, TevkModelInstance*> byName;
        for (TevkModelInstance* instance : instances)
            byName.insert(modelName(instance), instance);
        QCOMPARE(byName.size(), models.size());
        if (byName.contains("dense"))
            makeTooDenseToSearch(byName.value("dense"));
        boxes.clear();
        manager(w)->selectInstances(instances);
        generate(w, lift);
        QVERIFY(w.waitIdle(240000));
        QCOMPARE(boxes.shown(), shown);
        for (int i = 0; i < models.size(); ++i) {
            QVERIFY2(byName.contains(models.at(i)), qPrintable(models.at(i)));
            QVERIFY2((supportCount(w.layout()->getSupportManager(), byName.value(models.at(i))) > 0) == supported.at(i),
                     qPrintable(models.at(i)));
        }
        QCOMPARE(w.layout()->progressBar()->getCaption(), QStringLiteral("Ready"));
    }
};

TEVK_TEST_MAIN(TestWorkspaceGenerate)
#include "tst_gl_workspace_generate.moc"
