// The workspace's keys, every one the Keyboard Shortcuts list names, pressed through the window
// system wherever the focus is in the main window: right after the start (the title bar's printer
// selector has it), after a click on the printer bar, in the 3D view. Text fields keep the keys
// they edit with.
#include "TevkCloudAddress.h"
#include "TevkColorSlider.h"
#include "TevkDeviceInformationBar.h"
#include "TevkLayout.h"
#include "TevkMainDisplayWidget.h"
#include "TevkMainImpl.h"
#include "TevkMainWindow.h"
#include "TevkMessageBox.h"
#include "TevkModelInstanceManager.h"
#include "TevkModelManager.h"
#include "TevkPrintProcessWid.h"
#include "TevkPrinterFinder.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkProgressBar.h"
#include "TevkSaveFileDialog.h"
#include "TevkTestEnv.h"
#include "TevkTitleWidget.h"
#include "TevkUndoStack.h"
#include "TevkWorldView.h"
#include "helper_workspace.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace WorkspaceTesting;

namespace {

const QString kType = QStringLiteral("TORVU");

struct Press
{
    int key;
    Qt::KeyboardModifiers mods;
};

// The key as the window system delivers it: to the window, which hands it to the focus.
void press(TevkMainWindow& w, const Press& p)
{
    QTest::keyClick(w.windowHandle(), Qt::Key(p.key), p.mods);
}

void clickAt(TevkMainWindow& w, QWidget* widget)
{
    QTest::mouseClick(w.windowHandle(), Qt::LeftButton, Qt::NoModifier, widget->mapTo(&w, widget->rect().center()));
}

// The window as the program's start shows it, active: the first control that takes the focus
// by the Tab key has it. Made active by Qt alone, since other tests' windows share the display;
// the keys below go to this window whichever the window system thinks is active.
void start(TevkMainWindow& w)
{
    tevkShowMainWindow(w);
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QApplication::setActiveWindow(&w);
    QTRY_VERIFY(w.focusWidget());
    w.setExecuteFlag(1);
    TevkPrinterTypeMgr::getInstance()->updatePrinterType(kType);
    // The bar's search stays on this machine.
    TevkPrinterFinder* finder = w.displayWidget()->deviceBar()->printerFinder();
    finder->setLocalAddresses({QHostAddress::LocalHost});
    finder->setBroadcastAddress(QHostAddress::LocalHost);
    finder->setPorts(0, 9);
}

} // namespace

class TestMainWindowKeys : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void openRightAfterStart_data();
    void openRightAfterStart();
    void shortcutsWhereverTheFocusIs_data();
    void shortcutsWhereverTheFocusIs();
    void keysAFocusedWidgetKeeps_data();
    void keysAFocusedWidgetKeeps();
    void sliceModeKeepsThePlate_data();
    void sliceModeKeepsThePlate();

private:
    QTemporaryDir m_dir;
    QString m_cube;
};

void TestMainWindowKeys::initTestCase()
{
    QVERIFY(m_dir.isValid());
    TevkMainWindow::setBackgroundServicesEnabled(false);
    TevkCloudAddress::setBase("http://127.0.0.1:9");
    m_cube = m_dir.filePath("cube.stl");
    writeBoxStl(m_cube, QVector3D(10, 10, 10));
}

void TestMainWindowKeys::cleanup()
{
    TevkLayout::setOpenFileDialogAnswer(nullptr);
    CROSS_OS_SetSaveFileDialogAnswer(nullptr);
}

void TestMainWindowKeys::openRightAfterStart_data()
{
    QTest::addColumn<QString>("first");
    QTest::newRow("nothing") << QString();
    // Its background: no control there takes the focus.
    QTest::newRow("a click on the printer bar") << "printer bar";
    // The README's first step.
    QTest::newRow("the printer model picked in the title bar") << "printer model";
}

