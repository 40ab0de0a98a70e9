// The advanced settings dialog: what it shows, that OK writes every setting and Cancel, Escape
// and the close button none (the folder chooser's pick and the print log included), the wider
// Spanish layout, the painted frame and the dragging of the frameless dialogs.
#include "TevkAdvancedSettingDlg.h"
#include "ThicknessEditDialog.h"
#include "helper_slicingui.h"

#include "TevkAdvanceSettingModel.h"
#include "TevkModalAnswerer.h"
#include "TevkSliceSettingManager.h"
#include "TevkTestEnv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>

namespace {
// The model belongs to a process-wide manager, so whatever one test writes is still there for the
// next until init() resets it.
TevkAdvanceSettingModel* model()
{
    return TevkSliceSettingManager::getInstance()->getSliceAdvanceSettingModel();
}

// Never returns null: a missing widget ends the run through qFatal. Without a name it takes the
// first match of the type, which suits the dialog's spin box and combo box.
template <typename T> T* child(QWidget* w, const QString& name = QString())
{
    T* c = name.isEmpty() ? w->findChild<T*>() : w->findChild<T*>(name);
    if (!c)
        qFatal("no widget %s", qPrintable(name));
    return c;
}

// Matches the exact shown text, so it depends on the wording of the dialog; a missing button ends
// the run.
QPushButton* button(QWidget* w, const QString& text)
{
    for (QPushButton* b : w->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    qFatal("no button %s", qPrintable(text));
    return nullptr;
}

// Pairs the two by their vertical centres, with 2 pixels of slack: a label centred at y 100 takes
// a box centred from 98 to 102. Geometry is relative to the parent widget, so this works only
// while both sit in the same parent. Activating the layout first gives the widgets their positions
// even when the dialog has not been shown.
QCheckBox* checkBeside(QWidget* w, const QString& label)
{
    // Each check box shares its row with its label: the check box on the label's line.
    w->layout()->activate();
    QLabel* l = nullptr;
    for (QLabel* candidate : w->findChildren<QLabel*>())
        if (candidate->text() == label)
            l = candidate;
    if (!l)
        qFatal("no label %s", qPrintable(label));
    for (QCheckBox* box : w->findChildren<QCheckBox*>())
        if (qAbs(box->geometry().center().y() - l->geometry().center().y()) <= 2)
            return box;
    qFatal("no check box beside %s", qPrintable(label));
    return nullptr;
}

// Delivers the event straight to the widget before returning. As in Qt, `button` is the one that
// caused the event and `buttons` are those held after it, so a move passes NoButton first and a
// release passes NoButton last. The global position is worked out at each call, so it follows a
// dialog that an earlier event has moved.
void sendMouse(QWidget* w, QEvent::Type type, QPoint local, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, local, w->mapToGlobal(local), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// Sets the starting values that the tests rely on, such as thickness 4 and three ticked boxes. The
// reports folder is not reset, so tests that check it read its current value first.
void resetModel()
{
    model()->setWallThickness(4);
    model()->setFillStyle(0);
    model()->setOutReports(true);
    model()->setTrackBallVisible(true);
    model()->setPrintLogOn(true);
}
} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// one it is named after. Results are checked in up to three places: the model, the stored
// QSettings keys and a freshly made dialog.
class TestAdvancedSettingDialog : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and again before each data row, so a row that
    // pressed OK does not affect the next.
    void init() { resetModel(); }

    // Every value set here differs from the one resetModel() gives, so a dialog that showed fixed
    // defaults would fail.
    void showsTheStoredSettings()
    {
        model()->setWallThickness(7);
        model()->setFillStyle(2);
        model()->setOutReports(false);
        model()->setTrackBallVisible(false);
        model()->setPrintLogOn(false);
        TevkAdvancedSettingDlg d(nullptr, "en_US");
        QCOMPARE(child<QSpinBox>(&d)->value(), 7);
        QCOMPARE(child<QSpinBox>(&d)->suffix(), QString("  mm"));
        QCOMPARE(child<QComboBox>(&d)->currentText(), QString("Hexagon"));
        QVERIFY(!checkBeside(&d, "Generate Reports")->isChecked());
        QVERIFY(!checkBeside(&d, "Show Manipulators")->isChecked());
        QVERIFY(!checkBeside(&d, "Print Log")->isChecked());
        QVERIFY(d.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(child<QLabel>(&d, "m_pLabelTitle")->text(), QString("Advanced Settings"));
        QVERIFY(button(&d, "OK")->isDefault());
        QCOMPARE(child<QPushButton>(&d, "set_btn")->toolTip(), QString("Change the Reports Folder"));
    }

    // The first dialog lives in its own block and is gone before the results are read, so they
    // cannot come from its controls. It is shown first because the check that OK hides it would
    // otherwise pass without a click.
    void okWritesEveryControlAndAReopenedDialogShowsIt()
    {
        {
            TevkAdvancedSettingDlg d(nullptr, "en_US");
            d.show();
            child<QSpinBox>(&d)->setValue(12);
            child<QComboBox>(&d)->setCurrentIndex(1);
            checkBeside(&d, "Generate Reports")->setChecked(false);
            checkBeside(&d, "Show Manipulators")->setChecked(false);
            // Nothing is written before OK.
            QCOMPARE(model()->getWallThickness(), 4);
            button(&d, "OK")->click();
            QVERIFY(!d.isVisible());
        }
        QCOMPARE(model()->getWallThickness(), 12);
        QCOMPARE(model()->getFillStyle(), 1);
        QVERIFY(!model()->getOutReports());
        QVERIFY(!model()->getTrackBallVisible());
        // Reading the keys directly proves that OK reached the store; a value changed only in the
        // model's memory would not pass.
        QSettings store;
        QCOMPARE(store.value("Slice/WallThickness").toInt(), 12);
        QCOMPARE(store.value("Slice/Fillstyle").toInt(), 1);
        QCOMPARE(store.value("Reports/Generate").toBool(), false);
        QCOMPARE(store.value("WorldViewSetting/TrackBallStatus").toBool(), false);

        TevkAdvancedSettingDlg again(nullptr, "en_US");
        QCOMPARE(child<QSpinBox>(&again)->value(), 12);
        QCOMPARE(child<QComboBox>(&again)->currentIndex(), 1);
        QVERIFY(!checkBeside(&again, "Generate Reports")->isChecked());
        QVERIFY(!checkBeside(&again, "Show Manipulators")->isChecked());
    }

    // Every control changed, the folder chooser's pick included, then the dialog dismissed without
    // OK: the settings, the stored keys and a reopened dialog are as before.
    void dismissedDialogWritesNothing_data()
    {
        // The flag is the state before the dialog opens, and the test's click flips it: true gives
        // the "unticked" rows and false the "ticked" ones.
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("printLogBefore");
        QTest::newRow("Cancel, print log unticked") << "Cancel" << true;
        QTest::newRow("Cancel, print log ticked") << "Cancel" << false;
        QTest::newRow("Escape, print log unticked") << "Escape" << true;
        QTest::newRow("Escape, print log ticked") << "Escape" << false;
        QTest::newRow("close button") << "close" << true;
    }
    void dismissedDialogWritesNothing()
    {
        QFETCH(QString, how);
        QFETCH(bool, printLogBefore);
        model()->setPrintLogOn(printLogBefore);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString folderBefore = model()->getOutReportsDir();
        // Were the two folders the same, the later check that the folder is unchanged would prove
        // nothing.
        QVERIFY(QDir(folderBefore) != QDir(dir.path()));

        TevkAdvancedSettingDlg d(nullptr, "en_US");
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        child<QSpinBox>(&d)->setValue(30);
        child<QComboBox>(&d)->setCurrentIndex(2);
        // click() toggles, so these two lines untick the boxes only because resetModel() left both
        // settings on.
        checkBeside(&d, "Generate Reports")->click();
        checkBeside(&d, "Show Manipulators")->click();
        // As a person does it: a click on the box.
        QTest::mouseClick(checkBeside(&d, "Print Log"), Qt::LeftButton);
        // Makes sure the click really changed the box; otherwise the unchanged setting at the end
        // would say nothing about dismissal.
        QCOMPARE(checkBeside(&d, "Print Log")->isChecked(), !printLogBefore);
        // The answer is set up before the button is clicked, because the chooser must have been
        // dealt with by the time click() returns.
        TevkModalAnswerer answerer;
        answerer.act([&dir](QWidget* w) {
            auto* chooser = qobject_cast<QFileDialog*>(w);
            if (!chooser) {
                w->close();
                return;
            }
            chooser->setDirectory(dir.path());
            // QFileDialog declares accept() protected while QDialog has it public. The cast makes
            // the call possible, and being virtual it still runs the file dialog's own version.
            static_cast<QDialog*>(chooser)->accept();
        });
        child<QPushButton>(&d, "set_btn")->click();
        QVERIFY(answerer.answered());

        if (how == "Cancel") {
            button(&d, "Cancel")->click();
        } else if (how == "close") {
            child<QPushButton>(&d, "m_pBtnAboutusClose")->click();
        } else {
            // The key goes to the focused widget if that lies in this dialog, else to the dialog
            // itself. A child that does not use Escape passes it up to the dialog.
            QApplication::setActiveWindow(&d);
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus && focus->window() == &d ? focus : &d, Qt::Key_Escape);
        }
        QVERIFY(!d.isVisible());

        QCOMPARE(model()->getWallThickness(), 4);
        QCOMPARE(model()->getFillStyle(), 0);
        QVERIFY(model()->getOutReports());
        QVERIFY(model()->getTrackBallVisible());
        QCOMPARE(model()->getPrintLogStatus(), printLogBefore);
        QCOMPARE(model()->getOutReportsDir(), folderBefore);
        QSettings store;
        QCOMPARE(store.value("Slice/WallThickness").toInt(), 4);
        QCOMPARE(store.value("Slice/Fillstyle").toInt(), 0);
        QCOMPARE(store.value("Reports/Generate").toBool(), true);
        QCOMPARE(store.value("WorldViewSetting/TrackBallStatus").toBool(), true);
        QCOMPARE(store.value("PrintLog/RecordStatus").toBool(), printLogBefore);
        QCOMPARE(store.value("Reports/Directory").toString(), folderBefore);

        // A new dialog must show the old values too, so the dismissed one left nothing behind for
        // the next to pick up.
        TevkAdvancedSettingDlg again(nullptr, "en_US");
        QCOMPARE(checkBeside(&again, "Print Log")->isChecked(), printLogBefore);
        QCOMPARE(child<QSpinBox>(&again)->value(), 4);
    }

    void wallThicknessIsKeptInRange_data()
    {
        // The rows cover both ends of the range 1 to 99 and values beyond them: 0 and -3 come out
        // as 1, and 150 as 99.
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("written");
        QTest::newRow("0") << 0 << 1;
        QTest::newRow("1") << 1 << 1;
        QTest::newRow("50") << 50 << 50;
        QTest::newRow("99") << 99 << 99;
        QTest::newRow("150") << 150 << 99;
        QTest::newRow("negative") << -3 << 1;
    }
    // The box is not touched before OK, so opening and accepting the dialog is enough to replace
    // an out-of-range setting. With 150 stored, the box shows 99 and OK writes 99.
    void wallThicknessIsKeptInRange()
    {
        QFETCH(int, stored);
        QFETCH(int, written);
        model()->setWallThickness(stored);
        TevkAdvancedSettingDlg d(nullptr, "en_US");
        QCOMPARE(child<QSpinBox>(&d)->value(), written);
        button(&d, "OK")->click();
        QCOMPARE(model()->getWallThickness(), written);
    }

    // Style 5 matches no entry, so the combo box has no selection and its index is -1. OK must
    // turn that into 0 and not store the -1.
    void fillStyleOutOfRangeWritesTriangular()
    {
        model()->setFillStyle(5);
        TevkAdvancedSettingDlg d(nullptr, "en_US");
        QCOMPARE(child<QComboBox>(&d)->currentIndex(), -1);
        button(&d, "OK")->click();
        QCOMPARE(model()->getFillStyle(), 0);
    }

    void printLogIsWrittenByOk_data()
    {
        // Rows are named after the state the click leads to, so "unticked" starts from true.
        QTest::addColumn<bool>("before");
        QTest::newRow("unticked") << true;
        QTest::newRow("ticked") << false;
    }
    void printLogIsWrittenByOk()
    {
        QFETCH(bool, before);
        model()->setPrintLogOn(before);
        TevkAdvancedSettingDlg d(nullptr, "en_US");
        d.show();
        QCheckBox* log = checkBeside(&d, "Print Log");
        QVERIFY(log->isVisible());
        QCOMPARE(log->isChecked(), before);
        // The print log row must lie wholly above the OK button, so the two do not overlap.
        QVERIFY(log->geometry().bottom() < button(&d, "OK")->geometry().top());
        log->click();
        // Nothing is written before OK.
        QCOMPARE(model()->getPrintLogStatus(), before);
        QCOMPARE(QSettings().value("PrintLog/RecordStatus").toBool(), before);
        button(&d, "OK")->click();
        QCOMPARE(model()->getPrintLogStatus(), !before);
        QCOMPARE(QSettings().value("PrintLog/RecordStatus").toBool(), !before);
        TevkAdvancedSettingDlg again(nullptr, "en_US");
        QCOMPARE(checkBeside(&again, "Print Log")->isChecked(), !before);
    }

    // Runs the chooser twice with one answerer, which gets a new action before each click. The
    // first part ends in OK after a cancelled chooser, which yields no folder and so must not
    // overwrite the stored one.
    void reportsFolderIsWrittenByOk()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString before = model()->getOutReportsDir();
        TevkModalAnswerer answerer;

        // The chooser cancelled: OK keeps the folder.
        {
            TevkAdvancedSettingDlg d(nullptr, "en_US");
            d.show();
            answerer.act([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
            child<QPushButton>(&d, "set_btn")->click();
            QVERIFY(answerer.answered());
            button(&d, "OK")->click();
            QCOMPARE(model()->getOutReportsDir(), before);
        }

        // A chosen folder waits for OK.
        const QString chosen = dir.path();
        TevkAdvancedSettingDlg d(nullptr, "en_US");
        d.show();
        answerer.act([chosen](QWidget* w) {
            auto* chooser = qobject_cast<QFileDialog*>(w);
            if (!chooser) {
                w->close();
                return;
            }
            QCOMPARE(chooser->windowTitle(), QString("Open Directory"));
            chooser->setDirectory(chosen);
            static_cast<QDialog*>(chooser)->accept(); // the chooser takes its current folder
        });
        child<QPushButton>(&d, "set_btn")->click();
        QVERIFY(answerer.answered());
        QCOMPARE(model()->getOutReportsDir(), before);
        QCOMPARE(QSettings().value("Reports/Directory").toString(), before);
        button(&d, "OK")->click();
        // Comparing QDir objects instead of strings lets two spellings of the same folder count as
        // equal.
        QCOMPARE(QDir(model()->getOutReportsDir()), QDir(chosen));
        QCOMPARE(QDir(QSettings().value("Reports/Directory").toString()), QDir(chosen));
    }

    void spanishLocaleWidensTheDialog_data()
    {
        // Only es_ES and es_MX get the wide layout, 30 pixels more for the dialog and 50 for the
        // labels. The bare "es" and the wrongly cased "ES_es" keep the normal widths, so the match
        // needs a country part and respects case.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("labelWidth");
        QTest::newRow("es_ES") << "es_ES" << 360 << 240;
        QTest::newRow("es_MX") << "es_MX" << 360 << 240;
        QTest::newRow("es alone") << "es" << 330 << 190;
        QTest::newRow("en_US") << "en_US" << 330 << 190;
        QTest::newRow("ES_es") << "ES_es" << 330 << 190;
    }
    void spanishLocaleWidensTheDialog()
    {
        QFETCH(QString, locale);
        QFETCH(int, width);
        QFETCH(int, labelWidth);
        TevkAdvancedSettingDlg d(nullptr, locale);
        // Equal minimum and maximum widths mean the user cannot resize the dialog sideways.
        QCOMPARE(d.width(), width);
        QCOMPARE(d.minimumWidth(), width);
        QCOMPARE(d.maximumWidth(), width);
        // The English texts are looked up under each locale, since the locale argument changes the
        // widths here and not the words. The `found` flag makes a missing label fail instead of
        // being skipped.
        for (const char* text :
             {"Wall Thickness of Hollowing", "Fill Style", "Generate Reports", "Show Manipulators", "Print Log"}) {
            bool found = false;
            for (QLabel* l : d.findChildren<QLabel*>())
                if (l->text() == text) {
                    QCOMPARE(l->maximumWidth(), labelWidth);
                    found = true;
                }
            QVERIFY2(found, text);
        }
        if (locale == "es_ES") {
            d.show();
            SlicingUiTestHelper::applyTheme();
            SlicingUiTestHelper::saveScreenshot(&d, "advanced_settings_es");
            // The style sheet applies to the whole application, so it is cleared to keep the theme
            // out of later tests, such as the one that compares painted colours.
            qApp->setStyleSheet(QString());
        }
        if (locale == "en_US") {
            d.show();
            SlicingUiTestHelper::applyTheme();
            SlicingUiTestHelper::saveScreenshot(&d, "advanced_settings");
            qApp->setStyleSheet(QString());
        }
    }

    // Samples single pixels chosen to miss text and controls. The offsets count image pixels, so
    // they fit the dialog's layout only at a device pixel ratio of 1.
    void framePaintsBandBodyAndBorder()
    {
        TevkAdvancedSettingDlg d(nullptr, "en_US");
        d.show();
        const QImage image = d.grab().toImage();
        const int w = image.width();
        const int h = image.height();
        QCOMPARE(QColor(image.pixel(w / 2, 45)), QColor(0, 161, 222));      // band, below the title
        QCOMPARE(QColor(image.pixel(w - 14, h - 14)), QColor(Qt::white));   // body corner
        QCOMPARE(QColor(image.pixel(w / 2, h - 1)), QColor(189, 189, 189)); // frame's outer line
        QCOMPARE(QColor(image.pixel(0, h / 2)), QColor(189, 189, 189));
        QCOMPARE(QColor(image.pixel(5, h / 2)), QColor(Qt::white)); // frame inside its grey line
    }

    void advancedDialogDragsFromItsTopOnly_data()
    {
        // The drag zone ends at y 30 inclusive. The painted band goes further down, so the 31 row
        // shows that the zone is set by height and not by the band.
        QTest::addColumn<int>("pressY");
        QTest::addColumn<bool>("moves");
        QTest::newRow("top edge") << 1 << true;
        QTest::newRow("30 px down") << 30 << true;
        QTest::newRow("31 px down, still in the band") << 31 << false;
        QTest::newRow("body") << 120 << false;
    }
    void advancedDialogDragsFromItsTopOnly()
    {
        QFETCH(int, pressY);
        QFETCH(bool, moves);
        TevkAdvancedSettingDlg d(nullptr, "en_US");
        d.show();
        d.move(100, 100);
        // The start is read back instead of assumed to be (100, 100), so the check holds even if
        // the window ends up elsewhere.
        const QPoint start = d.pos();
        sendMouse(&d, QEvent::MouseButtonPress, QPoint(60, pressY), Qt::LeftButton, Qt::LeftButton);
        sendMouse(&d, QEvent::MouseMove, QPoint(75, pressY + 8), Qt::NoButton, Qt::LeftButton);
        sendMouse(&d, QEvent::MouseButtonRelease, QPoint(75, pressY + 8), Qt::LeftButton, Qt::NoButton);
        // The pointer goes from x 60 to 75 and down by 8, so a dragged dialog shifts by (15, 8)
        // and any other stays put.
        QCOMPARE(d.pos(), moves ? start + QPoint(15, 8) : start);
        // After the release a move no longer drags.
        sendMouse(&d, QEvent::MouseMove, QPoint(95, pressY + 20), Qt::NoButton, Qt::LeftButton);
        QCOMPARE(d.pos(), moves ? start + QPoint(15, 8) : start);
    }

    // The press at (200, 170) is far below the 30 pixel zone of the advanced dialog. With the
    // dialog at (100, 100) the pointer goes from global (300, 270) to (280, 290), which moves the
    // dialog to (80, 120).
    void otherDialogsDragFromAnywhere()
    {
        ThicknessEditDialog d;
        d.show();
        d.move(100, 100);
        const QPoint start = d.pos();
        sendMouse(&d, QEvent::MouseButtonPress, QPoint(200, 170), Qt::LeftButton, Qt::LeftButton);
        sendMouse(&d, QEvent::MouseMove, QPoint(180, 190), Qt::NoButton, Qt::LeftButton);
        QCOMPARE(d.pos(), start + QPoint(-20, 20));
        // Only with exactly the left button held.
        sendMouse(&d, QEvent::MouseMove, QPoint(190, 200), Qt::NoButton, Qt::LeftButton | Qt::RightButton);
        QCOMPARE(d.pos(), start + QPoint(-20, 20));
        // Ends the drag, so the last move must leave the dialog where it is although the event
        // still reports the left button as held.
        sendMouse(&d, QEvent::MouseButtonRelease, QPoint(180, 190), Qt::LeftButton, Qt::NoButton);
        sendMouse(&d, QEvent::MouseMove, QPoint(100, 100), Qt::NoButton, Qt::LeftButton);
        QCOMPARE(d.pos(), start + QPoint(-20, 20));
    }
};

TEVK_TEST_MAIN(TestAdvancedSettingDialog)
#include "tst_advanced_setting_dialog.moc"
