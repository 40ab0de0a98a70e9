#include "TevkGroup.h"
#include "TevkModelInstance.h"
#include "TevkModelInstanceManager.h"
#include "TevkModelItemWidget.h"
#include "TevkModelManager.h"
#include "TevkTestEnv.h"
#include "helper_instances.h"

#include "TevkUndoStack.h"
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QListWidget>
#include <QMenu>
#include <QSignalSpy>
#include <QtTest>

using namespace InstanceTesting;

namespace {
// The panel wired to the manager as the workspace wires it.
struct Workspace
{
    Workspace()
    {
        stack.setUndoLimit(8);
        manager.setInstanceContainerNode(QSharedPointer<TevkGroup>::create());
        manager.setUndoRedoStack(&stack);
        manager.setModelManagerWid(&panel);
        QObject::connect(&panel, &TevkModelManager::opereteModelInstances,
                         [this](QVector<TevkModelInstance*> instances, int operation) {
                             if (operation == 1)
                                 manager.hideInstances(instances);
                             else if (operation == 0)
                                 manager.showInstances(instances);
                         });
        QObject::connect(&panel, &TevkModelManager::selectOrNotSelectModelItem,
                         [this](QVector<TevkModelInstance*> instances, int code) {
                             if (code == 9)
                                 manager.selectInstances(instances);
                         });
    }

    QStringList rowTexts() const
    {
        QStringList texts;
        for (int i = 0; i < panel.listWidget()->count(); ++i)
            texts << qobject_cast<TevkModelItemWidget*>(panel.listWidget()->itemWidget(panel.listWidget()->item(i)))
                         ->getText();
        return texts;
    }

    TevkUndoStack stack;
    TevkModelManager panel;
    TevkModelInstanceManager manager;
};

QCheckBox* boxOf(TevkModelItemWidget* row)
{
    return row->findChild<QCheckBox*>(QStringLiteral("checkBox"));
}

// Each row as the panel shows it on the screen, top to bottom.
QList<QImage> rowPictures(TevkModelManager& panel)
{
    const QImage shown = panel.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QListWidget* list = panel.listWidget();
    QList<QImage> rows;
    for (int i = 0; i < list->count(); ++i) {
        const QRect r = list->visualItemRect(list->item(i));
        rows << shown.copy(QRect(list->viewport()->mapTo(&panel, r.topLeft()), r.size()));
    }
    return rows;
}

// The darkest grey in the picture: the name's letters on a row drawn as usual.
int darkest(const QImage& picture)
{
    int least = 255;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            least = qMin(least, qGray(picture.pixel(x, y)));
    return least;
}
} // namespace

class TestModelList : public QObject
{
    Q_OBJECT
private slots:
    void rowsFollowAddDeleteAndUndo();
    void selectionBothWays();
    void removingSelectedRowsPushesNoSelection();
    void checkBoxesHideAndShow();
    void menuEntries();
    void refusedWhilePlateBusy_data();
    void refusedWhilePlateBusy();
    void everyRowLooksRefusedWhilePlateBusy();
    void screenshot();
};

void TestModelList::rowsFollowAddDeleteAndUndo()
{
    Workspace w;
    auto a = boxEntry("/m/bracket.final.stl"), b = boxEntry("/m/b.stl"), c = boxEntry("/m/b.stl");
    w.manager.addInstanceEntryListWithoutLocation({a, b, c});
    QCOMPARE(w.rowTexts(), (QStringList{"bracket.final", "b", "b"}));
    QVERIFY(w.panel.rowOf(a->instance.data())->getIsChecked());
    w.manager.removeInstanceEntry(a);
    QCOMPARE(w.rowTexts(), (QStringList{"b", "b"}));
    w.stack.undo(); // an undone deletion comes back at the bottom
    QCOMPARE(w.rowTexts(), (QStringList{"b", "b", "bracket.final"}));
    w.stack.undo(); // the addition
    QCOMPARE(w.panel.listWidget()->count(), 0);
}

void TestModelList::selectionBothWays()
{
    Workspace w;
    auto a = boxEntry("/m/a.stl"), b = boxEntry("/m/b.stl");
    w.manager.addInstanceEntryListWithoutLocation({a, b});
    QSignalSpy reports(&w.panel, &TevkModelManager::selectOrNotSelectModelItem);
    // The scene's selection shows in the list without coming back.
    QVERIFY(w.panel.listWidget()->item(0)->isSelected());
    QVERIFY(w.panel.listWidget()->item(1)->isSelected());
    w.manager.selectInstanceWithClear(b->instance.data());
    QVERIFY(!w.panel.listWidget()->item(0)->isSelected());
    QVERIFY(w.panel.listWidget()->item(1)->isSelected());
    QCOMPARE(reports.count(), 0);

    // A click on a row is one selection step of the scene.
    const int steps = w.stack.count();
    w.panel.listWidget()->setCurrentItem(w.panel.listWidget()->item(0), QItemSelectionModel::ClearAndSelect);
    QCOMPARE(reports.count(), 1);
    QCOMPARE(w.stack.count(), steps + 1);
    QCOMPARE(w.manager.getSelectedInstance(), (QVector<TevkModelInstance*>{a->instance.data()}));
    w.stack.undo();
    QVERIFY(w.panel.listWidget()->item(1)->isSelected());
    QVERIFY(!w.panel.listWidget()->item(0)->isSelected());
}