// The README's first steps: the window is up, Ctrl+O asks for the files to open.
void TestMainWindowKeys::openRightAfterStart()
{
    QFETCH(QString, first);
    BoxLog boxes;
    TevkMainWindow w;
    start(w);
    if (QTest::currentTestFailed())
        return;
    if (first == "printer bar") {
        TevkDeviceInformationBar* bar = w.displayWidget()->deviceBar();
        const QPoint below = bar->findButton()->geometry().bottomLeft() + QPoint(0, 80);
        QVERIFY(!bar->childAt(below));
        QTest::mouseClick(w.windowHandle(), Qt::LeftButton, Qt::NoModifier, bar->mapTo(&w, below));
    } else if (first == "printer model") {
        QComboBox* models = w.titleWidget()->printerModelCombo();
        const int pick = models->findText(QStringLiteral("TORVU C"));
        QVERIFY(pick >= 0);
        clickAt(w, models);
        QTRY_VERIFY(models->view()->isVisible());
        // Chosen in the list that dropped down, as from the keyboard.
        QAbstractItemView* list = models->view();
        list->setCurrentIndex(list->model()->index(pick, 0));
        QTest::keyClick(list, Qt::Key_Return);
        QTRY_VERIFY(!models->view()->isVisible());
        QCOMPARE(TevkPrinterTypeMgr::getInstance()->getPrinterType(), QStringLiteral("TORVU C"));
    }
    int asked = 0;
    TevkLayout::setOpenFileDialogAnswer([&] {
        ++asked;
        return QStringList();
    });
    press(w, {Qt::Key_O, Qt::ControlModifier});
    QCOMPARE(asked, 1);
}

void TestMainWindowKeys::shortcutsWhereverTheFocusIs_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("mods");
    const int ctrl = Qt::ControlModifier;
    const struct
    {
        const char* name;
        int key;
        int mods;
    } keys[] = {
        {"Ctrl+N", Qt::Key_N, ctrl},
        {"Ctrl+O", Qt::Key_O, ctrl},
        {"Ctrl+S", Qt::Key_S, ctrl},
        {"Ctrl+A", Qt::Key_A, ctrl},
        {"Ctrl+Shift+A", Qt::Key_A, ctrl | Qt::ShiftModifier},
        {"Ctrl+Q", Qt::Key_Q, ctrl},
        {"Ctrl+D", Qt::Key_D, ctrl},
        {"Ctrl+Z", Qt::Key_Z, ctrl},
        {"Ctrl+Y", Qt::Key_Y, ctrl},
        {"Delete", Qt::Key_Delete, 0},
        {"M", Qt::Key_M, 0},
        {"R", Qt::Key_R, 0},
        {"S", Qt::Key_S, 0},
        {"G", Qt::Key_G, 0},
        {"L", Qt::Key_L, 0},
        {"U", Qt::Key_U, 0},
    };
    for (const char* place : {"printer button", "printer selector", "3D view"}) {
        for (const auto& k : keys) {
            // A list box searches its entries for the letters typed into it.
            if (QLatin1String(place) == QLatin1String("printer selector") && k.mods == 0 && k.key != Qt::Key_Delete)
                continue;
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(k.name, place)))
                << QString(place) << QString(k.name) << k.key << k.mods;
        }
    }
    // A text field keeps the keys it edits with (Ctrl+A selects its text, Delete deletes a letter,
    // the models stay as they are) and gives up the ones it has no use for.
    const char* field = "printer's name field";
    QTest::newRow("Ctrl+A, printer's name field") << field << "Ctrl+A" << int(Qt::Key_A) << ctrl;
    QTest::newRow("Delete, printer's name field") << field << "Delete" << int(Qt::Key_Delete) << 0;
    QTest::newRow("Ctrl+O, printer's name field") << field << "Ctrl+O" << int(Qt::Key_O) << ctrl;
}

