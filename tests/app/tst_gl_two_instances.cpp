// Two starts of the real program under one display, one home and one runtime folder: the second
// hands its command line to the first and ends.
#include "TevkSingleInstance.h"
#include "TevkTestEnv.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>

namespace {

QProcessEnvironment programEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TEVK_STARTUP_TRACE", "1");
    env.insert("LIBGL_ALWAYS_SOFTWARE", "1");
    env.remove("QT_QPA_PLATFORM");
    return env;
}

// The program's own settings file (native format), not the test's.
void pointCloudAtLoopback()
{
    QSettings settings(TevkTestEnv::home() + "/config/TEVK/Tevk Desktop.conf", QSettings::IniFormat);
    settings.setValue("cloud/baseAddress", "http://127.0.0.1:9");
}

// A closed tetrahedron of 10 mm, so that the model is placed without questions.
QString touch(const QString& path)
{
    const char* facets[4][3] = {{"0 0 0", "0 10 0", "10 0 0"},
                                {"0 0 0", "10 0 0", "0 0 10"},
                                {"0 0 0", "0 0 10", "0 10 0"},
                                {"10 0 0", "0 10 0", "0 0 10"}};
    QByteArray text = "solid t\n";
    for (const auto& facet : facets) {
        text += "facet normal 0 0 0\nouter loop\n";
        for (const char* vertex : facet)
            text += QByteArray("vertex ") + vertex + "\n";
        text += "endloop\nendfacet\n";
    }
    text += "endsolid t\n";
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    return f.fileName();
}

// The first instance, with everything it writes kept.
class Running
{
public:
    explicit Running(const QStringList& arguments = {}, const QString& workingDir = QString())
    {
        m_process.setProcessEnvironment(programEnvironment());
        if (!workingDir.isEmpty())
            m_process.setWorkingDirectory(workingDir);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(TEVK_DESKTOP_EXE, arguments);
    }
    ~Running()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(2000);
    }
    QString output()
    {
        m_seen += QString::fromLocal8Bit(m_process.readAll());
        return m_seen;
    }
    bool waitFor(const QString& text, int timeoutMs)
    {
        QElapsedTimer clock;
        clock.start();
        while (!output().contains(text)) {
            if (clock.elapsed() > timeoutMs || m_process.state() == QProcess::NotRunning)
                return output().contains(text);
            m_process.waitForReadyRead(100);
        }
        return true;
    }
    QProcess& process() { return m_process; }

private:
    QProcess m_process;
    QString m_seen;
};

struct Second
{
    int exitCode = -1;
    qint64 elapsedMs = 0;
    QString out;
    QString err;
    QString output; // both
};

Second startSecond(const QStringList& arguments, const QString& workingDir = QString(), int timeoutMs = 15000,
                   const QProcessEnvironment& env = programEnvironment())
{
    QProcess b;
    b.setProcessEnvironment(env);
    if (!workingDir.isEmpty())
        b.setWorkingDirectory(workingDir);
    QElapsedTimer clock;
    clock.start();
    b.start(TEVK_DESKTOP_EXE, arguments);
    b.waitForFinished(timeoutMs);
    Second result;
    result.elapsedMs = clock.elapsed();
    result.exitCode = b.exitStatus() == QProcess::NormalExit ? b.exitCode() : -1;
    result.out = QString::fromLocal8Bit(b.readAllStandardOutput());
    result.err = QString::fromLocal8Bit(b.readAllStandardError());
    result.output = result.out + result.err;
    return result;
}

// As on a machine without a display: nothing to connect a window to.
QProcessEnvironment withoutDisplay()
{
    QProcessEnvironment env = programEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    return env;
}

} // namespace

