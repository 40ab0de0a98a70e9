/*
 * Runs a Qt Test suite in which a test builds its own Window, fills the plate through open() or
 * loadingFiles(), presses buttons or keys, and then reads the layout, the instance manager, the
 * undo stack and the logged message boxes. Loading, saving and slicing finish later, so such
 * results are read after waitIdle() or a bounded qWaitFor(). Questions and file dialogs are
 * answered in advance, through BoxLog and static dialog hooks, since nobody is there to click. The
 * hooks, the settings and the singletons outlive a window, so a test has to set the ones it
 * depends on, and cleanup() takes back two of the hooks.
 */
#include "TevkColorSlider.h"
#include "TevkEventHub.h"
#include "TevkLayout.h"
#include "TevkModelInstance.h"
#include "TevkModelInstanceManager.h"
#include "TevkModelManager.h"
#include "TevkPlateFit.h"
#include "TevkPositionWin.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkProgressBar.h"
#include "TevkProgressHandler.h"
#include "TevkSaveFileDialog.h"
#include "TevkSceneInfoManager.h"
#include "TevkSliceConfigureModel.h"
#include "TevkSliceSettingManager.h"
#include "TevkTestEnv.h"
#include "TevkUndoStack.h"
#include "TevkUnitNames.h"
#include "TevkWorkspaceWindow.h"
#include "TevkWorldView.h"
#include "helper_workspace.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest/QtTest>

using namespace WorkspaceTesting;

namespace {

// The order matters: enabledButtons() reports names in this order and the tests compare whole
// lists, so a button added or moved here changes the expected lists in startState() and
// busyState(). The fifteen names in toolModes() are these sixteen without ToolUpload.
const char* const AllButtons[] = {
    "MenuNew",  "MenuSave",    "MenuSaveAs", "ExportSTL",    "MenuSettings", "ToolModelManageList",
    "MenuUndo", "MenuRedo",    "ToolOpen",   "ToolOnePrint", "ToolMove",     "ToolRot",
    "ToolSize", "ToolSupport", "ToolSlice",  "ToolUpload"};

// Looks up the listed buttons by name and keeps the ones that can be used. isEnabled() is also
// false when a parent widget is disabled, so a lock placed on a whole container counts as well.
QStringList enabledButtons(const Window& w)
{
    QStringList on;
    for (const char* name : AllButtons) {
        if (w.button(name)->isEnabled())
            on << QLatin1String(name);
    }
    return on;
}

// Reports progress to a function of the test, on whatever thread the task runs.
class CallbackProgress : public TevkProgressHandler
{
public:
    explicit CallbackProgress(std::function<void(const QString&)> onUpdate) : m_onUpdate(std::move(onUpdate)) {}
    // The progress value is ignored. The callback receives the title held by the base class, which
    // is how the cancel tests tell a save ("Saving...") from a load ("Loading..."). It runs inside
    // the worker's own call, so a callback that blocks also holds the worker at that point.
    void update(float) override
    {
        if (m_onUpdate)
            m_onUpdate(title);
    }

private:
    // May be empty, which is why update() tests it first: calling an empty std::function throws
    // std::bad_function_call.
    std::function<void(const QString&)> m_onUpdate;
};

// Sends a key press straight to the hub, past the window and the focused widget. The cancel tests
// use it for Ctrl+Q. The dispatch is a plain call and the event lives on this stack frame, so it
// is valid only until the function returns.
void pressThroughHub(Qt::Key key, Qt::KeyboardModifiers mods)
{
    QKeyEvent press(QEvent::KeyPress, key, mods);
    TevkEventHub::getInstance()->dispatchKeyEvent(&press);
}

} // namespace

// The workspace page in its window: its controls, modes, hot keys, opening, plate checks, saving
// and export, with real workers on the worker thread and the real 3D view.
class TestWorkspace : public QObject
{
    Q_OBJECT

private:
    // One folder serves the whole run and is deleted with the test object. Files therefore stay
    // from one data row to the next, and tests that check whether a file exists put the row's
    // value in its name, such as export_1 and export_2.
    QTemporaryDir m_dir;
    // Set once in initTestCase(), which Qt Test runs before any data function, so
    // refusedProjects_data() can already use it. exportSelection() relies on the mesh having
    // exactly 12 triangles.
    QString m_cube;