void TestMainWindowKeys::shortcutsWhereverTheFocusIs()
{
    QFETCH(QString, place);
    QFETCH(QString, name);
    QFETCH(int, key);
    QFETCH(int, mods);
    BoxLog boxes;
    TevkMainWindow w;
    start(w);
    if (QTest::currentTestFailed())
        return;
    TevkLayout* page = w.displayWidget()->workspace();
    TevkModelInstanceManager* models = page->getModelInstanceManager();
    TevkDeviceInformationBar* bar = w.displayWidget()->deviceBar();
    TevkPrintProcessWid* printerPanel = bar->addDevice("SN1", kType);
    auto* nameField = printerPanel->findChild<QLineEdit*>("printerAlias_edit");
    QVERIFY(nameField);

    // One cube on the plate, selected.
    QSignalSpy placed(page, &TevkLayout::filesPlaced);
    page->loadingFiles({m_cube});
    QVERIFY(QTest::qWaitFor([&] { return placed.count() > 0 && !page->isBusy(); }, 20000));
    QCOMPARE(models->getAllInstances().size(), 1);

    // The focus goes where the user clicked.
    QWidget* target = nullptr;
    if (place == "printer button")
        target = bar->printerButtons().value("SN1");
    else if (place == "printer selector")
        target = w.titleWidget()->printerModelCombo();
    else if (place == "3D view")
        target = page->worldView();
    else
        target = nameField;
    if (target == nameField) {
        // The printer's panel open, its name being edited.
        bar->printerButtons().value("SN1")->click();
        QTRY_VERIFY(printerPanel->isVisible());
        nameField->setReadOnly(false);
        nameField->setText("Bench");
    }
    QVERIFY(target && target->isVisible());
    clickAt(w, target);
    if (place == "printer selector") {
        // The click drops the list down; Escape folds it up again, the focus stays on the box.
        QTRY_VERIFY(QApplication::activePopupWidget());
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!QApplication::activePopupWidget());
    }
    QTRY_VERIFY2(w.focusWidget() == target,
                 qPrintable(w.focusWidget() ? w.focusWidget()->metaObject()->className() : QString("no focus")));
    QVERIFY(page->isVisible());
    models->selectAllInstances();
    boxes.clear();

    const Press p{key, Qt::KeyboardModifiers(mods)};
    if (target == nameField && name != "Ctrl+O") {
        nameField->setCursorPosition(0);
        models->deselectAllInstances();
        press(w, p);
        QCOMPARE(nameField->text(), QString(name == "Delete" ? "ench" : "Bench"));
        QCOMPARE(nameField->selectedText(), QString(name == "Delete" ? "" : "Bench"));
        QVERIFY(models->hasInstance());
        QVERIFY(models->getSelectedInstance().isEmpty());
    } else if (name == "Ctrl+N") {
        press(w, p);
        QCOMPARE(boxes.shown(), QStringList{"New Project|Would you like to save current project?"});
    } else if (name == "Ctrl+O" || name == "Ctrl+S") {
        int asked = 0;
        TevkLayout::setOpenFileDialogAnswer([&] {
            ++asked;
            return QStringList();
        });
        CROSS_OS_SetSaveFileDialogAnswer([&] {
            ++asked;
            return QString();
        });
        press(w, p);
        QCOMPARE(asked, 1);
    } else if (name == "Ctrl+A") {
        models->deselectAllInstances();
        press(w, p);
        QCOMPARE(models->getSelectedInstance().size(), 1);
    } else if (name == "Ctrl+Shift+A") {
        press(w, p);
        QVERIFY(models->getSelectedInstance().isEmpty());
    } else if (name == "Ctrl+Q") {
        // A handed-over print waits for the printer list before it runs: the key ends the wait.
        w.handleFields({m_cube, kType, "Resin", "0.05"});
        QVERIFY(page->isBusy());
        press(w, p);
        QVERIFY(!page->isBusy());
    } else if (name == "Ctrl+D") {
        press(w, p);
        QVERIFY(QTest::qWaitFor([&] { return models->getAllInstances().size() == 2 && !page->isBusy(); }, 20000));
    } else if (name == "Ctrl+Z" || name == "Ctrl+Y") {
        models->removeSelectedInstanceEntryList();
        QVERIFY(!models->hasInstance());
        if (name == "Ctrl+Y")
            page->undoStack()->undo();
        QCOMPARE(models->hasInstance(), name == "Ctrl+Y");
        press(w, p);
        QCOMPARE(models->hasInstance(), name == "Ctrl+Z");
    } else if (name == "Delete") {
        press(w, p);
        QVERIFY(!models->hasInstance());
    } else if (name == "U") {
        press(w, p);
        QCOMPARE(boxes.shown(), QStringList{"Warning|Slice not found, please slice a model first."});
    } else {
        const QMap<QString, int> modes{{"M", 2}, {"R", 3}, {"S", 4}, {"G", 5}, {"L", 7}};
        QCOMPARE(page->operationMode(), 0);
        press(w, p);
        QTRY_COMPARE(page->operationMode(), modes.value(name));
    }
}