void TestModelList::removingSelectedRowsPushesNoSelection()
{
    Workspace w;
    auto a = boxEntry("/m/a.stl"), b = boxEntry("/m/b.stl");
    w.manager.addInstanceEntryListWithoutLocation({a, b});
    QSignalSpy reports(&w.panel, &TevkModelManager::selectOrNotSelectModelItem);
    const int steps = w.stack.count();
    w.manager.removeSelectedInstanceEntryList();
    QCOMPARE(reports.count(), 0);
    QCOMPARE(w.stack.count(), steps + 1);
    QCOMPARE(w.panel.listWidget()->count(), 0);
    w.stack.undo();
    QCOMPARE(w.panel.listWidget()->selectedItems().size(), 2);
}

void TestModelList::checkBoxesHideAndShow()
{
    Workspace w;
    auto a = boxEntry("/m/a.stl"), b = boxEntry("/m/b.stl"), c = boxEntry("/m/c.stl");
    w.manager.addInstanceEntryListWithoutLocation({a, b, c});
    w.manager.selectInstances({a->instance.data(), b->instance.data()});
    const int steps = w.stack.count();

    // An unselected row hides its instance alone.
    boxOf(w.panel.rowOf(c->instance.data()))->setChecked(false);
    QVERIFY(!w.manager.isShown(c->instance.data()));
    QVERIFY(w.manager.isShown(a->instance.data()));
    QCOMPARE(w.manager.getSelectedInstance().size(), 2);

    // One of the selected rows hides the whole selection in one step.
    boxOf(w.panel.rowOf(a->instance.data()))->setChecked(false);
    QVERIFY(!w.manager.isShown(a->instance.data()));
    QVERIFY(!w.manager.isShown(b->instance.data()));
    QVERIFY(!w.panel.rowOf(b->instance.data())->getIsChecked());
    QCOMPARE(w.stack.count(), steps + 2);

    w.stack.undo();
    QVERIFY(w.panel.rowOf(a->instance.data())->getIsChecked());
    QVERIFY(w.panel.rowOf(b->instance.data())->getIsChecked());
    QVERIFY(!w.panel.rowOf(c->instance.data())->getIsChecked());
}

void TestModelList::menuEntries()
{
    TevkModelManager panel;
    for (const bool enabled : {true, false}) {
        QMenu menu;
        // exec() would wait for the user; close the menu as soon as it is up.
        QTimer::singleShot(0, &menu, &QMenu::close);
        panel.modelOperateMenu(&menu, enabled);
        QStringList texts;
        for (QAction* action : menu.actions()) {
            texts << action->text();
            QCOMPARE(action->isEnabled(), enabled);
        }
        QCOMPARE(texts, (QStringList{"To Platform", "Centered", "Duplicate", "Mirror X", "Delete"}));
    }
}

void TestModelList::refusedWhilePlateBusy_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("row click selects") << "click";
    QTest::newRow("visibility box hides") << "box";
    QTest::newRow("right-click menu") << "menu";
    QTest::newRow("Duplicate") << "duplicate";
    QTest::newRow("Delete") << "delete";
    QTest::newRow("Mirror X") << "mirror";
}

