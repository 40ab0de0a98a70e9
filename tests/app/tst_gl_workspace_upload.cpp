// A model upload from the workspace, with everything real but the service: the slice, the
// project file written by the workspace's writer, the 3D view's snapshots, the packing thread
// and the request to the fake service on loopback.
#include "TevkCloudAddress.h"
#include "TevkFakeHttpService.h"
#include "TevkLayout.h"
#include "TevkOSWrapperFunctions.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkSliceModelWidget.h"
#include "TevkStoreUser.h"
#include "TevkTestEnv.h"
#include "TevkTestScreens.h"
#include "TevkUpLoadWin.h"
#include "helper_workspace.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest/QtTest>

using namespace WorkspaceTesting;

namespace {
// Runs the unzip program, which must be on the search path, and returns what it prints. If it
// can't be started the result is empty, which the callers' comparisons reject.
QByteArray unzip(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("unzip"), arguments);
    process.waitForFinished(30000);
    return process.readAllStandardOutput();
}

// The zip carried by a recorded upload body.
QByteArray zipOf(const QByteArray& body)
{
    // The header is 42 bytes long. If it is missing, indexOf() gives -1 and from becomes 41, below
    // start.size(), so the final check returns an empty array; a header at offset 0 gives 42 and
    // passes.
    const QByteArray start = "Content-Type: application/octet-stream\r\n\r\n";
    const int from = body.indexOf(start) + start.size();
    // The line break before the boundary belongs to the multipart framing, not to the zip. The
    // search takes the whole delimiter up to model_info because zip data can contain a bare line
    // break itself.
    const int to =
        body.indexOf("\r\n------Tevk3dZUReroBoundary\r\nContent-Disposition: form-data; name=\"model_info\"");
    return from >= start.size() && to > from ? body.mid(from, to - from) : QByteArray();
}

// Finds a descendant by object name and type; a widget of that name but another class counts as
// missing. qFatal ends the process at once with the name, so callers can use the result without a
// null check.
template <typename T> T* child(QWidget* win, const char* name)
{
    T* widget = win->findChild<T*>(QString::fromLatin1(name));
    if (!widget)
        qFatal("no widget %s", name);
    return widget;
}
} // namespace