class TestTwoInstances : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void fileHandedOver_data();
    void fileHandedOver();
    void optionsBesideTheFile_data();
    void optionsBesideTheFile();
    void refusedFile_data();
    void refusedFile();
    void emptyStartBringsFirstForward();
    void otherCountsSendNothing_data();
    void otherCountsSendNothing();
    void helpPrintsUsage_data();
    void helpPrintsUsage();
    void answeredWithoutDisplay_data();
    void answeredWithoutDisplay();
    void firstStartedWithTwoTakesFiles();
    void firstStartOpensCallersFile();
    void firstStartSaysWhyNot();
    void stuckFirstInstance_data();
    void stuckFirstInstance();
    void startThatGaveUpLeavesNothing();
    void activationKeepsAnOpenDialogInFront();

private:
    QTemporaryDir m_dir;
};

void TestTwoInstances::initTestCase()
{
    QVERIFY(QFileInfo::exists(TEVK_DESKTOP_EXE));
    pointCloudAtLoopback();
}

void TestTwoInstances::fileHandedOver_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("workingDir");
    QTest::addColumn<QString>("opened");
    const QString dir = m_dir.path();
    touch(dir + "/part.stl");
    touch(dir + "/why?.stl");
    QDir(dir).mkdir("sub");
    touch(dir + "/sub/rel.stl");
    QTest::newRow("absolute") << dir + "/part.stl" << QString() << dir + "/part.stl";
    QTest::newRow("question mark") << dir + "/why?.stl" << QString() << dir + "/why?.stl";
    QTest::newRow("relative to the caller") << "rel.stl" << dir + "/sub" << dir + "/sub/rel.stl";
    // A project that reads is answered as taken once read; its open goes on in the window.
    QFile::copy(TEVK_FIXTURES_DIR "/project/golden.tevk", dir + "/plate.tevk");
    QTest::newRow("project") << dir + "/plate.tevk" << QString() << dir + "/plate.tevk";
}

void TestTwoInstances::fileHandedOver()
{
    QFETCH(QString, argument);
    QFETCH(QString, workingDir);
    QFETCH(QString, opened);
    Running a;
    QVERIFY2(a.waitFor("first-frame", 30000), qPrintable(a.output()));
    const Second b = startSecond({argument}, workingDir);
    QCOMPARE(b.exitCode, 0);
    QVERIFY2(a.waitFor("Opening " + opened, 10000), qPrintable(a.output()));
    // The model is on the plate of the running instance (the project's one triangle is no closed
    // model: the window asks about it first).
    if (!opened.endsWith(".tevk"))
        QVERIFY2(a.waitFor("files-placed", 20000), qPrintable(a.output()));
}

void TestTwoInstances::optionsBesideTheFile_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("opened"); // in the case's folder
    QTest::newRow("-- before a name like an option") << QStringList{"--", "-x.stl"} << "-x.stl";
    QTest::newRow("an existing file named like an option") << QStringList{"-x.stl"} << "-x.stl";
    // Qt's own X11 options, which the application object reads.
    QTest::newRow("-title") << QStringList{"-title", "Plate", "part.stl"} << "part.stl";
    QTest::newRow("-sync") << QStringList{"-sync", "part.stl"} << "part.stl";
}

// Run in the folder of the file: the usual conventions of a command line, and Qt's options as Qt
// takes them.
void TestTwoInstances::optionsBesideTheFile()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, opened);
    const QString dir = m_dir.path();
    touch(dir + "/-x.stl");
    touch(dir + "/part.stl");
    Running a;
    QVERIFY2(a.waitFor("first-frame", 30000), qPrintable(a.output()));
    const Second b = startSecond(arguments, dir);
    QVERIFY2(b.exitCode == 0, qPrintable(b.output));
    QVERIFY2(a.waitFor("Opening " + dir + "/" + opened, 10000), qPrintable(a.output()));
}

