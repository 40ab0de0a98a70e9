// A file that a later start hands over, or that the program was started with, and that cannot be
// opened: the window names the path and the reason in its status bar's main place until the user
// goes on, and the plate stays as it was. Files opened through the Open button that cannot be read
// are named in one box, each with the reason the log gives.
#include "helper_mainwin.h"

#include "TevkCloudAddress.h"
#include "TevkLayout.h"
#include "TevkMainDisplayWidget.h"
#include "TevkMessageBox.h"
#include "TevkModelInstanceManager.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkProgressBar.h"
#include "TevkTestEnv.h"
#include "TevkWorldView.h"
#include "helper_workspace.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace {

QString write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
    return path;
}

// A text STL of one facet whose vertices are given.
QByteArray textStl(const QList<QByteArray>& vertices)
{
    QByteArray text = "solid x\n  facet normal 0 0 1\n    outer loop\n";
    for (const QByteArray& vertex : vertices)
        text += "      vertex " + vertex + "\n";
    return text + "    endloop\n  endfacet\nendsolid x\n";
}

// The reasons the log gives for refused files, in order: the text after "Loading Error:".
QStringList& loggedErrors()
{
    static QStringList lines;
    return lines;
}

QtMessageHandler& passOn()
{
    static QtMessageHandler handler = nullptr;
    return handler;
}

void recordErrors(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtCriticalMsg && text.contains("Loading Error:"))
        loggedErrors() << text.mid(text.indexOf("Loading Error:") + int(strlen("Loading Error:"))).trimmed();
    if (passOn())
        passOn()(type, context, text);
}

std::unique_ptr<RecordingMainWindow> makeWindow()
{
    auto window = std::make_unique<RecordingMainWindow>();
    window->setMinimumSize(1200, 830);
    return window;
}

// The status bar's corner, which names what waits for the plate.
QLabel* notice(TevkMainWindow& window)
{
    return window.displayWidget()->workspace()->findChild<QLabel*>("plateGateNotice");
}

TevkProgressBar* statusBar(TevkMainWindow& window)
{
    return window.displayWidget()->workspace()->progressBar();
}

QString touch(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("solid x\nendsolid x\n");
    return f.fileName();
}

} // namespace

class TestFileRefused : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void handedOverFile_data();
    void handedOverFile();
    void firstStartSaysWhy();
    void reasonStaysUntilTheUserGoesOn_data();
    void reasonStaysUntilTheUserGoesOn();
    void openBoxNamesEachReason();

private:
    QString m_startFolder;
};

void TestFileRefused::initTestCase()
{
    TevkMainWindow::setBackgroundServicesEnabled(false);
    TevkCloudAddress::setBase("http://127.0.0.1:9");
    TevkPrinterTypeMgr::getInstance()->updatePrinterType("TORVU");
    m_startFolder = QDir::currentPath();
}

void TestFileRefused::init()
{
    // The store page reports that nothing listens on port 9 in a box: no case waits on one.
    TevkMessageBox::setAnswerHook([](TevkMessageBox&) { return int(TevkMessageBox::Closed); });
    QSettings().remove("USERLAYOUT");
}

void TestFileRefused::cleanup()
{
    TevkMessageBox::setAnswerHook(nullptr);
    QDir::setCurrent(m_startFolder);
}

void TestFileRefused::handedOverFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");   // in the case's temporary folder
    QTest::addColumn<QString>("reason"); // empty: opened
    QTest::newRow("model") << "file"
                           << "part.stl" << QString();
    QTest::newRow("model, capital suffix") << "file"
                                           << "PART.OBJ" << QString();
    QTest::newRow("project") << "file"
                             << "plate.tevk" << QString();
    QTest::newRow("missing") << "none"
                             << "gone.stl"
                             << "no such file";
    QTest::newRow("link to nothing") << "dangling link"
                                     << "link.stl"
                                     << "no such file";
    QTest::newRow("relative") << "relative"
                              << "part.stl"
                              << "no such file";
    QTest::newRow("script") << "file"
                            << "run.py"
                            << "not a model or project";
    QTest::newRow("no suffix") << "file"
                               << "part"
                               << "not a model or project";
    QTest::newRow("missing script") << "none"
                                    << "run.py"
                                    << "no such file";
    QTest::newRow("folder named like a model") << "folder"
                                               << "dir.stl"
                                               << "cannot be read";
    // Opening a pipe would wait for a writer that never comes.
    QTest::newRow("pipe named like a model") << "pipe"
                                             << "fifo.stl"
                                             << "cannot be read";
    // Root reads every file whatever its mode.
    if (::geteuid() != 0)
        QTest::newRow("unreadable") << "unreadable"
                                    << "locked.stl"
                                    << "cannot be read";
}