void TestMainWindowKeys::keysAFocusedWidgetKeeps_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<bool>("slice"); // in Slice mode, a layer boundary selected
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("mods");
    // What the press does: "own" the widget's, "page" the workspace's.
    QTest::addColumn<QString>("does");
    const int ctrl = Qt::ControlModifier;
    // The printer's serial number, selected to be copied: text the user works with keeps the keys
    // that would act on text, in the workspace and in Slice mode alike; the page's commands still
    // reach the page.
    const struct
    {
        const char* name;
        int key;
        int mods;
        bool workspaceOnly;
    } labelKeys[] = {
        {"Ctrl+A", Qt::Key_A, ctrl, true},    {"Ctrl+C", Qt::Key_C, ctrl, true},  {"S", Qt::Key_S, 0, false},
        {"Delete", Qt::Key_Delete, 0, false}, {"Ctrl+Z", Qt::Key_Z, ctrl, false},
    };
    for (bool slice : {false, true}) {
        for (const auto& k : labelKeys) {
            if (slice && k.workspaceOnly)
                continue;
            QTest::newRow(qPrintable(QStringLiteral("%1, S/N label%2").arg(k.name, slice ? ", Slice mode" : "")))
                << "S/N label" << slice << k.name << k.key << k.mods << "own";
        }
    }
    QTest::newRow("Ctrl+O, S/N label") << "S/N label" << false << "Ctrl+O" << int(Qt::Key_O) << ctrl << "page";
    // A list of something else than the models: its letters search it, and neither its Delete nor
    // its Ctrl+A reach the models.
    QTest::newRow("S, another list") << "another list" << false << "S" << int(Qt::Key_S) << 0 << "own";
    QTest::newRow("Delete, another list") << "another list" << false << "Delete" << int(Qt::Key_Delete) << 0 << "own";
    QTest::newRow("Ctrl+A, another list") << "another list" << false << "Ctrl+A" << int(Qt::Key_A) << ctrl << "own";
    QTest::newRow("Ctrl+Z, another list") << "another list" << false << "Ctrl+Z" << int(Qt::Key_Z) << ctrl << "page";
    // The workspace's own model list, whose rows are the models: its keys are the workspace's.
    QTest::newRow("S, model list") << "model list" << false << "S" << int(Qt::Key_S) << 0 << "page";
    QTest::newRow("Delete, model list") << "model list" << false << "Delete" << int(Qt::Key_Delete) << 0 << "page";
    QTest::newRow("Ctrl+Z, model list") << "model list" << false << "Ctrl+Z" << int(Qt::Key_Z) << ctrl << "page";
}