void TestTwoInstances::refusedFile_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("workingDir");
    QTest::addColumn<QString>("said");
    const QString dir = m_dir.path();
    QDir(dir).mkdir("caller");
    touch(dir + "/caller/script.py");
    QTest::newRow("missing") << dir + "/missing.stl" << QString() << dir + "/missing.stl: no such file";
    QTest::newRow("missing, relative to the caller")
        << "missing.stl" << dir + "/caller" << dir + "/caller/missing.stl: no such file";
    QTest::newRow("script") << "script.py" << dir + "/caller" << dir + "/caller/script.py: not a model or project";
    // Files the loader would refuse: the running copy reads them before it answers.
    QFile(dir + "/empty.stl").open(QIODevice::WriteOnly);
    QByteArray noise(3000, '\0');
    QRandomGenerator random(5);
    for (char& c : noise)
        c = char(random.bounded(256));
    QFile noisy(dir + "/noise.stl");
    noisy.open(QIODevice::WriteOnly);
    noisy.write(noise);
    noisy.close();
    QFile blah(dir + "/blah.stl");
    blah.open(QIODevice::WriteOnly);
    blah.write("solid x\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 0 blah\nendloop\n"
               "endfacet\nendsolid x\n");
    blah.close();
    // A project is read before the answer as a model is: a broken one fails the second start.
    QFile(dir + "/empty.tevk").open(QIODevice::WriteOnly);
    QFile::copy(dir + "/noise.stl", dir + "/noise.tevk");
    // The reason the reader logs, word for word, at the start of the status bar's and the second
    // start's sentence.
    QTest::newRow("zero bytes") << dir + "/empty.stl" << QString() << dir + "/empty.stl: the file is empty";
    QTest::newRow("random bytes") << dir + "/noise.stl" << QString() << dir + "/noise.stl: it is a binary STL that is cut off";
    QTest::newRow("a word for a coordinate")
        << dir + "/blah.stl" << QString() << dir + "/blah.stl: line 6: the vertex coordinate \"blah\" is not a number";
    QTest::newRow("project of zero bytes")
        << dir + "/empty.tevk" << QString() << dir + "/empty.tevk: the file is empty";
    QTest::newRow("project of random bytes")
        << dir + "/noise.tevk" << QString() << dir + "/noise.tevk: not a project file";
}

// The running copy refuses what it cannot open, names it with the reason, and the second start
// fails.
void TestTwoInstances::refusedFile()
{
    QFETCH(QString, argument);
    QFETCH(QString, workingDir);
    QFETCH(QString, said);
    Running a;
    QVERIFY2(a.waitFor("first-frame", 30000), qPrintable(a.output()));
    const Second b = startSecond({argument}, workingDir);
    QVERIFY2(b.exitCode > 0, qPrintable(b.output));
    QVERIFY2(b.err.contains("Tevk Desktop is running and refused the command line: Cannot open " + said),
             qPrintable(b.output));
    QVERIFY2(a.waitFor("Not opening " + said, 10000), qPrintable(a.output()));
    QVERIFY(!a.output().contains("Opening"));
}

// A start with nothing to open while the program runs: the running window comes to the front and
// the command line says so; nothing is opened.
void TestTwoInstances::emptyStartBringsFirstForward()
{
    Running a;
    QVERIFY2(a.waitFor("first-frame", 30000), qPrintable(a.output()));
    const Second b = startSecond({});
    QCOMPARE(b.exitCode, 0);
    QVERIFY2(b.output.contains("Tevk Desktop is already running: its window was brought to the front."),
             qPrintable(b.output));
    QVERIFY2(a.waitFor("another start asked for the window", 10000), qPrintable(a.output()));
    QVERIFY(!a.output().contains("Opening"));
}

void TestTwoInstances::otherCountsSendNothing_data()
{
    QTest::addColumn<int>("count");
    for (int count : {2, 3, 6})
        QTest::newRow(qPrintable(QString::number(count))) << count;
}

void TestTwoInstances::otherCountsSendNothing()
{
    QFETCH(int, count);
    const QString model = touch(m_dir.path() + "/part.stl");
    Running a;
    QVERIFY2(a.waitFor("first-frame", 30000), qPrintable(a.output()));
    QStringList arguments;
    for (int i = 0; i < count; ++i)
        arguments << model;
    const Second b = startSecond(arguments);
    QVERIFY2(b.exitCode > 0, qPrintable(b.output)); // a refused start is a failed one
    QVERIFY2(b.output.contains("nothing was handed over"), qPrintable(b.output));
    QVERIFY(!a.waitFor("Single instance", 700));
    QVERIFY(!a.output().contains("Opening"));
}