void TestFileRefused::handedOverFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QString path = dir.filePath(name);
    if (kind == "file" || kind == "unreadable" || kind == "relative")
        touch(path);
    if (kind == "unreadable")
        QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
    if (kind == "folder")
        QVERIFY(QDir(dir.path()).mkdir(name));
    if (kind == "pipe")
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    if (kind == "dangling link")
        QVERIFY(QFile::link(dir.filePath("gone.stl"), path));
    if (kind == "relative") {
        // Named from the folder it is in, which is this process's folder too.
        QDir::setCurrent(dir.path());
        path = name;
    }

    auto w = makeWindow();
    w->setExecuteFlag(1);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    const bool opens = reason.isEmpty();
    QCOMPARE(w->takesFields({path}), opens);
    QCOMPARE(w->handleFields({path}), opens);
    QCOMPARE(w->loads.size(), opens ? 1 : 0);
    QCOMPARE(w->clears, 0);
    QLabel* label = notice(*w);
    QVERIFY(label);
    QVERIFY(label->text().isEmpty());
    if (opens) {
        QVERIFY(statusBar(*w)->message().isEmpty());
        return;
    }
    QCOMPARE(statusBar(*w)->message(), QString("Cannot open %1: %2.").arg(path, reason));
}

// The program started with one file opens it 100 ms after start-up, from the window's delayed
// start: a file it cannot open is said there too, over the empty plate.
void TestFileRefused::firstStartSaysWhy()
{
    QTemporaryDir dir;
    const QString gone = dir.filePath("missing.stl");
    auto w = makeWindow();
    w->setExecuteFlag(2);
    w->setPrintParameters(gone, QString(), QString(), QString(), false);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    w->onAppStartDelayExec();
    QVERIFY(w->loads.isEmpty());
    QCOMPARE(statusBar(*w)->message(), QString("Cannot open %1: no such file.").arg(gone));
}

void TestFileRefused::reasonStaysUntilTheUserGoesOn_data()
{
    QTest::addColumn<QString>("cause");
    QTest::addColumn<int>("waitMs");
    QTest::addColumn<QString>("next");
    // As it was seen: the window left alone for 9 s after the refusal.
    QTest::newRow("handed-over file, 9 s, a click") << "file" << 9000 << "click";
    QTest::newRow("handed-over file, a key") << "file" << 0 << "key";
    QTest::newRow("handed-over file, a new task") << "file" << 0 << "task";
    // The press that was refused is not the next action that takes its word away.
    QTest::newRow("Ctrl+O while the plate is held, a click") << "Ctrl+O" << 0 << "click";
}