void TestMainWindowKeys::keysAFocusedWidgetKeeps()
{
    QFETCH(QString, place);
    QFETCH(bool, slice);
    QFETCH(QString, name);
    QFETCH(int, key);
    QFETCH(int, mods);
    QFETCH(QString, does);
    BoxLog boxes;
    TevkMainWindow w;
    start(w);
    if (QTest::currentTestFailed())
        return;
    TevkLayout* page = w.displayWidget()->workspace();
    TevkModelInstanceManager* models = page->getModelInstanceManager();
    TevkDeviceInformationBar* bar = w.displayWidget()->deviceBar();
    TevkPrintProcessWid* printerPanel = bar->addDevice("SN1", kType);

    QTemporaryDir dir;
    const QString sphere = dir.filePath("sphere.stl");
    writeBoxStl(sphere, QVector3D(6, 6, 6));
    QSignalSpy placed(page, &TevkLayout::filesPlaced);
    page->loadingFiles({m_cube, sphere});
    QVERIFY(QTest::qWaitFor([&] { return placed.count() > 0 && !page->isBusy(); }, 20000));
    QCOMPARE(models->getAllInstances().size(), 2);
    const int mode = slice ? 7 : 0;
    if (slice) {
        page->findChild<QPushButton*>("ToolSlice")->click();
        QTRY_COMPARE(page->operationMode(), mode);
        QTRY_VERIFY(page->colorSlider()->isVisible());
    }

    QWidget* target = nullptr;
    QListWidget* list = nullptr;
    if (place == "S/N label") {
        bar->printerButtons().value("SN1")->click();
        QTRY_VERIFY(printerPanel->isVisible());
        target = printerPanel->findChild<QLabel*>("printerSN_value");
        QVERIFY(target);
        QCOMPARE(static_cast<QLabel*>(target)->text(), QString("SN1"));
    } else if (place == "another list") {
        // Any list in the window, here in the printer's panel.
        bar->printerButtons().value("SN1")->click();
        QTRY_VERIFY(printerPanel->isVisible());
        list = new QListWidget(printerPanel);
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        list->addItems({"Resin log", "Printed", "Support"});
        list->setGeometry(0, 0, 150, 80);
        list->show();
        list->raise();
        target = list;
    } else {
        page->findChild<QPushButton*>("ToolModelManageList")->click();
        QTRY_VERIFY(page->modelManager()->isVisible());
        list = page->modelManager()->listWidget();
        QCOMPARE(list->count(), 2);
        QVERIFY(QTest::qWaitForWindowExposed(page->modelManager()));
        target = list;
    }
    QVERIFY(target->isVisible());
    if (place == "model list") {
        // A window of its own: the click there makes it the active one.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualItemRect(list->item(0)).center());
        QTRY_COMPARE(page->modelManager()->focusWidget(), target);
    } else {
        clickAt(w, target);
        QTRY_VERIFY2(w.focusWidget() == target,
                     qPrintable(w.focusWidget() ? w.focusWidget()->objectName() : QString("no focus")));
    }
    // The first row, named after the cube, is current; both models are selected.
    if (list)
        list->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    models->selectAllInstances();
    if (name == "Ctrl+A")
        models->deselectAllInstances();
    // In Slice mode Delete would take the layer bar's selected boundary, and the plate's keys
    // would be refused with a word.
    TevkColorSlider* slider = page->colorSlider();
    if (slice) {
        slider->addSegment(0.5);
        for (int k = 1; k < slider->getSegmentList().size(); ++k)
            if (qFuzzyCompare(slider->getSegmentList().at(k).downRatio, 0.5))
                slider->setSelected(k);
        QVERIFY(slider->canOperation());
    }
    const int ranges = slider->getSegmentList().size();
    int asked = 0;
    TevkLayout::setOpenFileDialogAnswer([&] {
        ++asked;
        return QStringList();
    });
    QApplication::clipboard()->clear();
    boxes.clear();
    const int steps = page->undoStack()->index();
    QVERIFY(steps > 0);

    const Press p{key, Qt::KeyboardModifiers(mods)};
    auto pressHere = [&] {
        if (place == "model list")
            QTest::keyClick(page->modelManager()->windowHandle(), Qt::Key(key), Qt::KeyboardModifiers(mods));
        else
            press(w, p);
    };
    pressHere();
    const bool own = does == "own";
    if (name == "Ctrl+A") {
        QCOMPARE(models->getSelectedInstance().isEmpty(), own);
        if (place == "S/N label")
            QCOMPARE(static_cast<QLabel*>(target)->selectedText(), QString("SN1"));
        else
            QCOMPARE(list->selectedItems().size(), list->count());
    } else if (name == "Ctrl+C") {
        static_cast<QLabel*>(target)->setSelection(0, 3);
        pressHere();
        QTRY_COMPARE(QApplication::clipboard()->text(), QString("SN1"));
    } else if (name == "S") {
        if (own) {
            // The row whose name starts with the letter is current, no tool taken up.
            if (list)
                QCOMPARE(list->currentItem()->text().left(1).toLower(), QString("s"));
            QCOMPARE(page->operationMode(), mode);
        } else {
            QTRY_COMPARE(page->operationMode(), 4);
        }
    } else if (name == "Delete") {
        QCOMPARE(models->getAllInstances().size(), own ? 2 : 0);
        QCOMPARE(page->undoStack()->index(), own ? steps : steps + 1);
    } else if (name == "Ctrl+Z") {
        QCOMPARE(page->undoStack()->index(), own ? steps : steps - 1);
    } else if (name == "Ctrl+O") {
        QCOMPARE(asked, own ? 0 : 1);
    }
    QCOMPARE(slider->getSegmentList().size(), ranges);
    QCOMPARE(page->operationMode(), name == "S" && !own ? 4 : mode);
    if (own)
        QVERIFY2(!page->progressBar()->message().startsWith("Not done"), qPrintable(page->progressBar()->message()));
    QVERIFY(boxes.shown().isEmpty());
}