// While a worker reads the plate the list changes nothing and asks for nothing, whatever the
// user does to it; afterwards the same action goes through again.
void TestModelList::refusedWhilePlateBusy()
{
    QFETCH(QString, action);
    Workspace w;
    auto a = boxEntry("/m/a.stl"), b = boxEntry("/m/b.stl");
    w.manager.addInstanceEntryListWithoutLocation({a, b});
    w.manager.selectInstanceWithClear(b->instance.data());
    w.panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.panel));
    QListWidget* list = w.panel.listWidget();

    QSignalSpy operations(&w.panel, &TevkModelManager::opereteModelInstances);
    QSignalSpy selections(&w.panel, &TevkModelManager::selectOrNotSelectModelItem);
    bool menuShown = false;
    const auto act = [&] {
        TevkModelItemWidget* row = w.panel.rowOf(a->instance.data());
        const QPoint onRow = list->visualItemRect(list->item(0)).center();
        if (action == "click") {
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, onRow);
        } else if (action == "box") {
            QTest::mouseClick(boxOf(row), Qt::LeftButton);
        } else if (action == "menu") {
            // The menu waits for the user: close it as soon as it is up.
            QTimer::singleShot(100, [&] {
                if (QWidget* menu = QApplication::activePopupWidget()) {
                    menuShown = true;
                    menu->close();
                }
            });
            QTest::mousePress(row, Qt::RightButton, Qt::NoModifier, row->rect().center());
            QTest::mouseRelease(row, Qt::RightButton, Qt::NoModifier, row->rect().center());
            QTest::qWait(200);
        } else if (action == "duplicate") {
            w.panel.procInstancesCopy(); // as the menu's entry, and the view's menu, call it
        } else if (action == "delete") {
            w.panel.procInstancesDelete();
        } else if (action == "mirror") {
            w.panel.procInstancesMirror_x();
        }
    };

    const int steps = w.stack.count();
    w.panel.setPlateChangesEnabled(false);
    QVERIFY(!list->isEnabled());
    act();
    QCOMPARE(operations.count(), 0);
    QCOMPARE(selections.count(), 0);
    QVERIFY(!menuShown);
    QCOMPARE(w.stack.count(), steps);
    QCOMPARE(w.manager.getSelectedInstance(), QVector<TevkModelInstance*>{b->instance.data()});
    QVERIFY(w.manager.isShown(a->instance.data()));
    QVERIFY(w.panel.rowOf(a->instance.data())->getIsChecked());
    QVERIFY(!list->item(0)->isSelected());
    QVERIFY(list->item(1)->isSelected());
    // The scene still shows in the list while it refuses.
    w.manager.selectInstanceWithClear(a->instance.data());
    QVERIFY(list->item(0)->isSelected());
    w.manager.selectInstanceWithClear(b->instance.data());

    w.panel.setPlateChangesEnabled(true);
    QVERIFY(list->isEnabled());
    act();
    if (action == "click")
        QCOMPARE(w.manager.getSelectedInstance(), QVector<TevkModelInstance*>{a->instance.data()});
    else if (action == "box")
        QVERIFY(!w.manager.isShown(a->instance.data()));
    else if (action == "menu")
        QVERIFY(menuShown);
    else
        QCOMPARE(operations.count(), 1);
}

// A list that refuses every click must look so on every row, not only on the selected one: each
// row's name and visibility box fade to a plain grey, rows added meanwhile as well, and all come
// back as they were.
void TestModelList::everyRowLooksRefusedWhilePlateBusy()
{
    Workspace w;
    auto a = boxEntry("/m/bracket.stl"), b = boxEntry("/m/gear.stl"), c = boxEntry("/m/lid.stl");
    w.manager.addInstanceEntryListWithoutLocation({a, b, c});
    w.manager.selectInstanceWithClear(b->instance.data());
    w.manager.hideInstances({c->instance.data()});
    w.panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.panel));
    const QList<QImage> usual = rowPictures(w.panel);
    QCOMPARE(usual.size(), 3);
    // Black letters, whatever the row's state.
    for (int i = 0; i < usual.size(); ++i)
        QVERIFY2(darkest(usual.at(i)) < 64, qPrintable(QString("row %1: %2").arg(i).arg(darkest(usual.at(i)))));

    w.panel.setPlateChangesEnabled(false);
    // The loader still adds rows while a task runs.
    auto d = boxEntry("/m/hinge.stl");
    w.manager.addInstanceEntryListWithoutLocation({d});
    // The new model took the selection; the refused look is checked on the same selected row.
    w.manager.selectInstanceWithClear(b->instance.data());
    QVERIFY(w.panel.listWidget()->item(1)->isSelected());
    const QList<QImage> refused = rowPictures(w.panel);
    QCOMPARE(refused.size(), 4);
    // Nothing darker than a light grey: the row reads as out of reach, selected or not, shown or
    // hidden.
    for (int i = 0; i < refused.size(); ++i)
        QVERIFY2(darkest(refused.at(i)) >= 128, qPrintable(QString("row %1: %2").arg(i).arg(darkest(refused.at(i)))));

    w.panel.setPlateChangesEnabled(true);
    const QList<QImage> back = rowPictures(w.panel);
    QCOMPARE(back.size(), 4);
    for (int i = 0; i < usual.size(); ++i)
        QVERIFY2(back.at(i) == usual.at(i), qPrintable(QString("row %1").arg(i)));
    QVERIFY(darkest(back.at(3)) < 64);
}

void TestModelList::screenshot()
{
    Workspace w;
    auto a = boxEntry("/m/bracket.stl"), b = boxEntry("/m/gear.stl"), c = boxEntry("/m/lid.stl");
    w.manager.addInstanceEntryListWithoutLocation({a, b, c});
    w.manager.selectInstanceWithClear(b->instance.data());
    w.manager.hideInstances({c->instance.data()});
    w.panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.panel));
    const QPixmap shot = w.panel.grab();
    QCOMPARE(shot.size(), QSize(250, 400));
    const QString dir = qEnvironmentVariable("TEVK_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        QVERIFY(shot.save(QDir(dir).filePath("model_list.png")));
    }
}

TEVK_TEST_MAIN(TestModelList)
#include "tst_model_list.moc"