void TestTwoInstances::helpPrintsUsage_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<bool>("copyRuns");
    for (const char* option : {"--help", "-h"}) {
        QTest::addRow("%s, no copy runs", option) << option << false;
        QTest::addRow("%s, a copy runs", option) << option << true;
    }
}

// The usage on the command line and nothing else: no window of its own, nothing handed to a
// copy that runs.
void TestTwoInstances::helpPrintsUsage()
{
    QFETCH(QString, option);
    QFETCH(bool, copyRuns);
    std::unique_ptr<Running> a;
    if (copyRuns) {
        a = std::make_unique<Running>();
        QVERIFY2(a->waitFor("first-frame", 30000), qPrintable(a->output()));
    }
    const Second b = startSecond({option});
    QCOMPARE(b.exitCode, 0);
    QVERIFY2(b.out.startsWith("Usage: TevkDesktop [file]\n"), qPrintable(b.output));
    QVERIFY2(b.output.contains("TevkDesktop files printerType resin thickness [flag]"), qPrintable(b.output));
    QVERIFY2(!b.output.contains("window-built") && !b.output.contains("first-frame"), qPrintable(b.output));
    if (copyRuns) {
        QVERIFY(!a->waitFor("Single instance", 700));
        QVERIFY(!a->output().contains("another start asked for the window"));
        QVERIFY(!a->output().contains("Opening"));
    }
}

void TestTwoInstances::answeredWithoutDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("copyRuns");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out"); // what standard output starts with
    QTest::addColumn<QString>("err"); // what standard error starts with
    const QString version = QString("Tevk Desktop %1\n").arg(TEVK_VERSION_NUMBER);
    const QString usage = "Usage: TevkDesktop [file]\n";
    for (bool copyRuns : {false, true}) {
        const char* copy = copyRuns ? "a copy runs" : "no copy runs";
        QTest::addRow("--version, %s", copy) << QStringList{"--version"} << copyRuns << 0 << version << QString();
        QTest::addRow("--help, %s", copy) << QStringList{"--help"} << copyRuns << 0 << usage << QString();
        QTest::addRow("unknown option, %s", copy) << QStringList{"--bogus"} << copyRuns << 2 << QString()
                                                  << "TevkDesktop: unknown option --bogus\n\n" + usage;
        QTest::addRow("unknown option after a file, %s", copy)
            << QStringList{m_dir.path() + "/part.stl", "-x"} << copyRuns << 2 << QString()
            << "TevkDesktop: unknown option -x\n\n" + usage;
    }
}

// Answered before anything starts, so that no display is needed: no window of its own, nothing
// handed to a copy that runs.
void TestTwoInstances::answeredWithoutDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, copyRuns);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    touch(m_dir.path() + "/part.stl");
    std::unique_ptr<Running> a;
    if (copyRuns) {
        a = std::make_unique<Running>();
        QVERIFY2(a->waitFor("first-frame", 30000), qPrintable(a->output()));
    }
    const Second b = startSecond(arguments, QString(), 15000, withoutDisplay());
    QCOMPARE(b.exitCode, exitCode);
    QVERIFY2(out.isEmpty() ? b.out.isEmpty() : b.out.startsWith(out), qPrintable(b.out));
    QVERIFY2(err.isEmpty() ? b.err.isEmpty() : b.err.startsWith(err), qPrintable(b.err));
    if (copyRuns) {
        QVERIFY(!a->waitFor("Single instance", 700));
        QVERIFY(!a->output().contains("Opening"));
    }
}