void TestMainWindowKeys::sliceModeKeepsThePlate_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("mods");
    QTest::addColumn<QString>("what"); // as the status bar names it
    const int ctrl = Qt::ControlModifier;
    QTest::newRow("Delete") << "Delete" << int(Qt::Key_Delete) << 0 << "delete the selected models";
    QTest::newRow("Ctrl+D") << "Ctrl+D" << int(Qt::Key_D) << ctrl << "duplicate the selected models";
    QTest::newRow("Ctrl+Z") << "Ctrl+Z" << int(Qt::Key_Z) << ctrl << "undo";
    QTest::newRow("Ctrl+Y") << "Ctrl+Y" << int(Qt::Key_Y) << ctrl << "redo";
    // The menu's buttons do what their keys do.
    QTest::newRow("Undo button") << "MenuUndo" << 0 << 0 << "undo";
    QTest::newRow("Redo button") << "MenuRedo" << 0 << 0 << "redo";
    // A new project or an opened file replaces or adds to the plate as much as a deletion does.
    QTest::newRow("Ctrl+N") << "Ctrl+N" << int(Qt::Key_N) << ctrl << "start a new project";
    QTest::newRow("New Project button") << "MenuNew" << 0 << 0 << "start a new project";
    QTest::newRow("Ctrl+O") << "Ctrl+O" << int(Qt::Key_O) << ctrl << "open";
    QTest::newRow("Open button") << "ToolOpen" << 0 << 0 << "open";
    // The layer bar's selected boundary is what Delete takes in Slice mode.
    QTest::newRow("Delete, a boundary selected") << "Delete boundary" << int(Qt::Key_Delete) << 0 << QString();
}