// Covers an upload that succeeds twice in a row and one that stops because the project file can't
// be written. Both tests fill in the same dialog, but the first gets its job from a real slice and
// the second hands over a small file in its place. The signed-in user, the cloud address and the
// printer type are process-wide, so they outlive each test's window.
class TestWorkspaceUpload : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before the other tests, so their windows are created with the theme
    // already applied.
    void initTestCase() { TevkTestScreens::applyTheme(); }

    void uploadsTheSlicedPlate()
    {
        TevkFakeHttpService service;
        QVERIFY(service.start());
        // Set before the window exists, so whatever it requests from the cloud base goes to the
        // fake service.
        TevkCloudAddress::setBase(service.baseAddress());
        TevkFakeHttpService::Answer accepted;
        accepted.body = R"({"code":1,"data":{"file_name":"x.zip"}})";
        service.setAnswer("POST", "/file/upload", accepted);
        TevkStore::User::getInstance().setCustomer_id(7);
        TevkStore::User::getInstance().setEmail("maker@example.com");
        TevkPrinterTypeMgr::getInstance()->updatePrinterType(QStringLiteral("TORVU 2"));

        QTemporaryDir dir;
        writeBoxStl(dir.filePath("block.stl"), QVector3D(20, 10, 5));
        Window w;
        BoxLog boxes;
        TevkLayout* page = w.layout();
        QVERIFY(w.open({dir.filePath("block.stl")}));
        w.button("ToolSlice")->click();
        // Connected before the slice button is pressed, so the signal can't be missed; its first
        // argument is the path of the job file.
        QSignalSpy named(page, &TevkLayout::sliceFileNameChanged);
        page->sliceModelWidget()->findChild<QPushButton*>(QStringLiteral("sliceButton"))->click();
        QVERIFY(QTest::qWaitFor([&] { return named.count() > 0 && !page->isBusy(); }, 300000));
        const QString job = named.first().at(0).toString();
        // Only the last suffix is dropped: a job "a.b.kstl" would give "a.b". The dialog's
        // suggested name and the project file in the zip are both compared with this.
        const QString base = QFileInfo(job).completeBaseName();

        TevkUpLoadWin* win = page->upLoadWin();
        w.button("ToolUpload")->click();
        QVERIFY(win->isVisible());
        QCOMPARE(child<QLineEdit>(win, "modelname_lineedit")->text(), base);
        child<QComboBox>(win, "category_combobox")->setCurrentIndex(3);
        child<QTextEdit>(win, "description_lineedit")->setPlainText("A block for the test.");
        child<QCheckBox>(win, "free_btn")->click();
        child<QCheckBox>(win, "agree_checkbox")->setChecked(true);
        QVERIFY(QTest::qWaitForWindowExposed(win));
        TevkTestScreens::saveScreenshot(win, "upload-dialog");

        // The second round types only a new name and description; the category, free and agree
        // choices stay as set above. The entry names expected in the zip stay the same as well:
        // they follow the job, not the typed name "again".
        for (int round = 0; round < 2; ++round) {
            // The second upload, in the same run, goes through the same window and worker.
            boxes.clear();
            // Emptied along with the box log so that each round can demand exactly one request and
            // one message.
            service.clearRequests();
            if (round == 1) {
                w.button("ToolUpload")->click();
                child<QLineEdit>(win, "modelname_lineedit")->setText("again");
                child<QTextEdit>(win, "description_lineedit")->setPlainText("Again.");
            }
            child<QPushButton>(win, "upload_btn")->click();
            // The message box marks the end of the upload, so the hidden window and the recorded
            // request are checked only after it.
            QVERIFY(QTest::qWaitFor([&] { return !boxes.shown().isEmpty(); }, 60000));
            QCOMPARE(boxes.shown(), QStringList{"Upload|Slice uploaded successfully."});
            QVERIFY(!win->isVisible());
            QCOMPARE(service.requests().size(), 1);

            QTemporaryDir out;
            QFile zip(out.filePath("got.zip"));
            QVERIFY(zip.open(QIODevice::WriteOnly));
            zip.write(zipOf(service.requests().first().body));
            // Closing flushes the buffered bytes; unzip is a separate process and would otherwise
            // see a shorter file.
            zip.close();
            const QStringList entries =
                QString::fromUtf8(unzip({"-Z1", zip.fileName()})).split('\n', Qt::SkipEmptyParts);
            // -Z1 lists one entry name per line in archive order, and the list comparison is
            // ordered too, so this fixes the packing order as well as the names.
            QCOMPARE(entries, (QStringList{QFileInfo(job).fileName(), base + ".tevk", "scene_all.png",
                                           "scene_front.png", "scene_top.png"}));
            // The view's own snapshots: whole pictures of the plate, not empty ones.
            for (const char* name : {"scene_all.png", "scene_front.png", "scene_top.png"}) {
                const QImage picture = QImage::fromData(unzip({"-p", zip.fileName(), name}), "PNG");
                QCOMPARE(picture.size(), QSize(600, 450));
                // Compares a corner with the centre of the 600 by 450 picture; one filled with a
                // single colour has the same value at both and fails.
                QVERIFY2(picture.pixelColor(0, 0) != picture.pixelColor(300, 225), qPrintable(name));
            }
            // The project file is a zip itself, and zip data with entries begins with these two
            // letters.
            QVERIFY(unzip({"-p", zip.fileName(), base + ".tevk"}).startsWith("PK"));
            // Nothing of the upload stays in the temporary folder but the job.
            const QString temp = CROSS_OS_GetDirectoryFromLocationTag(QStringLiteral("TEMP_DIR"));
            // The job has to survive the first round, since the second uploads it again without
            // slicing.
            QVERIFY(QFileInfo::exists(job));
            QVERIFY(!QFileInfo::exists(temp + "/" + base + ".tevk"));
            QVERIFY(!QFileInfo::exists(temp + "/" + base + ".zip"));
        }
        QVERIFY(!page->isBusy());
    }

    void projectFileNotWritten_data()
    {
        QTest::addColumn<bool>("withModel");
        QTest::addColumn<QString>("error");
        // This row gives the whole message, while the next stops after the colon; the test
        // compares only the beginning, so the reason that follows there is left open.
        QTest::newRow("empty plate") << false << "The project file could not be written: the plate holds no model";
        QTest::newRow("folder missing") << true << "The project file could not be written: ";
    }
    void projectFileNotWritten()
    {
        QFETCH(bool, withModel);
        QFETCH(QString, error);
        TevkStore::User::getInstance().setCustomer_id(7);
        QTemporaryDir dir;
        writeBoxStl(dir.filePath("block.stl"), QVector3D(20, 10, 5));
        Window w;
        BoxLog boxes;
        TevkLayout* page = w.layout();
        // Without this the plate stays empty, which is the first row's reason for failing.
        if (withModel)
            QVERIFY(w.open({dir.filePath("block.stl")}));
        TevkUpLoadWin* win = page->upLoadWin();
        // The job exists; the project file is to go where no file can be made.
        QFile job(dir.filePath("block.kstl"));
        QVERIFY(job.open(QIODevice::WriteOnly));
        job.write("job");
        job.close();
        // The temporary directory is new and nothing creates "missing" in it, so a file can't be
        // opened there.
        win->setTemporaryFolder(dir.filePath("missing/folder"));
        // Stands in for a finished slice: the window gets the job's path and printer type
        // directly.
        win->onSliceNameChanged(job.fileName(), "TORVU 2");
        child<QComboBox>(win, "category_combobox")->setCurrentIndex(1);
        child<QTextEdit>(win, "description_lineedit")->setPlainText("s");
        child<QCheckBox>(win, "free_btn")->click();
        child<QCheckBox>(win, "agree_checkbox")->setChecked(true);
        win->show();
        child<QPushButton>(win, "upload_btn")->click();
        // The button being enabled again is taken as the end of the attempt. The reason is then
        // read from the form's own label, and the box log checked below has to stay empty.
        QVERIFY(QTest::qWaitFor([&] { return child<QPushButton>(win, "upload_btn")->isEnabled(); }, 20000));
        const QString shown = child<QLabel>(win, "error_label")->text();
        QVERIFY2(shown.startsWith(error), qPrintable(shown));
        QVERIFY(win->isVisible());
        // The page's busy state may end later than the button's, so it gets its own wait.
        QVERIFY(QTest::qWaitFor([&] { return !page->isBusy(); }, 20000));
        QVERIFY(boxes.shown().isEmpty());
    }
};

TEVK_TEST_MAIN(TestWorkspaceUpload)
#include "tst_gl_workspace_upload.moc"