// Two arguments are neither a file nor a print: the copy runs as if started without any, says so,
// and takes what later starts hand over.
void TestTwoInstances::firstStartedWithTwoTakesFiles()
{
    const QString model = touch(m_dir.path() + "/part.stl");
    Running a({"x", "y"});
    QVERIFY2(a.waitFor("first-frame", 30000), qPrintable(a.output()));
    QVERIFY2(a.output().contains("not 2 arguments: they were not used"), qPrintable(a.output()));
    const Second b = startSecond({model});
    QVERIFY2(b.exitCode == 0, qPrintable(b.output));
    QVERIFY2(a.waitFor("Opening " + model, 10000), qPrintable(a.output()));
    QVERIFY2(a.waitFor("files-placed", 20000), qPrintable(a.output()));
}

void TestTwoInstances::firstStartOpensCallersFile()
{
    QDir(m_dir.path()).mkpath("caller");
    const QString model = touch(m_dir.path() + "/caller/rel.stl");
    // The program changes its working folder to its own during start-up.
    Running a({"rel.stl"}, m_dir.path() + "/caller");
    QVERIFY2(a.waitFor("Opening " + model, 30000), qPrintable(a.output()));
}

void TestTwoInstances::firstStartSaysWhyNot()
{
    QDir(m_dir.path()).mkpath("caller");
    Running a({"missing.stl"}, m_dir.path() + "/caller");
    QVERIFY2(a.waitFor("Not opening " + m_dir.path() + "/caller/missing.stl: no such file", 30000),
             qPrintable(a.output()));
    QVERIFY(!a.output().contains("Opening"));
}

void TestTwoInstances::stuckFirstInstance_data()
{
    QTest::addColumn<bool>("withFile");
    QTest::addColumn<QString>("said");
    QTest::newRow("a file") << true << "Tevk Desktop stopped before it answered";
    QTest::newRow("nothing") << false << "did not answer";
}

// This process is the running instance and answers nothing while the second start waits: a start
// with a file waits for as long as the copy runs, says once that it waits, and names the copy's
// end; a start that only asks for the window gives up after 5 s.
void TestTwoInstances::stuckFirstInstance()
{
    QFETCH(bool, withFile);
    QFETCH(QString, said);
    auto stuck = std::make_unique<TevkSingleInstance>();
    QVERIFY(!stuck->isRunning());
    const QStringList arguments = withFile ? QStringList{touch(m_dir.path() + "/part.stl")} : QStringList{};
    QProcess b;
    b.setProcessEnvironment(programEnvironment());
    QElapsedTimer clock;
    clock.start();
    b.start(TEVK_DESKTOP_EXE, arguments);
    QVERIFY(b.waitForStarted());
    QString err;
    if (withFile) {
        while (!err.contains("waiting for it") && clock.elapsed() < 20000 && b.state() == QProcess::Running) {
            b.waitForReadyRead(200);
            err += QString::fromLocal8Bit(b.readAllStandardError());
        }
        QVERIFY2(err.contains("Tevk Desktop is running but busy: waiting for it to take the command line"),
                 qPrintable(err));
        QVERIFY(clock.elapsed() >= 4900);
        // Past any limit it might have: it still waits, and has said so once.
        QVERIFY(!b.waitForFinished(1500));
        stuck.reset();
    }
    QVERIFY(b.waitForFinished(20000));
    err += QString::fromLocal8Bit(b.readAllStandardError());
    QVERIFY2(b.exitStatus() == QProcess::NormalExit && b.exitCode() == 1, qPrintable(err));
    QVERIFY(clock.elapsed() >= 5000);
    QVERIFY2(err.contains(said), qPrintable(err));
    QCOMPARE(err.count("waiting for it"), withFile ? 1 : 0);
}