// Slice mode shows the plate as it will be sliced: none of the keys that would change it acts
// there, and the status bar says why. Taken out of Slice mode, the same key acts.
void TestMainWindowKeys::sliceModeKeepsThePlate()
{
    QFETCH(QString, name);
    QFETCH(int, key);
    QFETCH(int, mods);
    QFETCH(QString, what);
    BoxLog boxes;
    TevkMainWindow w;
    start(w);
    if (QTest::currentTestFailed())
        return;
    TevkLayout* page = w.displayWidget()->workspace();
    TevkModelInstanceManager* models = page->getModelInstanceManager();
    QSignalSpy placed(page, &TevkLayout::filesPlaced);
    page->loadingFiles({m_cube});
    QVERIFY(QTest::qWaitFor([&] { return placed.count() > 0 && !page->isBusy(); }, 20000));
    if (name == "Ctrl+Y" || name == "MenuRedo") {
        // A step to redo, with the cube still on the plate.
        models->selectAllInstances();
        models->updateMove(MoveCommand{5.0f, 0.0f, 0.0f});
        page->undoStack()->undo();
        QVERIFY(page->undoStack()->canRedo());
    }
    QVERIFY(page->undoStack()->canUndo());

    // Into Slice mode as the user goes there, the cube selected before.
    models->selectAllInstances();
    QPushButton* sliceTool = page->findChild<QPushButton*>("ToolSlice");
    if (!sliceTool->isChecked())
        sliceTool->click();
    QTRY_COMPARE(page->operationMode(), 7);
    QTRY_VERIFY(page->colorSlider()->isVisible());
    clickAt(w, page->worldView());
    QTRY_COMPARE(w.focusWidget(), static_cast<QWidget*>(page->worldView()));
    models->selectAllInstances();
    TevkColorSlider* slider = page->colorSlider();
    int ranges = slider->getSegmentList().size();
    if (name == "Delete boundary") {
        slider->addSegment(0.5);
        QCOMPARE(slider->getSegmentList().size(), ranges + 1);
        ranges = slider->getSegmentList().size();
        // The boundary added, halfway up.
        for (int k = 1; k < ranges; ++k)
            if (qFuzzyCompare(slider->getSegmentList().at(k).downRatio, 0.5))
                slider->setSelected(k);
        QVERIFY(slider->canOperation());
    }
    const int steps = page->undoStack()->index();
    const int count = models->getAllInstances().size();
    boxes.clear();
    int asked = 0;
    TevkLayout::setOpenFileDialogAnswer([&] {
        ++asked;
        return QStringList();
    });
    const bool opens = name == "Ctrl+O" || name == "ToolOpen";
    const bool renews = name == "Ctrl+N" || name == "MenuNew";

    if (key == 0)
        page->findChild<QPushButton*>(name)->click();
    else
        press(w, {key, Qt::KeyboardModifiers(mods)});
    QCOMPARE(models->getAllInstances().size(), count);
    QCOMPARE(page->undoStack()->index(), steps);
    QCOMPARE(page->operationMode(), 7);
    QVERIFY(boxes.shown().isEmpty());
    QCOMPARE(asked, 0);
    if (name == "Delete boundary") {
        QCOMPARE(slider->getSegmentList().size(), ranges - 1);
        QCOMPARE(page->progressBar()->message(), QString());
        return;
    }
    QCOMPARE(slider->getSegmentList().size(), ranges);
    QCOMPARE(page->progressBar()->message(),
             QString("Not done: %1, in Slice mode. Leave Slice (L) to change the plate.").arg(what));

    // Out of Slice mode the same key changes the plate.
    press(w, {Qt::Key_L, Qt::NoModifier});
    QTRY_COMPARE(page->operationMode(), 0);
    models->selectAllInstances();
    const int before = page->undoStack()->index();
    if (key == 0)
        page->findChild<QPushButton*>(name)->click();
    else
        press(w, {key, Qt::KeyboardModifiers(mods)});
    if (opens)
        QCOMPARE(asked, 1);
    else if (renews)
        QCOMPARE(boxes.shown(), QStringList{"New Project|Would you like to save current project?"});
    else
        QTRY_VERIFY(page->undoStack()->index() != before && !page->isBusy());
}

TEVK_TEST_MAIN(TestMainWindowKeys)
#include "tst_gl_main_window_keys.moc"