    // Only joins the names and creates nothing. A test that writes below a subfolder has to call
    // mkpath() for it first.
    QString path(const QString& name) const { return m_dir.filePath(name); }
    static TevkModelInstanceManager* manager(const Window& w) { return w.layout()->getModelInstanceManager(); }

private slots:
    // Fixes the printer type before the first window exists, since it is kept in a process-wide
    // singleton. TORVU is one of the types for which uploadByPrinterType() expects Upload to be
    // usable, and startState() counts on that button being on.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_cube = QStringLiteral(TEVK_FIXTURES_DIR "/mesh/cube_binary.stl");
        TevkPrinterTypeMgr::getInstance()->updatePrinterType(QStringLiteral("TORVU"));
    }

    // Qt Test calls this after each test function and data row, also when a check failed and the
    // function returned early. The save dialog answers and progress makers often capture local
    // variables by reference, so leaving one installed would let a later test call into a dead
    // stack frame.
    void cleanup()
    {
        CROSS_OS_SetSaveFileDialogAnswer(nullptr);
        TevkProgressHandler::installMaker(nullptr);
    }

    // With an empty plate, saving, exporting, undo and the model tools are off. The names have to
    // stand in the order of AllButtons, because QCOMPARE compares the lists element by element.
    void startState()
    {
        Window w;
        QCOMPARE(enabledButtons(w),
                 QStringList({"MenuNew", "MenuSettings", "ToolModelManageList", "ToolOpen", "ToolUpload"}));
        QCOMPARE(w.layout()->operationMode(), 0);
        QCOMPARE(w.layout()->progressBar()->getCaption(), QStringLiteral("Ready"));
    }

    // The positions are in pixels relative to a widget's own parent, so giving a widget another
    // parent breaks these checks just as moving it does.
    void geometry()
    {
        Window w;
        QCOMPARE(w.layout()->size(), QSize(1000, 700));
        TevkWorldView* view = w.layout()->worldView();
        QCOMPARE(view->geometry(), QRect(60, 40, 950, 630));
        QCOMPARE(w.layout()->progressBar()->pos(), QPoint(60, 660));
        QCOMPARE(view->findChild<QWidget*>(QStringLiteral("ViewerSelector"))->pos(), QPoint(867, 13));
        QWidget* slider = reinterpret_cast<QWidget*>(w.layout()->colorSlider());
        QCOMPARE(slider->height(), 409);
        QCOMPARE(slider->pos(), QPoint(895, 110));
    }

    // The mode numbers used throughout the suite show up here and in hotKeys_data(): 0 is no tool,
    // 2 Position, 3 Rotation, 4 Size, 5 Supports, 6 manual support editing and 7 Slice.
    void toolModes()
    {
        Window w;
        QVERIFY(w.open({m_cube}));
        QSignalSpy modes(w.layout(), &TevkLayout::operationModeChanged);
        // The group reports every other tool off before the clicked one on: each switch passes
        // through mode 0 and ends in the new tool's mode.
        auto click = [&](const char* name) {
            // Clearing first makes the returned list hold only the modes reported by this click.
            // It is read without waiting, so the signal has to be emitted during click() itself.
            modes.clear();
            w.button(name)->click();
            QList<int> seen;
            for (const auto& args : modes)
                seen << args.at(0).toInt();
            return seen;
        };
        QList<int> seen = click("ToolRot");
        QCOMPARE(seen.last(), 3);
        seen = click("ToolMove");
        // With Rotation open, a click on Move may report several zeros first but has to end in 0,
        // 2. The size check comes first because mid() on a shorter list would quietly return fewer
        // elements.
        QVERIFY(seen.size() >= 2);
        QCOMPARE(seen.mid(seen.size() - 2), QList<int>({0, 2}));
        QVERIFY(!seen.mid(0, seen.size() - 1).contains(3)); // Rotation was switched off, not on
        // Clicking the open tool again closes it: exactly one report of mode 0, and afterwards
        // neither tool button is checked. The button group thus has to permit that none of its
        // buttons is checked.
        QCOMPARE(click("ToolMove"), QList<int>({0}));
        QCOMPARE(w.layout()->operationMode(), 0);
        QVERIFY(!w.button("ToolRot")->isChecked());
        QVERIFY(!w.button("ToolMove")->isChecked());

        // The Slice tool hides the model list and locks its button until the next mode.
        QWidget* list = reinterpret_cast<QWidget*>(w.layout()->modelManager());
        // The list is opened before Slice so that there is something to hide. Leaving Slice for
        // Move has to bring it back without a second click on its own button.
        w.button("ToolModelManageList")->click();
        QVERIFY(list->isVisible());
        w.button("ToolSlice")->click();
        QVERIFY(!list->isVisible());
        QVERIFY(!w.button("ToolModelManageList")->isEnabled());
        w.button("ToolMove")->click();
        QVERIFY(w.button("ToolModelManageList")->isEnabled());
        QVERIFY(list->isVisible());

        // Manual support editing locks the fifteen commands; its end unlocks them.
        const QStringList fifteen{"ToolOpen",  "ToolMove",     "ToolRot",  "ToolSize",     "ToolSupport",
                                  "ToolSlice", "ToolOnePrint", "MenuSave", "MenuSaveAs",   "MenuNew",
                                  "ExportSTL", "MenuUndo",     "MenuRedo", "MenuSettings", "ToolModelManageList"};
        // The mode is set through the slot because this test needs only the lock that comes with
        // mode 6, not an actual support editing session.
        w.layout()->onChangeOperationMode(6);
        for (const QString& name : fifteen)
            QVERIFY2(!w.button(qPrintable(name))->isEnabled(), qPrintable(name));
        w.layout()->onChangeOperationMode(5);
        // Undo is expected to be on here because opening the cube left one step on the stack. With
        // nothing undone there is no step for Redo, so that button has to stay off even though the
        // lock has ended.
        for (const QString& name : fifteen) {
            if (name == "MenuRedo") // follows the undo stack: nothing undone
                QVERIFY(!w.button("MenuRedo")->isEnabled());
            else
                QVERIFY2(w.button(qPrintable(name))->isEnabled(), qPrintable(name));
        }
    }

    // The setup column names a preparation that hotKeys() carries out; the last three columns are
    // the state expected after the press. The start is two selected cubes in mode 0, so a row
    // ending in 2, 2, 0 with no setup says that the key did nothing.
    void hotKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mods");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("instances");
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("mode");
        const int ctrl = Qt::ControlModifier;
        QTest::newRow("Ctrl+A selects") << int(Qt::Key_A) << ctrl << "deselect" << 2 << 2 << 0;
        QTest::newRow("Ctrl+Shift+A deselects") << int(Qt::Key_A) << int(ctrl | Qt::ShiftModifier) << "" << 2 << 0 << 0;
        // Starts from an empty selection on purpose: if the Alt variant were taken for Ctrl+A, the
        // selected count would become 2 and the row would fail. With both cubes already selected
        // the mistake would not show.
        QTest::newRow("Ctrl+Alt+A nothing")
            << int(Qt::Key_A) << int(ctrl | Qt::AltModifier) << "deselect" << 2 << 0 << 0;
        QTest::newRow("Delete removes") << int(Qt::Key_Delete) << 0 << "" << 0 << 0 << 0;
        // Delete is refused while slicing (7) or editing supports (6). Both cubes have to remain,
        // they stay selected, and the mode does not change.
        QTest::newRow("Delete in mode 7") << int(Qt::Key_Delete) << 0 << "slice" << 2 << 2 << 7;
        QTest::newRow("Delete in mode 6") << int(Qt::Key_Delete) << 0 << "edit" << 2 << 2 << 6;
        QTest::newRow("M toggles Position") << int(Qt::Key_M) << 0 << "" << 2 << 2 << 2;
        QTest::newRow("M off again") << int(Qt::Key_M) << 0 << "move" << 2 << 2 << 0;
        // The key must respect the state of the tool's button: with the Move button disabled, M
        // leaves the page in mode 0.
        QTest::newRow("M with Position disabled") << int(Qt::Key_M) << 0 << "nomove" << 2 << 2 << 0;
        // Shift does not stop a tool letter, so Shift+R works like R. Ctrl and Alt do, as the rows
        // with "no tool" show.
        QTest::newRow("R toggles Rotation") << int(Qt::Key_R) << int(Qt::ShiftModifier) << "" << 2 << 2 << 3;
        QTest::newRow("G toggles Supports") << int(Qt::Key_G) << 0 << "" << 2 << 2 << 5;
        QTest::newRow("L toggles Slice") << int(Qt::Key_L) << 0 << "" << 2 << 2 << 7;
        QTest::newRow("S toggles Size") << int(Qt::Key_S) << 0 << "" << 2 << 2 << 4;
        // Both cubes came from one open() call and so form one undo step. A single Ctrl+Z
        // therefore takes the count from 2 to 0, not to 1.
        QTest::newRow("Ctrl+Z undoes") << int(Qt::Key_Z) << ctrl << "" << 0 << 0 << 0;
        QTest::newRow("Ctrl+R no tool") << int(Qt::Key_R) << ctrl << "" << 2 << 2 << 0;
        QTest::newRow("Alt+M no tool") << int(Qt::Key_M) << int(Qt::AltModifier) << "" << 2 << 2 << 0;
        QTest::newRow("Ctrl+Shift+S no tool") << int(Qt::Key_S) << int(ctrl | Qt::ShiftModifier) << "" << 2 << 2 << 0;
        // The page is hidden while its window stays up. The press still reaches the hub, and the
        // page has to ignore it because it is not the one being shown.
        QTest::newRow("another page") << int(Qt::Key_Delete) << 0 << "hidden" << 2 << 2 << 0;
        QTest::newRow("busy: Delete") << int(Qt::Key_Delete) << 0 << "busy" << 2 << 2 << 0;
        QTest::newRow("busy: Ctrl+Z") << int(Qt::Key_Z) << ctrl << "busy" << 2 << 2 << 0;
        QTest::newRow("busy: M") << int(Qt::Key_M) << 0 << "busyenabled" << 2 << 2 << 0;
    }
    void hotKeys()
    {
        QFETCH(int, key);
        QFETCH(int, mods);
        QFETCH(QString, setup);
        QFETCH(int, instances);
        QFETCH(int, selected);
        QFETCH(int, mode);
        Window w;
        QVERIFY(w.open({m_cube, m_cube}));
        TevkModelInstanceManager* m = manager(w);
        QCOMPARE(m->getAllInstances().size(), 2);
        // An empty setup matches no branch and leaves both cubes selected. The busy setups call
        // updateUIBeforeLoading() directly, which puts the page into its busy state with no real
        // task that could end halfway through the check.
        if (setup == "deselect")
            m->deselectAllInstances();
        else if (setup == "slice")
            w.button("ToolSlice")->click();
        else if (setup == "edit")
            w.layout()->onChangeOperationMode(6);
        else if (setup == "move")
            w.button("ToolMove")->click();
        else if (setup == "nomove")
            w.button("ToolMove")->setEnabled(false);
        else if (setup == "hidden")
            w.layout()->hide();
        else if (setup == "busy" || setup == "busyenabled")
            w.layout()->updateUIBeforeLoading();
        if (setup == "busyenabled")
            w.button("ToolMove")->setEnabled(true); // even a usable button is not toggled while busy

        // A listener connected after the workspace hears the press after it has acted.
        int instancesSeenByLater = -1;
        // Serves as the context of the connection. The hub outlives the test, so the lambda, which
        // uses m and a local variable, has to be disconnected when the test ends. Being declared
        // after the window, this object is destroyed before it.
        QObject later;
        connect(TevkEventHub::getInstance(), &TevkEventHub::keyPressed, &later,
                [&](QKeyEvent*) { instancesSeenByLater = m->getAllInstances().size(); });
        // Through the window, as a person's key press arrives.
        QTest::keyClick(w.window(), Qt::Key(key), Qt::KeyboardModifiers(mods));
        QCOMPARE(instancesSeenByLater, instances);
        QCOMPARE(m->getAllInstances().size(), instances);
        QCOMPARE(m->getSelectedInstance().size(), selected);
        QCOMPARE(w.layout()->operationMode(), mode);
    }

    // A person's press goes to the focused widget first: focus in the view, the model list or a
    // panel's number field must not keep the page's keys from it; a number field keeps the keys
    // that edit it. The tool letters are plain keys: with Ctrl, Alt or Meta held they are no tool.
    void keysWhereFocusIs_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mods");
        QTest::addColumn<int>("instances");
        QTest::addColumn<int>("mode"); // after the press; the Position tool is open before it
        const int ctrl = Qt::ControlModifier;
        // Two selected cubes plus their two copies make 4. The row with nothing selected stays at
        // 2. Mode 2 in these rows means that the Position tool, opened before the press, is still
        // open.
        QTest::newRow("Ctrl+D, view") << "view" << int(Qt::Key_D) << ctrl << 4 << 2;
        QTest::newRow("Ctrl+D, number field") << "number" << int(Qt::Key_D) << ctrl << 4 << 2;
        QTest::newRow("Ctrl+D, nothing selected") << "none" << int(Qt::Key_D) << ctrl << 2 << 2;
        QTest::newRow("Delete, view") << "view" << int(Qt::Key_Delete) << 0 << 0 << 2;
        QTest::newRow("Delete, model list") << "list" << int(Qt::Key_Delete) << 0 << 0 << 2;
        // The same key gives 0 instances from the view and from the model list. In a number field
        // it has to edit the text, so both cubes stay. Ctrl+Z in the next row is likewise kept by
        // the field, although from the window it would empty the plate.
        QTest::newRow("Delete, number field") << "number" << int(Qt::Key_Delete) << 0 << 2 << 2;
        QTest::newRow("Ctrl+Z, number field") << "number" << int(Qt::Key_Z) << ctrl << 2 << 2;
        QTest::newRow("R, view") << "view" << int(Qt::Key_R) << 0 << 2 << 3;
        // A number field lets plain tool letters pass to the page, so these rows check that it
        // does not also pass on the letter of a Ctrl combination as if it were plain. A mistaken R
        // would show as mode 3 in place of 2.
        QTest::newRow("Ctrl+R, number field") << "number" << int(Qt::Key_R) << ctrl << 2 << 2;
        QTest::newRow("Ctrl+G, number field") << "number" << int(Qt::Key_G) << ctrl << 2 << 2;
        QTest::newRow("Ctrl+M, number field") << "number" << int(Qt::Key_M) << ctrl << 2 << 2;
        QTest::newRow("Ctrl+R, view") << "view" << int(Qt::Key_R) << ctrl << 2 << 2;
        QTest::newRow("Alt+G, view") << "view" << int(Qt::Key_G) << int(Qt::AltModifier) << 2 << 2;
        QTest::newRow("Meta+L, view") << "view" << int(Qt::Key_L) << int(Qt::MetaModifier) << 2 << 2;
        QTest::newRow("Ctrl+Shift+S, view") << "view" << int(Qt::Key_S) << int(ctrl | Qt::ShiftModifier) << 2 << 2;
    }
    void keysWhereFocusIs()
    {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(int, mods);
        QFETCH(int, instances);
        QFETCH(int, mode);
        Window w;
        QVERIFY(w.open({m_cube, m_cube}));
        TevkModelInstanceManager* m = manager(w);
        QCOMPARE(m->getSelectedInstance().size(), 2);
        // The model list and the Position panel are opened for every row, whichever widget gets
        // the focus. That way both targets exist and are visible, and the rows differ only in
        // focus and key.
        w.button("ToolModelManageList")->click();
        w.button("ToolMove")->click();
        QCOMPARE(w.layout()->operationMode(), 2);
        // The view is the default target. The "none" rows use it too and change only the
        // selection.
        QWidget* target = w.layout()->worldView();
        if (focus == "list")
            target = w.layout()->modelManager()->listWidget();
        else if (focus == "number")
            target = w.layout()->worldView()->findChild<TevkPositionWin*>()->findChild<QDoubleSpinBox*>();
        else if (focus == "none")
            m->deselectAllInstances();
        QVERIFY(target && target->isVisible());
        // A widget can hold the keyboard focus only while its window is the active one.
        // target->window() is used rather than the page's window because the target may sit in
        // another top-level window. Activation can arrive through the event loop, hence the
        // polling check below.
        QApplication::setActiveWindow(target->window());
        target->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(target->hasFocus());
        // Null for the view and the model list. Only the number field rows go on to the check that
        // its text is still an acceptable number.
        auto* field = qobject_cast<QDoubleSpinBox*>(target);

        // The press goes to the widget that really holds the focus. hasFocus() is also true for a
        // widget that hands its focus to a proxy, and then the proxy is the one that would receive
        // a person's key.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(mods));
        QCOMPARE(m->getAllInstances().size(), instances);
        QCOMPARE(w.layout()->operationMode(), mode);
        if (key == Qt::Key_D && field)
            QVERIFY2(field->hasAcceptableInput(), qPrintable(field->text())); // not erased
        // Copies are appended, so with two sources at 0 and 1 the copies are at 2 and 3, and
        // mid(2) returns just those. Comparing with the whole selection also proves that the
        // sources are no longer selected.
        if (key == Qt::Key_D && instances == 4) {
            // The copies stand clear of their sources and are the selection.
            QCOMPARE(m->getSelectedInstance(), m->getAllInstances().mid(2));
            const TevkBoundingBoxf a = m->getAllInstances().at(0)->getBoundingBox();
            const TevkBoundingBoxf b = m->getAllInstances().at(2)->getBoundingBox();
            // Two boxes are clear of each other on the plate if they are apart in x or in y; one
            // axis is enough. The comparisons are strict, so boxes that merely touch fail.
            QVERIFY(a.xMax < b.xMin || b.xMax < a.xMin || a.yMax < b.yMin || b.yMax < a.yMin);
        }
    }

    // The resin selector finds a resin by the first letters of its name, tool letters among them:
    // typed into the focused list, they pick the resin and open no tool.
    void listBoxKeepsItsLetters()
    {
        Window w;
        QVERIFY(w.open({m_cube}));
        w.button("ToolSlice")->click();
        QCOMPARE(w.layout()->operationMode(), 7);
        QComboBox* resins = nullptr;
        // Several boxes may carry this object name. Only one that is visible and enabled can take
        // the focus, so others are passed over.
        for (QComboBox* box : w.layout()->findChildren<QComboBox*>("resinTypeBox")) {
            if (box->isVisible() && box->isEnabled())
                resins = box;
        }
        QVERIFY(resins);
        const QString toolLetters = "MRGLSU";
        QString wanted;
        // Looks for the first resin whose second letter is also a tool key: that letter arrives in
        // the middle of the list's search, where a page taking plain letters would change the
        // mode. The current entry is skipped because picking it would change nothing that could be
        // checked. The size test guards at(1).
        for (int i = 0; i < resins->count() && wanted.isEmpty(); ++i) {
            const QString name = resins->itemText(i);
            if (i != resins->currentIndex() && name.size() > 1 && toolLetters.contains(name.at(1).toUpper()))
                wanted = name;
        }
        QVERIFY2(!wanted.isEmpty(), "no resin whose name's second letter is a tool's");
        QApplication::setActiveWindow(resins->window());
        resins->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(resins->hasFocus());

        // Both letters arrive without a pause, so the combo box joins them into one prefix search.
        // Typing them in lower case also shows that the search ignores case. Mode 7 afterwards
        // proves that neither letter opened or closed a tool.
        QTest::keyClicks(resins, wanted.left(2).toLower());
        QCOMPARE(resins->currentText(), wanted);
        QCOMPARE(w.layout()->operationMode(), 7);
    }

    // The names alone decide, so the paths need not exist. One unsuitable file refuses the whole
    // drag, the suffix counts in either case, a name such as "stl" without a dot has no suffix,
    // and an empty list is refused.
    void dragEnter_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("stl with text") << QStringList{"/tmp/a.stl", "/tmp/b.txt"} << false;
        QTest::newRow("upper-case STL") << QStringList{"/tmp/A.STL"} << true;
        QTest::newRow("every kind") << QStringList{"/x/a.obj", "/x/b.3mf", "/x/c.AMF", "/x/d.tevk"} << true;
        QTest::newRow("no suffix") << QStringList{"/tmp/stl"} << false;
        QTest::newRow("nothing") << QStringList{} << false;
    }
    void dragEnter()
    {
        QFETCH(QStringList, files);
        QFETCH(bool, accepted);
        Window w;
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& f : files)
            urls << QUrl::fromLocalFile(f);
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // Cleared first so that an accepted event can only be the result of the page's own
        // handler.
        enter.setAccepted(false);
        // The cast is needed because event() is public in QObject but protected in QWidget. The
        // call is virtual, so it still arrives at the page's own handling.
        static_cast<QObject*>(w.layout())->event(&enter); // as the drag manager delivers it
        QCOMPARE(enter.isAccepted(), accepted);
    }

    // A drop while a task holds the page is an open like any other: it waits for the task's end,
    // says so in the status bar meanwhile, and opens then.
    void dropWhileBusy()
    {
        Window w;
        BoxLog boxes;
        // Puts the page into its busy state by hand. The matching updateUIAfterLoading() below
        // stands for the end of the task and is what lets the waiting open go ahead.
        w.layout()->updateUIBeforeLoading();
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(m_cube)});
        QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        static_cast<QObject*>(w.layout())->event(&drop);
        // Gives an open that wrongly started at once time to place its model. Without the wait,
        // the check that the plate is empty would pass before such a fault could show.
        QTest::qWait(300);
        QVERIFY(!manager(w)->hasInstance());
        const auto* notice = w.layout()->findChild<QLabel*>(QStringLiteral("plateGateNotice"));
        QVERIFY(notice && notice->text().startsWith("Will open "));
        w.layout()->updateUIAfterLoading();
        // Both conditions are needed: the instance can appear while the page is still busy, and
        // the page may not be busy yet in the moment before the held open starts.
        QVERIFY(QTest::qWaitFor([&] { return manager(w)->hasInstance() && !w.layout()->isBusy(); }, 20000));
        QVERIFY(boxes.shown().isEmpty());
    }

    void refusedProjects_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::newRow("project and model") << QStringList{"/tmp/p.tevk", m_cube};
        QTest::newRow("two projects") << QStringList{"/tmp/p.tevk", "/tmp/q.TEVK"};
    }
    void refusedProjects()
    {
        QFETCH(QStringList, files);
        Window w;
        BoxLog boxes;
        // The refusal depends only on the number and kind of the names, so it comes before any
        // file is read. That is why the project paths need not exist and why the box can be
        // checked without waiting. ".TEVK" counts as a project too.
        w.layout()->loadingFiles(files);
        QCOMPARE(boxes.shown(), QStringList({"Error|Cannot open multiple Project files at the same time."}));
        QVERIFY(!w.layout()->isBusy());
        QVERIFY(w.button("ToolOpen")->isEnabled());
    }

    // The second of three files cannot be read: one box names it and why, the others are placed
    // in one step, in order.
    void unreadableAmongOthers()
    {
        // The three names give the order of the request. The bad file stands in the middle so that
        // the test shows loading goes on after a failure and the remaining two keep their order.
        const QString a = path("first.stl"), bad = path("second.stl"), c = path("third.stl");
        writeBoxStl(a, QVector3D(20, 20, 20));
        writeBoxStl(c, QVector3D(30, 20, 10));
        QFile garbage(bad);
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        garbage.write("this is no mesh");
        garbage.close();
        Window w;
        BoxLog boxes;
        const int steps = w.layout()->undoStack()->count();
        QVERIFY(w.open({a, bad, c}));
        // The reason follows on a line of its own.
        QCOMPARE(boxes.shown().size(), 1);
        // BoxLog writes a box as its title, a bar and its text. Only the beginning is compared,
        // because the words after the file name come from the reader and are not fixed by this
        // test.
        QVERIFY2(boxes.shown().first().startsWith("Not Opened|" + bad + " could not be opened:\n" + bad + ": "),
                 qPrintable(boxes.shown().first()));
        const auto& entries = manager(w)->getAllInstanceEntryList();
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries[0]->name, a);
        QCOMPARE(entries[1]->name, c);
        QCOMPARE(w.layout()->undoStack()->count(), steps + 1);
        // One undo has to clear both models, which proves that they were placed together and not
        // as two steps.
        w.layout()->undoStack()->undo();
        QVERIFY(!manager(w)->hasInstance());
    }

    // The answer is the position of the button in the box: 1 is the first, here Repair, and 2 the
    // second, here Ignore. Elsewhere 0 stands for closing the box without a choice.
    void defectiveModel_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("Repair") << 1;
        QTest::newRow("Ignore") << 2;
    }
    void defectiveModel()
    {
        QFETCH(int, answer);
        const QString open = path("open_box.stl"), closed = path("closed_box.stl");
        // The last argument asks for a box that is not closed. That makes this file the defective
        // one, and it is deliberately listed before the sound one.
        writeBoxStl(open, QVector3D(20, 20, 20), true);
        writeBoxStl(closed, QVector3D(10, 10, 10));
        Window w;
        BoxLog boxes;
        boxes.answer(answer);
        QVERIFY(w.open({open, closed}));
        QVERIFY(!boxes.shown().isEmpty());
        // Only the first box is compared, since the answer may lead to further ones. Whatever the
        // answer, the rest has to come out the same: two models, one undo step and a page that is
        // usable again.
        QCOMPARE(boxes.shown().first(), "Defective Model|" + open + " is defective, repair with built-in auto-repair?");
        const auto& entries = manager(w)->getAllInstanceEntryList();
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries[0]->name, closed); // the closed one first
        QCOMPARE(entries[1]->name, open);
        QCOMPARE(w.layout()->undoStack()->count(), 1);
        QVERIFY(w.button("ToolOpen")->isEnabled());
        QVERIFY(w.button("ToolMove")->isEnabled());
    }

    void symlinkLoadsTarget()
    {
        const QString target = path("target/box.stl");
        QVERIFY(QDir().mkpath(path("target")));
        writeBoxStl(target, QVector3D(15, 15, 15));
        QVERIFY(QDir().mkpath(path("links")));
        const QString link = path("links/link.stl");
        QVERIFY(QFile::link(target, link));
        Window w;
        QVERIFY(w.open({link}));
        // Opening through a link has to record the real file: both the entry's name and the
        // remembered folder point to "target", not to "links".
        QCOMPARE(manager(w)->getAllInstanceEntryList().value(0)->name, target);
        QCOMPARE(QSettings().value("WorkingDir").toString(), QFileInfo(target).absolutePath());
    }

    void plateChecks_data()
    {
        QTest::addColumn<QVector3D>("size");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QVector3D>("placedSize");
        QTest::addColumn<QString>("unit");
        const QString inch = "Information|The model appears very small and maybe it is in inches. Would you like to "
                             "scale it from inches to millimeters?";
        const QString shrink = "Information|The model is too big, would you like to shrink it to fit in the "
                               "printing area?";
        // Yes multiplies each side by 25.4: 5, 3 and 4 become 127, 76.2 and 101.6, and the unit is
        // recorded as inch. No keeps the numbers and the unit millimeter.
        QTest::newRow("inch, Yes") << QVector3D(5, 3, 4) << 1 << inch << QVector3D(127, 76.2f, 101.6f) << "inch";
        QTest::newRow("inch, No") << QVector3D(5, 3, 4) << 2 << inch << QVector3D(5, 3, 4) << "millimeter";
        // One factor scales all three sides, so the shape is kept: 172.8 / 300 = 0.576, and 50 *
        // 0.576 = 28.8. The 172.8 is nine tenths of 192, the x side of the exact fit below, so the
        // shrunk model keeps a margin. The unit remains millimeter.
        QTest::newRow("shrink, Yes") << QVector3D(300, 50, 50) << 1 << shrink << QVector3D(172.8f, 28.8f, 28.8f)
                                     << "millimeter";
        QTest::newRow("shrink, No") << QVector3D(300, 50, 50) << 2 << shrink << QVector3D(300, 50, 50) << "millimeter";
        // A model exactly as large as the printing area still fits, so no question may appear. The
        // answer 1 is there only to keep the test from hanging if one did.
        QTest::newRow("exact fit") << QVector3D(192, 120, 200) << 1 << QString() << QVector3D(192, 120, 200)
                                   << "millimeter";
    }
    void plateChecks()
    {
        QFETCH(QVector3D, size);
        QFETCH(int, answer);
        QFETCH(QString, box);
        QFETCH(QVector3D, placedSize);
        QFETCH(QString, unit);
        // The row's name becomes part of the file name, with spaces replaced: "inch, Yes" gives
        // plate_inch,_Yes.stl. Each row thus loads its own file.
        const QString file = path(QStringLiteral("plate_%1.stl").arg(QTest::currentDataTag()).replace(' ', '_'));
        writeBoxStl(file, size);
        Window w;
        BoxLog boxes;
        boxes.answer(answer);
        QVERIFY(w.open({file}));
        QCOMPARE(boxes.shown(), box.isEmpty() ? QStringList() : QStringList{box});
        TevkModelInstance* placed = manager(w)->getAllInstances().value(0);
        QVERIFY(placed);
        const QVector3D extent = TevkPlateFit::extentOf(placed);
        // The tolerance is on the length of the difference vector and allows for float rounding in
        // the scaling, for example in 76.2.
        QVERIFY2((extent - placedSize).length() < 0.01f,
                 qPrintable(QString("%1 %2 %3").arg(extent.x()).arg(extent.y()).arg(extent.z())));
        QCOMPARE(placed->getValueUnit(), unit);
        // Whatever was answered, the model has to stand on the plate: its lowest point is at
        // height 0, give or take a thousandth.
        QVERIFY(qAbs(placed->getBoundingBox().zMin) < 1e-3f);
    }

    // Save as without an extension writes a ".tevk"; New Project on that project then saves over
    // it without asking for a path and clears the plate once the file is written.
    void saveAsThenNewProject()
    {
        Window w;
        BoxLog boxes;
        QVERIFY(w.open({m_cube}));
        CROSS_OS_SetSaveFileDialogAnswer([this] { return path("plate"); });
        w.button("MenuSaveAs")->click();
        QVERIFY(w.waitIdle());
        const QString saved = path("plate.tevk");
        QVERIFY(QFileInfo(saved).isFile());
        QCOMPARE(manager(w)->getSceneName(), saved);
        QVERIFY(!TevkSceneInfoManager::getInstance()->isDirty());

        // The duplicate serves two purposes: it makes the project unsaved again, so that New
        // Project asks, and it makes the next file larger, so that comparing sizes can prove the
        // file was written again.
        manager(w)->selectAllInstances(); // a change: the plate is dirty again
        manager(w)->duplicate(false, 2.0);
        const qint64 before = QFileInfo(saved).size();
        bool asked = false;
        // Replaces the earlier answer with one that records being called and gives up. If New
        // Project wrongly opened the dialog, the test would notice it instead of saving to another
        // path.
        CROSS_OS_SetSaveFileDialogAnswer([&] {
            asked = true;
            return QString();
        });
        boxes.answer(1); // "Yes"
        w.button("MenuNew")->click();
        // The plate is cleared only after the save has finished, so the empty plate is the sign to
        // wait for. Reading the file size afterwards then sees the complete file.
        QVERIFY(QTest::qWaitFor([&] { return !manager(w)->hasInstance(); }, 20000));
        QVERIFY(!asked);
        QVERIFY(QFileInfo(saved).size() > before); // two cubes now
        QCOMPARE(manager(w)->getSceneName(), QString());
        QCOMPARE(w.layout()->undoStack()->count(), 0);
        QCOMPARE(boxes.shown(), QStringList({"New Project|Would you like to save current project?"}));
    }

    // A save asked of the scene manager whose file dialog is given up ends there as failed: what
    // waited for it is dropped, and a later Save As is not taken for it.
    void requestedSaveWithoutAFileFails()
    {
        Window w;
        QVERIFY(w.open({m_cube}));
        TevkSceneInfoManager* scene = TevkSceneInfoManager::getInstance();
        QSignalSpy finished(scene, &TevkSceneInfoManager::saveSceneFinished);
        QSignalSpy failed(scene, &TevkSceneInfoManager::saveSceneFailed);
        CROSS_OS_SetSaveFileDialogAnswer([] { return QString(); });
        // Giving up the dialog has to be reported as a failure during this call: the signal count
        // and the idle page are checked right after it, with no wait.
        scene->doSaveStuff();
        QCOMPARE(failed.count(), 1);
        QVERIFY(!w.layout()->isBusy());
        CROSS_OS_SetSaveFileDialogAnswer([this] { return path("later"); });
        w.button("MenuSaveAs")->click();
        QVERIFY(w.waitIdle());
        QVERIFY(QFileInfo(path("later.tevk")).isFile());
        // The later Save As does write its file, yet this signal stays silent. It answers a save
        // asked for through doSaveStuff(), and that request already ended with the failure above.
        QCOMPARE(finished.count(), 0);
    }

    // An edit of the height ranges is a change of the project: a saved plate becomes unsaved.
    void rangeEditMarksProjectChanged()
    {
        Window w;
        QVERIFY(w.open({m_cube}));
        CROSS_OS_SetSaveFileDialogAnswer([this] { return path("ranges"); });
        w.button("MenuSaveAs")->click();
        QVERIFY(w.waitIdle());
        // Has to hold before the edit: only from a saved state does the mark found after
        // addSegment() prove that the edit set it.
        QVERIFY(!TevkSceneInfoManager::getInstance()->isDirty());
        TevkColorSlider* bar = w.layout()->colorSlider();
        const int ranges = bar->getSegmentList().size();
        bar->addSegment(0.5);
        QCOMPARE(bar->getSegmentList().size(), ranges + 1);
        QVERIFY(TevkSceneInfoManager::getInstance()->isDirty());
    }

    // A project opened over an unsaved plate: Yes saves the plate first, then clears it and
    // opens the project; No clears it at once; closing the question changes nothing.
    void openProjectOverPlate_data()
    {
        // An instance count of 1 means that the project's single cube has replaced the plate; 2
        // means that the two cubes were left in place. Only the Yes row may leave a file of the
        // old plate behind.
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("instances");
        QTest::addColumn<bool>("plateSaved");
        QTest::newRow("Yes") << 1 << 1 << true;
        QTest::newRow("No") << 2 << 1 << false;
        QTest::newRow("closed") << 0 << 2 << false;
    }
    void openProjectOverPlate()
    {
        QFETCH(int, answer);
        QFETCH(int, instances);
        QFETCH(bool, plateSaved);
        Window w;
        BoxLog boxes;
        // First a project with one cube is written, then the plate is emptied by answering No to
        // New Project. Only after that are the two cubes placed that will be in the way.
        const QString project = path(QStringLiteral("one_cube_%1.tevk").arg(answer));
        QVERIFY(w.open({m_cube}));
        CROSS_OS_SetSaveFileDialogAnswer([&] { return project; });
        w.button("MenuSaveAs")->click();
        QVERIFY(w.waitIdle());
        QVERIFY(QFileInfo(project).isFile());
        boxes.answer(2);
        w.button("MenuNew")->click();
        QVERIFY(!manager(w)->hasInstance());

        QVERIFY(w.open({m_cube, m_cube}));
        const QString plate = path(QStringLiteral("plate_before_%1.tevk").arg(answer));
        // The new plate has no file yet, so saving it asks for a path. A name of its own for each
        // answer lets the existence of the file show whether the save took place.
        CROSS_OS_SetSaveFileDialogAnswer([&] { return plate; });
        // Forgets the boxes of the preparation, so that the comparison below sees only the one
        // question raised by opening the project.
        boxes.clear();
        boxes.answer(answer);
        w.layout()->loadingFiles({project});
        // Saving, clearing and opening are separate steps, and the page may be idle for a moment
        // between them. The pause lets a following step begin and waitIdle() then waits for its
        // end. In the closed row nothing starts and the three waits pass quickly.
        QVERIFY(QTest::qWaitFor([&] { return !w.layout()->isBusy(); }, 20000));
        QTest::qWait(300);
        QVERIFY(w.waitIdle());
        QCOMPARE(boxes.shown(), QStringList({"New Project|Would you like to save current project?"}));
        QCOMPARE(manager(w)->getAllInstances().size(), instances);
        QCOMPARE(QFileInfo::exists(plate), plateSaved);
        if (answer != 0)
            QCOMPARE(manager(w)->getSceneName(), project);
    }

    // Ctrl+Q during the write of a New Project's save: the plate, its name and its unsaved mark
    // stay, and the plate is not cleared afterwards.
    void cancelledSaveKeepsPlate()
    {
        // Enough vertices for the writer to report its progress many times.
        const QString many = path("many_cubes.stl");
        writeManyCubesStl(many, 2500);
        Window w;
        BoxLog boxes;
        QVERIFY(w.open({many}));
        QVERIFY(TevkSceneInfoManager::getInstance()->isDirty());
        // Written on the writer's thread and read on the test's thread, so it has to be atomic. It
        // must also outlive the save, which the waits below ensure.
        std::atomic_bool pressed{false};
        QObject* gui = w.layout();
        TevkProgressHandler::installMaker([&pressed, gui] {
            return new CallbackProgress([&pressed, gui](const QString& title) {
                // The title is tested first, so a load does not use up the single press.
                // exchange() returns the former value: the first "Saving" report gets false and
                // presses Ctrl+Q, and the ones after it get true and return.
                if (!title.startsWith(QLatin1String("Saving")) || pressed.exchange(true))
                    return;
                // On the writer's thread, in the middle of the write: the person presses Ctrl+Q.
                QMetaObject::invokeMethod(
                    gui, [] { pressThroughHub(Qt::Key_Q, Qt::ControlModifier); }, Qt::BlockingQueuedConnection);
            });
        });
        const QString target = path("cancelled.tevk");
        CROSS_OS_SetSaveFileDialogAnswer([&] { return target; });
        boxes.answer(1);
        w.button("MenuNew")->click();
        // Waits for the key press before waiting for idle. In the other order, an idle page could
        // be seen before the write had even begun.
        QVERIFY(QTest::qWaitFor([&] { return pressed.load(); }, 20000));
        QVERIFY(w.waitIdle());
        // A plate that is wrongly cleared after the cancelled save would be cleared late, so the
        // test gives that a chance to happen before it looks.
        QTest::qWait(200);
        QVERIFY(manager(w)->hasInstance());
        QVERIFY(TevkSceneInfoManager::getInstance()->isDirty());
        // A cancelled write must not leave even a partial file under the chosen name.
        QVERIFY(!QFileInfo::exists(target));
        QVERIFY(w.button("ToolOpen")->isEnabled());
        QCOMPARE(boxes.shown().size(), 1); // only the question
    }

    // Ctrl+Q while files of a print request load: nothing of them is placed, nothing is sliced,
    // and the page is usable again.
    void cancelledLoadPlacesNothing()
    {
        const QString many = path("many_cubes_load.stl");
        writeManyCubesStl(many, 2500);
        Window w;
        BoxLog boxes;
        std::atomic_bool pressed{false};
        QObject* gui = w.layout();
        TevkProgressHandler::installMaker([&pressed, gui] {
            return new CallbackProgress([&pressed, gui](const QString& title) {
                if (!title.startsWith(QLatin1String("Loading")) || pressed.exchange(true))
                    return;
                // The blocking call holds the loader until the page has handled Ctrl+Q, so the
                // cancel is certain to come in the middle of the load. It needs the loader to be
                // on another thread and the test's thread to be running its event loop, as
                // qWaitFor() does below; otherwise both would wait forever.
                QMetaObject::invokeMethod(
                    gui, [] { pressThroughHub(Qt::Key_Q, Qt::ControlModifier); }, Qt::BlockingQueuedConnection);
            });
        });
        // The two signals mark the stages that must not be reached: files placed on the plate, and
        // a slice file named. printRequest() waits for the second as the sign of a successful
        // slice.
        QSignalSpy placed(w.layout(), &TevkLayout::filesPlaced);
        QSignalSpy named(w.layout(), &TevkLayout::sliceFileNameChanged);
        const auto resin =
            TevkSliceSettingManager::getInstance()->getSliceConfigModel()->getResinNamePairList().first();
        // The last three arguments turn a plain open into a print request with a resin and a layer
        // thickness. The resin is taken from the configuration, so the request is not refused for
        // an unknown name.
        w.layout()->loadingFiles({many}, true, resin.first, QStringLiteral("0.05"));
        QVERIFY(QTest::qWaitFor([&] { return pressed.load(); }, 20000));
        QVERIFY(w.waitIdle());
        QTest::qWait(200);
        QCOMPARE(placed.count(), 0);
        QVERIFY(!manager(w)->hasInstance());
        QVERIFY(w.button("ToolOpen")->isEnabled());
        QCOMPARE(named.count(), 0);
        QVERIFY(boxes.shown().isEmpty());
    }

    void unwritableFolder()
    {
        Window w;
        BoxLog boxes;
        QVERIFY(w.open({m_cube}));
        // A plain file stands where the target needs a folder. Creating something below it fails
        // whatever rights the user has, which removing write permission would not guarantee.
        QFile blocker(path("not_a_folder"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString target = path("not_a_folder/plate.tevk");
        CROSS_OS_SetSaveFileDialogAnswer([&] { return target; });
        w.button("MenuSaveAs")->click();
        QVERIFY(QTest::qWaitFor([&] { return !boxes.shown().isEmpty(); }, 20000));
        QVERIFY(w.waitIdle());
        QCOMPARE(boxes.shown().size(), 1);
        QVERIFY2(boxes.shown().first().startsWith("Error|The project could not be saved to " + target + ": "),
                 qPrintable(boxes.shown().first()));
        QVERIFY(w.button("ToolOpen")->isEnabled());
        QVERIFY(w.button("MenuSave")->isEnabled());
        QVERIFY(manager(w)->hasInstance());
        // The failed save must leave the project marked as unsaved, or New Project could later
        // discard the plate without asking.
        QVERIFY(TevkSceneInfoManager::getInstance()->isDirty());
    }

    // Save dialogs open in the folder last used for the plate's files, else in the documents
    // folder: never in the working folder, which is the program's own.
    void saveDialogsStartFolder()
    {
        Window w;
        QVERIFY(w.open({m_cube}));
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        QVERIFY(!documents.isEmpty());
        // Empty means that the dialog is given up. The hook captures this variable by reference,
        // so assigning to it further down changes what the next dialog returns.
        QString answer;
        CROSS_OS_SetSaveFileDialogAnswer([&] { return answer; });
        // Nothing used yet (or the folder is gone): the documents folder.
        for (const QString& last : {QString(), path("gone")}) {
            // Overwrites the remembered folder, since opening the cube above may have stored one.
            // The path "gone" is never created, so a remembered folder that no longer exists is
            // covered too.
            QSettings().setValue("WorkingDir", last);
            w.button("MenuSaveAs")->click();
            QCOMPARE(CROSS_OS_LastSaveDialogFolder(), documents);
        }
        // A project saved into a folder makes it the next dialog's start, for Export STL too.
        QVERIFY(QDir().mkpath(path("projects")));
        answer = path("projects/plate.tevk");
        w.button("MenuSaveAs")->click();
        QVERIFY(w.waitIdle());
        QVERIFY(QFileInfo::exists(answer));
        // The export is given up, because only the folder in which its dialog starts matters here.
        // Selecting the instances first is needed: without a selection Export STL shows a box
        // instead, as exportSelection() checks.
        answer.clear();
        manager(w)->selectAllInstances();
        w.button("ExportSTL")->click();
        QCOMPARE(CROSS_OS_LastSaveDialogFolder(), path("projects"));
    }

    // The Open dialog starts where the last model or project came from, else in the documents
    // folder: never in the working folder, which is the program's own.
    void openDialogStartFolder()
    {
        Window w;
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        QVERIFY(!documents.isEmpty());
        // A precondition of the test: if the documents folder were also the working folder, the
        // checks below could not tell the two apart.
        QVERIFY(documents != QDir::currentPath());
        for (const QString& last : {QString(), path("gone")}) {
            QSettings().setValue("WorkingDir", last);
            // The hook is in place just for the click and taken out straight after it. An empty
            // list means that the dialog was given up, so nothing is loaded.
            TevkLayout::setOpenFileDialogAnswer([] { return QStringList(); });
            w.button("ToolOpen")->click();
            TevkLayout::setOpenFileDialogAnswer(nullptr);
            QCOMPARE(TevkLayout::lastOpenDialogFolder(), documents);
        }
        // A copy in a folder of its own is opened, so that the remembered folder differs from the
        // documents folder and from the one holding the fixture.
        QVERIFY(QDir().mkpath(path("models")));
        const QString copy = path("models/cube.stl");
        QVERIFY(QFile::copy(m_cube, copy));
        QVERIFY(w.open({copy}));
        TevkLayout::setOpenFileDialogAnswer([] { return QStringList(); });
        w.button("ToolOpen")->click();
        TevkLayout::setOpenFileDialogAnswer(nullptr);
        QCOMPARE(TevkLayout::lastOpenDialogFolder(), path("models"));
    }

    // Generate Supports without a selection says so instead of locking the page for nothing.
    void generateSupportsWithoutSelection()
    {
        Window w;
        BoxLog boxes;
        QVERIFY(w.open({m_cube}));
        w.button("ToolSupport")->click();
        // Opening a model leaves it selected, so the selection has to be removed by hand before
        // the button is pressed.
        manager(w)->deselectAllInstances();
        w.layout()->findChild<QPushButton*>(QStringLiteral("m_pBtnGenerateSupport"))->click();
        QCOMPARE(boxes.shown(), QStringList{"Generate Supports|Select the models to generate supports for first."});
        QVERIFY(!w.layout()->isBusy());
        QVERIFY(w.button("ToolOpen")->isEnabled());
    }

    void exportSelection_data()
    {
        QTest::addColumn<int>("selected");
        QTest::newRow("one of two") << 1;
        QTest::newRow("both") << 2;
        QTest::newRow("none") << 0;
    }
    void exportSelection()
    {
        QFETCH(int, selected);
        Window w;
        BoxLog boxes;
        QVERIFY(w.open({m_cube, m_cube}));
        TevkModelInstanceManager* m = manager(w);
        // Both cubes are selected after open(). Starting from none lets the loop select exactly as
        // many as the row asks for.
        m->deselectAllInstances();
        for (int i = 0; i < selected; ++i)
            m->appendSelectInstance(m->getAllInstances().at(i));
        const QString target = path(QStringLiteral("export_%1").arg(selected));
        CROSS_OS_SetSaveFileDialogAnswer([&] { return target; });
        w.button("ExportSTL")->click();
        QVERIFY(w.waitIdle());
        QTest::qWait(100);
        // With nothing selected a box explains why, and no file may appear. The return keeps this
        // row away from the checks of a written file.
        if (selected == 0) {
            QCOMPARE(boxes.shown(), QStringList({"Export STL|Select the models to export first."}));
            QVERIFY(!QFileInfo::exists(target + ".stl"));
            return;
        }
        QVERIFY(QTest::qWaitFor([&] { return QFileInfo::exists(target + ".stl"); }, 10000));
        // A binary STL has an 80 byte header, a 4 byte triangle count and 50 bytes per triangle.
        // With 12 triangles per cube, one cube gives 684 bytes and two give 1284.
        QCOMPARE(QFileInfo(target + ".stl").size(), qint64(84 + 50 * 12 * selected));
        QVERIFY(boxes.shown().isEmpty());
    }

    // An export whose thread cannot be created (a stack too small for one) says so and gives the
    // page back: the next export runs and writes its file.
    void exportWithoutAThreadGivesThePageBack()
    {
        Window w;
        BoxLog boxes;
        QVERIFY(w.open({m_cube}));
        manager(w)->selectAllInstances();
        const QString target = path("export_no_thread");
        CROSS_OS_SetSaveFileDialogAnswer([&] { return target; });
        // A static setting, so it would affect later exports as well. It is set back to 0, which
        // QThread takes as the system's default stack size, directly after the click.
        TevkLayout::setExportStackSize(1);
        // Must come before the click, since it announces a message that is about to be printed.
        // The test also fails if the message never arrives, which confirms that the thread really
        // did not start.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("QThread::start: Thread stack size error.*"));
        w.button("ExportSTL")->click();
        TevkLayout::setExportStackSize(0);
        // Checked without waiting: with no thread there is nothing that could report an end later,
        // so the page has to be released within the click itself.
        QVERIFY(!w.layout()->isBusy());
        QVERIFY(w.button("ToolOpen")->isEnabled());
        QCOMPARE(boxes.shown(), QStringList({QStringLiteral("Error|The STL file %1 could not be written.")
                                                 .arg(QDir::toNativeSeparators(target + ".stl"))}));
        w.button("ExportSTL")->click();
        QVERIFY(w.waitIdle());
        QVERIFY(QTest::qWaitFor([&] { return QFileInfo::exists(target + ".stl"); }, 10000));
    }

    void rightClickMenu()
    {
        Window w;
        QVERIFY(w.open({m_cube}));
        QStringList entries;
        // Has to be armed before the signal is emitted. The menu runs its own event loop until it
        // closes, so the emit returns only after this timer has read the entries and closed the
        // menu.
        QTimer::singleShot(200, [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                for (QAction* a : menu->actions())
                    entries << a->text();
                menu->close();
            }
        });
        emit w.layout()->worldView()->rightBtnClicked(w.window()->mapToGlobal(QPoint(300, 300)));
        QCOMPARE(entries, QStringList({"To Platform", "Centered", "Duplicate", "Mirror X", "Delete"}));

        manager(w)->deselectAllInstances();
        bool opened = false;
        QTimer::singleShot(100, [&] {
            if (auto* menu = QApplication::activePopupWidget()) {
                opened = true;
                menu->close();
            }
        });
        emit w.layout()->worldView()->rightBtnClicked(w.window()->mapToGlobal(QPoint(300, 300)));
        // Without a selection the emit returns at once, so the timer armed for 100 ms fires during
        // this wait. It looks for a popup and, if there is one, closes it so that the test does
        // not hang.
        QTest::qWait(200);
        QVERIFY(!opened);
    }

    // A print request from the command line checks its resin and thickness, then slices once
    // the models are on the plate, also after a repair. An unknown value is told and nothing is
    // sliced; the window stays (only a process started for the print closes: the main window's
    // test).
    void printRequest_data()
    {
        QTest::addColumn<QString>("resin");
        QTest::addColumn<QString>("thickness");
        QTest::addColumn<bool>("defective");
        QTest::addColumn<QString>("error");
        // The first part of the pair is the name a request uses, the second the key for
        // getResinSetting(). Taking both resin and thickness from the configuration keeps the
        // known rows valid when the resin data changes.
        const auto pair = TevkSliceSettingManager::getInstance()->getSliceConfigModel()->getResinNamePairList().first();
        const QString known = TevkSliceSettingManager::getInstance()
                                  ->getSliceConfigModel()
                                  ->getResinSetting(pair.second)
                                  .thicknessSetting.first()
                                  .thickness;
        QTest::newRow("known") << pair.first << known << false << QString();
        QTest::newRow("after a repair") << pair.first << known << true << QString();
        QTest::newRow("unknown thickness") << pair.first << "0.333" << false << "Error|Unknown Thickness: 0.333 .";
        QTest::newRow("unknown resin") << "No Such Resin" << known << false
                                       << "Error|Unknown Resin Type: No Such Resin .";
    }
    void printRequest()
    {
        QFETCH(QString, resin);
        QFETCH(QString, thickness);
        QFETCH(bool, defective);
        QFETCH(QString, error);
        const QString file = path(defective ? "print_open.stl" : "print_closed.stl");
        // The last argument decides whether the box is open. An open one leads to the repair
        // question, which is why the answer 1 is set for that row.
        writeBoxStl(file, QVector3D(10, 10, 6), defective);
        Window w;
        BoxLog boxes;
        if (defective)
            boxes.answer(1); // Repair
        QSignalSpy named(w.layout(), &TevkLayout::sliceFileNameChanged);
        w.layout()->loadingFiles({file}, true, resin, thickness);
        if (!error.isEmpty()) {
            // Looks for the error among the boxes shown, so other boxes do not disturb the check.
            // The short wait after it gives a slice that wrongly started time to name its file.
            QVERIFY(QTest::qWaitFor([&] { return boxes.shown().contains(error); }, 20000));
            QTest::qWait(200);
            QCOMPARE(named.count(), 0);
            QVERIFY(w.window()->isVisible());
            return;
        }
        // The name may be reported before the page is released, so both conditions are required.
        // The limit is longer than for a load because this covers loading, perhaps a repair, and
        // slicing.
        QVERIFY(QTest::qWaitFor([&] { return named.count() == 1 && !w.layout()->isBusy(); }, 60000));
        QCOMPARE(w.layout()->operationMode(), 7);
        QVERIFY(QFileInfo(named.first().at(0).toString()).isFile());
        const double expected = thickness.toDouble();
        // The requested thickness has to reach the first height range, which shows that the slice
        // used the value from the request.
        QCOMPARE(w.layout()->colorSlider()->getSegmentList().first().thickness, expected);
        QCOMPARE(manager(w)->getAllInstances().size(), 1);
    }

    // The model list's operation codes, carried out on the instance manager.
    void modelListOperations_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("expect");
        QTest::newRow("0 shows") << 0 << 0 << "shown";
        QTest::newRow("1 hides") << 1 << 0 << "hidden";
        QTest::newRow("2 duplicates") << 2 << 0 << "three";
        QTest::newRow("3 deletes") << 3 << 0 << "one";
        // The same code that leaves one instance in mode 0 must leave two while supports are
        // edited (6) or slicing is open (7), as with the Delete key in hotKeys().
        QTest::newRow("3 in mode 6") << 3 << 6 << "two";
        QTest::newRow("3 in mode 7") << 3 << 7 << "two";
        QTest::newRow("4 mirrors in x") << 4 << 0 << "mirrored";
        QTest::newRow("7 to the plate") << 7 << 0 << "floored";
        QTest::newRow("8 centres") << 8 << 0 << "centred";
        QTest::newRow("9 selects") << 9 << 0 << "selected";
    }
    void modelListOperations()
    {
        QFETCH(int, code);
        QFETCH(int, mode);
        QFETCH(QString, expect);
        const QString file = path("list_box.stl");
        writeBoxStl(file, QVector3D(20, 10, 6));
        Window w;
        QVERIFY(w.open({file, file}));
        TevkModelInstanceManager* m = manager(w);
        TevkModelInstance* first = m->getAllInstances().at(0);
        TevkModelInstance* second = m->getAllInstances().at(1);
        m->deselectAllInstances();
        m->appendSelectInstance(first);
        // Showing can only be proven on a hidden model, so code 0 first hides it. In the same way
        // code 7 first lifts the model by 12, so that there is a drop to see.
        if (code == 0)
            m->hideInstances({first});
        if (code == 7)
            first->setPosition(first->getPosition() + QVector3D(0, 0, 12));
        const QVector3D before = first->getBoundingBox().center();
        w.layout()->onChangeOperationMode(mode);
        // Selecting is tried on the second model while the first is selected. The expected
        // selection is the second alone, so the operation has to replace the selection and not add
        // to it.
        const QVector<TevkModelInstance*> list{code == 9 ? second : first};
        if (code == 9)
            w.layout()->procSelectOrNotSelectInstance(list, code);
        else
            w.layout()->procOpereteModelInstances(list, code);
        if (expect == "shown")
            QVERIFY(m->isShown(first));
        else if (expect == "hidden")
            QVERIFY(!m->isShown(first));
        else if (expect == "three")
            QCOMPARE(m->getAllInstances().size(), 3);
        else if (expect == "one")
            QCOMPARE(m->getAllInstances(), QVector<TevkModelInstance*>({second}));
        else if (expect == "two")
            QCOMPARE(m->getAllInstances().size(), 2);
        else if (expect == "mirrored")
            QCOMPARE(first->getMirrorFlag(), int(TevkModelInstance::MirrorX));
        else if (expect == "floored")
            QVERIFY(qAbs(first->getBoundingBox().zMin) < 1e-3f);
        else if (expect == "centred")
            QVERIFY(QVector2D(first->getBoundingBox().center()).length() < 1e-3f);
        else if (expect == "selected")
            QCOMPARE(m->getSelectedInstance(), QVector<TevkModelInstance*>({second}));
        else
            QFAIL("unknown expectation");
        // Only centring and dropping move the model.
        if (expect == "shown" || expect == "hidden" || expect == "selected")
            QCOMPARE(first->getBoundingBox().center(), before);
    }

    // The model list window follows the page: hidden on another page, back only when its button
    // is checked.
    void modelListWindow()
    {
        Window w;
        QWidget* list = reinterpret_cast<QWidget*>(w.layout()->modelManager());
        // The argument tells whether the page is being left: true hides the list, false brings it
        // back if its button is checked. Before the first click the button is unchecked, so false
        // changes nothing; after the second click the same holds again.
        w.layout()->modelManagerListNeedSynch(false);
        QVERIFY(!list->isVisible());
        w.button("ToolModelManageList")->click();
        QVERIFY(list->isVisible());
        w.layout()->modelManagerListNeedSynch(true);
        QVERIFY(!list->isVisible());
        w.layout()->modelManagerListNeedSynch(false);
        QVERIFY(list->isVisible());
        w.button("ToolModelManageList")->click();
        QVERIFY(!list->isVisible());
        w.layout()->modelManagerListNeedSynch(false);
        QVERIFY(!list->isVisible());
    }

    // What the workers want the user to know is shown: the loader's notice and a project's damage
    // in one box after placement, the slicer's warning as a box, the arranger's notice as the
    // status bar's caption in place of "Ready".
    void workerNotices()
    {
        Window w;
        BoxLog boxes;
        TevkLayout* page = w.layout();
        const QString file = path("notice_box.stl");
        writeBoxStl(file, QVector3D(10, 10, 10));
        QVERIFY(w.open({file}));
        // The results are built by hand and passed to the page's slots, so no worker has to run
        // into the rare situation that causes a notice. The paths in them need not exist.
        TevkModelLoader::LoadItem item;
        // A second instance of the loaded mesh, as the loader would hand it over.
        item.instance = QSharedPointer<TevkModelInstance>::create();
        item.instance->addChild(manager(w)->getAllInstances().first()->getChild(0));
        item.path = QStringLiteral("/models/big.stl");
        item.loaded = item.closed = true;
        item.notice = QStringLiteral("picking may choose the wrong triangle");
        page->onLoadingModelFinished({item});
        QCOMPARE(manager(w)->getAllInstances().size(), 2); // placed before the box
        QCOMPARE(boxes.shown(), QStringList({"Warning|/models/big.stl: picking may choose the wrong triangle"}));

        boxes.clear();
        TevkModelLoader::SceneInfo scene;
        scene.scenePath = QStringLiteral("/projects/broken.tevk");
        // Both flags are set to show that two kinds of damage share one box, the second starting
        // on a new line.
        scene.damaged = true;
        scene.dropped = true;
        page->onLoadSceneFinished(scene);
        QCOMPARE(boxes.shown().size(), 1);
        QVERIFY(boxes.shown().first().startsWith("Warning|/projects/broken.tevk is damaged"));
        QVERIFY(boxes.shown().first().contains("\n/projects/broken.tevk holds values out of range"));

        boxes.clear();
        // Emitted from the test's thread, where the page also lives, so an automatic connection
        // calls the slot directly and the box can be checked right away.
        emit page->sliceWorker()->sliceWorkWarning(QStringLiteral("Slice"), QStringLiteral("Nothing to print."));
        QCOMPARE(boxes.shown(), QStringList({"Slice|Nothing to print."}));

        page->procArrangeNotice(QStringLiteral("Auto Arrange was cancelled"));
        // The first report of 100 shows the stored notice in place of "Ready" and uses it up. The
        // second report therefore goes back to "Ready", so an old notice does not stay for the
        // next task.
        page->procRedirectedProgress(100);
        QCOMPARE(page->progressBar()->getCaption(), QStringLiteral("Auto Arrange was cancelled"));
        page->procRedirectedProgress(100);
        QCOMPARE(page->progressBar()->getCaption(), QStringLiteral("Ready"));
    }

    // Bodies the repair could not unite are named in the warning after a repair, closed or not.
    void repairNoticesShown()
    {
        Window w;
        BoxLog boxes;
        TevkModelRepair::ModelInfo repaired;
        repaired.notices << QStringLiteral("/tmp/kit.stl: 2 of its bodies touch or overlap others in a way that "
                                           "could not be united; they were left as they were, and the model stays "
                                           "open where they meet.");
        w.layout()->repairFinished(repaired);
        QCOMPARE(boxes.shown(),
                 QStringList{"Warning|The model could not be fully repaired. Please check slice layers before "
                             "printing. \n" +
                             repaired.notices.first()});
        boxes.clear();
        // A repair without notices must stay silent, which shows that the box above came from the
        // notice and not merely from the repair having finished.
        w.layout()->repairFinished(TevkModelRepair::ModelInfo());
        QVERIFY(boxes.shown().isEmpty());
    }

    void undoButtonsFollowTheStack()
    {
        Window w;
        QVERIFY(w.open({m_cube}));
        QVERIFY(w.button("MenuUndo")->isEnabled());
        QVERIFY(!w.button("MenuRedo")->isEnabled());
        w.button("MenuUndo")->click();
        QVERIFY(!w.button("MenuUndo")->isEnabled());
        QVERIFY(w.button("MenuRedo")->isEnabled());
        QVERIFY(!manager(w)->hasInstance());
        // Undo was given by its button and redo is given by key, so both ways are seen to work on
        // one stack and to update both buttons.
        QTest::keyClick(w.window(), Qt::Key_Y, Qt::ControlModifier);
        QVERIFY(manager(w)->hasInstance());
        QVERIFY(w.button("MenuUndo")->isEnabled());
        QVERIFY(!w.button("MenuRedo")->isEnabled());
    }

    // While a task holds the page the commands given by key change nothing and say why, as their
    // buttons do.
    void commandKeysWhileBusySayNotDone_data()
    {
        // Only the beginning of the message is listed, up to "while"; what follows it is not
        // checked.
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("said");
        QTest::newRow("Ctrl+Z") << int(Qt::Key_Z) << "Not done: undo, while";
        QTest::newRow("Ctrl+Y") << int(Qt::Key_Y) << "Not done: redo, while";
        QTest::newRow("Ctrl+O") << int(Qt::Key_O) << "Not done: open, while";
        QTest::newRow("Ctrl+N") << int(Qt::Key_N) << "Not done: start a new project, while";
    }

    void commandKeysWhileBusySayNotDone()
    {
        QFETCH(int, key);
        QFETCH(QString, said);
        Window w;
        BoxLog boxes;
        QVERIFY(w.open({m_cube}));
        TevkUndoStack* stack = w.layout()->undoStack();
        // One step to undo and one to redo: the cube deleted, and that undone.
        manager(w)->removeInstanceEntry(manager(w)->getAllInstance().at(0));
        stack->undo();
        QVERIFY(stack->canUndo() && stack->canRedo());
        // Opening the cube and deleting it made two steps, and one undo leaves the index at 1. An
        // undo that slipped through would move it to 0 and a redo to 2, so the unchanged index
        // rules out both.
        const int step = stack->index();
        bool dialogOpened = false;
        // Records whether Ctrl+O opened the dialog although the page is busy, and gives up so that
        // the test would not hang in it.
        TevkLayout::setOpenFileDialogAnswer([&] {
            dialogOpened = true;
            return QStringList();
        });
        w.layout()->updateUIBeforeLoading();
        QTest::keyClick(w.window(), Qt::Key(key), Qt::ControlModifier);
        const QString told = w.layout()->progressBar()->message();
        QVERIFY2(told.startsWith(said), qPrintable(told));
        QCOMPARE(stack->index(), step);
        QCOMPARE(manager(w)->getAllInstances().size(), 1);
        QVERIFY(!dialogOpened);
        QVERIFY(boxes.shown().isEmpty());
        w.layout()->updateUIAfterLoading();
    }

    void uploadWithStaleSlice()
    {
        Window w;
        BoxLog boxes;
        QVERIFY(w.open({m_cube}));
        // Nothing has been sliced in this window, so Upload answers with a warning and its window
        // stays closed.
        w.button("ToolUpload")->click();
        QCOMPARE(boxes.shown(), QStringList({"Warning|Slice not found, please slice a model first."}));
        QVERIFY(!reinterpret_cast<QWidget*>(w.layout()->upLoadWin())->isVisible());
    }

    void uploadByPrinterType_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("enabled");
        // These types have to turn Upload on. The second list holds names that also begin with
        // "TORVU" yet turn it off, so comparing the beginning of the name is not enough.
        for (const char* t :
             {"TORVU", "TORVU+", "TORVU OL", "TORVU PLUS", "TORVU PLUS JVX", "TORVU 2", "TORVU 2 BETA", "TORVU 2 OL"})
            QTest::newRow(t) << QString(t) << true;
        // The "off: " in front gives the row for the empty type a readable name.
        for (const char* t : {"TORVU C", "TORVU B", "VK5", ""})
            QTest::newRow(qPrintable(QStringLiteral("off: %1").arg(t))) << QString(t) << false;
    }
    void uploadByPrinterType()
    {
        QFETCH(QString, type);
        QFETCH(bool, enabled);
        Window w;
        w.layout()->setEnableUpdateSlice(type);
        QCOMPARE(w.button("ToolUpload")->isEnabled(), enabled);
        // Going back to TORVU shows that the button can be turned on again after a type that
        // turned it off.
        w.layout()->setEnableUpdateSlice("TORVU");
        QVERIFY(w.button("ToolUpload")->isEnabled());
    }

    // While a task holds the page only Upload, Settings and Model List stay usable; a task that
    // ends with an empty plate leaves the tools and New Project off.
    void busyState()
    {
        Window w;
        w.layout()->updateUIBeforeLoading();
        QCOMPARE(enabledButtons(w), QStringList({"MenuSettings", "ToolModelManageList", "ToolUpload"}));
        QVERIFY(!w.layout()->worldView()->isEnabled());
        w.layout()->updateUIAfterLoading();
        // Compared with startState() only MenuNew is missing, although the plate is empty in both
        // cases.
        QCOMPARE(enabledButtons(w), QStringList({"MenuSettings", "ToolModelManageList", "ToolOpen", "ToolUpload"}));
        QVERIFY(w.layout()->worldView()->isEnabled());
    }

    void layerPanelPlacement_data()
    {
        QTest::addColumn<int>("handle");
        QTest::addColumn<QString>("where");
        // The handle's offset counts from the top of the slider, which geometry() gives as 409
        // high. 2 and 405 are thus close to its ends, where the panels have no room to follow the
        // handle.
        QTest::newRow("near the top") << 2 << "top";
        QTest::newRow("middle") << 150 << "beside";
        QTest::newRow("near the bottom") << 405 << "bottom";
    }
    void layerPanelPlacement()
    {
        QFETCH(int, handle);
        QFETCH(QString, where);
        Window w;
        TevkWorldView* view = w.layout()->worldView();
        QWidget* up = view->findChild<QWidget*>(QStringLiteral("upThicknessWidget"));
        QWidget* down = view->findChild<QWidget*>(QStringLiteral("downThicknessWidget"));
        QVERIFY(up && down);
        w.layout()->onHandlePositionChanged(handle);
        QWidget* slider = reinterpret_cast<QWidget*>(w.layout()->colorSlider());
        // Converts the handle's offset from the slider's coordinates to the view's, in which the
        // panels are placed. mapTo() requires the view to be an ancestor of the slider.
        const int y = slider->mapTo(view, QPoint(0, handle)).y();
        QCOMPARE(up->x(), view->width() - up->width() - 57);
        // The two panels form one block: the lower starts where the upper ends. Beside the handle
        // their shared edge is at the handle's height; near an end the whole block stops at a
        // fixed limit, -5 at the top or 10 above the view's bottom edge.
        QCOMPARE(down->pos(), QPoint(up->x(), up->y() + up->height()));
        if (where == "top")
            QCOMPARE(up->y(), -5);
        else if (where == "beside")
            QCOMPARE(up->y() + up->height(), y);
        else
            QCOMPARE(down->y() + down->height(), view->height() - 10);
    }
};

TEVK_TEST_MAIN(TestWorkspace)
#include "tst_gl_workspace.moc"