// What became of the request stands in the status bar's main place, in place of "Ready", until
// the user's next click or key in the window or the next task.
void TestFileRefused::reasonStaysUntilTheUserGoesOn()
{
    QFETCH(QString, cause);
    QFETCH(int, waitMs);
    QFETCH(QString, next);
    QTemporaryDir dir;
    const QString gone = dir.filePath("gone.stl");
    const QString part = dir.filePath("part.stl");
    WorkspaceTesting::writeBoxStl(part, QVector3D(10, 10, 10));
    TevkMainWindow w;
    w.setMinimumSize(1200, 830);
    w.setExecuteFlag(1);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    TevkLayout* page = w.displayWidget()->workspace();
    TevkProgressBar* bar = statusBar(w);

    QString said;
    if (cause == "file") {
        QVERIFY(!w.handleFields({gone}));
        said = QString("Cannot open %1: no such file.").arg(gone);
    } else {
        page->updateUIBeforeLoading();
        QTest::keyClick(w.windowHandle(), Qt::Key_O, Qt::ControlModifier);
        page->updateUIAfterLoading();
        said = bar->message();
        QVERIFY2(said.startsWith("Not done: open, while "), qPrintable(said));
    }
    QCOMPARE(bar->message(), said);
    QCOMPARE(bar->getCaption(), QString("Ready"));
    QVERIFY(!notice(w)->isVisible());
    if (waitMs > 0) {
        QTest::qWait(waitMs);
        QCOMPARE(bar->message(), said);
    }

    if (next == "click") {
        QWidget* view = page->worldView();
        QTest::mouseClick(w.windowHandle(), Qt::LeftButton, Qt::NoModifier, view->mapTo(&w, QPoint(40, 40)));
    } else if (next == "key") {
        QTest::keyClick(w.windowHandle(), Qt::Key_Escape);
    } else {
        QVERIFY(w.handleFields({part}));
        QVERIFY(page->isBusy());
    }
    QCOMPARE(bar->message(), QString());
    QTRY_VERIFY_WITH_TIMEOUT(!page->isBusy(), 20000);
}

// Several files through the Open button, some of which cannot be read: the one box names them
// all as it always has, then each on a line of its own with the reason the log gives for it; the
// file that reads is placed.
void TestFileRefused::openBoxNamesEachReason()
{
    QTemporaryDir dir;
    const QString good = dir.filePath("good.stl");
    WorkspaceTesting::writeBoxStl(good, QVector3D(10, 10, 10));
    struct Refused
    {
        QString path;
        QString says; // a part of the reason
    };
    const QList<Refused> refused = {
        {write(dir.filePath("word.stl"), textStl({"0 0 0", "blah 0 0", "0 1 0"})), "\"blah\" is not a number"},
        {write(dir.filePath("square.stl"), textStl({"0 0 0", "1 0 0", "1 1 0", "0 1 0"})), "more than three vertices"},
        {write(dir.filePath("corner.obj"), "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 9\n"), "9 names no vertex"},
        {write(dir.filePath("empty.stl"), QByteArray()), "the file is empty"},
        {write(dir.filePath("nan.stl"), textStl({"0 0 0", "1 nan 0", "0 1 0"})), "\"nan\" is not a number"},
        {write(dir.filePath("far.obj"), "v 0 0 0\nv 1e39 0 0\nv 0 1 0\nf 1 2 3\n"),
         "line 2: the vertex coordinate \"1e39\" is beyond the largest coordinate"},
    };
    QStringList files{refused.at(0).path, refused.at(1).path, good};
    for (int i = 2; i < refused.size(); ++i)
        files << refused.at(i).path;

    WorkspaceTesting::BoxLog boxes;
    WorkspaceTesting::Window w;
    loggedErrors().clear();
    passOn() = qInstallMessageHandler(recordErrors);
    const bool opened = w.open(files);
    qInstallMessageHandler(passOn());
    QVERIFY(opened);
    QCOMPARE(w.layout()->getModelInstanceManager()->getAllInstances().size(), 1);

    const QStringList shown = boxes.shown().filter("Not Opened|");
    QCOMPARE(shown.size(), 1);
    const QStringList lines = shown.first().mid(int(strlen("Not Opened|"))).split('\n');
    QStringList paths;
    for (const Refused& file : refused)
        paths << file.path;
    QCOMPARE(lines.size(), 1 + refused.size());
    QCOMPARE(lines.first(), paths.join(',') + " could not be opened:");
    for (int i = 0; i < refused.size(); ++i) {
        const Refused& file = refused.at(i);
        const QStringList logged = loggedErrors().filter(file.path);
        QVERIFY2(!logged.isEmpty(), qPrintable(file.path));
        QString reason = logged.first().mid(file.path.size()).trimmed();
        QVERIFY(!reason.isEmpty());
        QVERIFY2(reason.contains(file.says), qPrintable(reason));
        QCOMPARE(lines.at(1 + i), file.path + ": " + reason);
    }
}

TEVK_TEST_MAIN(TestFileRefused)
#include "tst_gl_file_refused.moc"