// As a user would try it: the running copy is stopped (kill -STOP), a second start with a file
// waits, says so, and is ended; once the copy goes on (kill -CONT) nothing of that file opens, and
// the next start's file does.
void TestTwoInstances::startThatGaveUpLeavesNothing()
{
    const QString given = touch(m_dir.path() + "/given-up.stl");
    const QString next = touch(m_dir.path() + "/next.stl");
    Running a;
    QVERIFY2(a.waitFor("first-frame", 30000), qPrintable(a.output()));
    const QString pid = QString::number(a.process().processId());
    QCOMPARE(QProcess::execute("kill", {"-STOP", pid}), 0);
    const auto goOn = qScopeGuard([pid] { QProcess::execute("kill", {"-CONT", pid}); });
    QProcess b;
    b.setProcessEnvironment(programEnvironment());
    b.start(TEVK_DESKTOP_EXE, {given});
    QVERIFY(b.waitForStarted());
    QString err;
    QElapsedTimer clock;
    clock.start();
    while (!err.contains("waiting for it") && clock.elapsed() < 20000 && b.state() == QProcess::Running) {
        b.waitForReadyRead(200);
        err += QString::fromLocal8Bit(b.readAllStandardError());
    }
    QVERIFY2(err.contains("waiting for it to take the command line"), qPrintable(err));
    b.kill(); // as Ctrl+C or a closed terminal would end it
    QVERIFY(b.waitForFinished(5000));
    QCOMPARE(QProcess::execute("kill", {"-CONT", pid}), 0);

    const Second c = startSecond({next});
    QVERIFY2(c.exitCode == 0, qPrintable(c.output));
    QVERIFY2(a.waitFor("Opening " + next, 20000), qPrintable(a.output()));
    QVERIFY2(a.waitFor("files-placed", 20000), qPrintable(a.output()));
    // The requests are answered in the order they came: the given-up one was dealt with first.
    QVERIFY2(a.output().contains("no longer waits"), qPrintable(a.output()));
    QVERIFY2(!a.output().contains("Opening " + given), qPrintable(a.output()));
}

namespace {

// Where each window lies in the X server's stacking order of the screen's top-level windows, from
// the bottom; -1 when it is not one of them. Asked on a connection of its own: tests running beside
// this one show their windows on the same display, so what lies at a point may be theirs.
QVector<int> stackingOf(const QVector<WId>& windows)
{
    QVector<int> places(windows.size(), -1);
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return places;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr);
    if (tree) {
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int k = 0, n = xcb_query_tree_children_length(tree); k < n; ++k) {
            const int i = windows.indexOf(WId(children[k]));
            if (i >= 0)
                places[i] = k;
        }
        std::free(tree);
    }
    xcb_disconnect(connection);
    return places;
}

} // namespace

// A later start brings the running window forward while one of its dialogs is open: the dialog
// stays in front of it (the X server is asked which window is on top).
void TestTwoInstances::activationKeepsAnOpenDialogInFront()
{
    QWidget window;
    window.resize(600, 400);
    window.show();
    QDialog dialog(&window);
    dialog.setModal(true);
    dialog.resize(200, 150);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QVector<WId> ours{window.winId(), dialog.winId()};
    const auto dialogInFront = [&ours] {
        const QVector<int> places = stackingOf(ours);
        return places[0] >= 0 && places[1] > places[0];
    };
    QTRY_VERIFY(dialogInFront());

    TevkSingleInstance running("dialog-in-front");
    QVERIFY(!running.isRunning());
    running.setActivationWindow(&window, true);
    TevkSingleInstance starter("dialog-in-front");
    QVERIFY(starter.isRunning());
    QSignalSpy asked(&running, &TevkSingleInstance::activationRequested);
    std::atomic_bool sent{false};
    std::thread sender([&] { sent = starter.sendActivation(5000); });
    QVERIFY(asked.wait(5000));
    sender.join();
    QVERIFY(sent);
    QTest::qWait(200); // the window's raise has reached the X server
    const QVector<int> places = stackingOf(ours);
    QVERIFY2(places[0] >= 0 && places[1] > places[0],
             qPrintable(QString("window at %1, dialog at %2 from the bottom").arg(places[0]).arg(places[1])));
    QVERIFY(dialog.isVisible());
}

TEVK_TEST_MAIN(TestTwoInstances)
#include "tst_gl_two_instances.moc"
