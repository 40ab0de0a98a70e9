// Start-up of the program under an X display: ten starts, each timed from the process's birth to
// its first frame, step by step (the program's own trace), then a second start's round trip: from
// starting it with a model file until the running instance has the file open.
//
//   bench_startup [--exe path/TevkDesktop] [--runs N]
//
// Without a DISPLAY it runs itself again under xvfb-run. Every start gets a fresh home, so each one
// is a first start; the cloud service is pointed at a closed loopback port.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>

namespace {

QTextStream out(stdout);

// The caller's environment is copied, then the home and XDG folders are redirected, so a start
// neither reads nor changes the user's own settings. Processes given the same home share their
// state, which the second part of main relies on. An inherited QT_QPA_PLATFORM is dropped so that
// it cannot steer the program away from the X display.
QProcessEnvironment environmentFor(const QString& home, const char* traceMode)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/config");
    env.insert("XDG_DATA_HOME", home + "/data");
    env.insert("XDG_CACHE_HOME", home + "/cache");
    env.insert("XDG_RUNTIME_DIR", home + "/runtime");
    env.insert("TEVK_STARTUP_TRACE", traceMode);
    env.insert("LIBGL_ALWAYS_SOFTWARE", "1");
    env.remove("QT_QPA_PLATFORM");
    return env;
}

void prepareHome(const QString& home)
{
    for (const char* sub : {"config", "data", "cache", "runtime"})
        QDir(home).mkpath(sub);
    // The XDG rules require the runtime directory to be accessible to its owner alone.
    QFile::setPermissions(home + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // QSettings writes its file at the latest when it is destroyed on return, so the address is on
    // disk before the caller starts the program.
    QSettings settings(home + "/config/TEVK/Tevk Desktop.conf", QSettings::IniFormat);
    settings.setValue("cloud/baseAddress", "http://127.0.0.1:9");
}

// "tevk-trace <ms> <step>" lines: step -> ms.
QMap<QString, double> parseTrace(const QString& text, QStringList* order)
{
    QMap<QString, double> steps;
    for (const QString& line : text.split('\n')) {
        const QStringList parts = line.trimmed().split(' ');
        // Other output is mixed into the same stream and is skipped here. For example, "tevk-trace
        // 412 first-frame" stores 412 under "first-frame"; a step name containing a space would
        // not match.
        if (parts.size() == 3 && parts.at(0) == "tevk-trace") {
            // A step reported twice in one run keeps its last time.
            steps.insert(parts.at(2), parts.at(1).toDouble());
            // The map sorts by name, so the order of first appearance is kept apart, across all
            // runs, for printing.
            if (!order->contains(parts.at(2)))
                order->append(parts.at(2));
        }
    }
    return steps;
}

// Takes its own copy because it sorts the values.
QString summary(QVector<double> values)
{
    if (values.isEmpty())
        return "n/a";
    std::sort(values.begin(), values.end());
    // With 10, 20, 30, 50 the two middle values give 25; with five values the one at index 2 is
    // taken.
    const double median = values.size() % 2 ? values.at(values.size() / 2)
                                            : (values.at(values.size() / 2 - 1) + values.at(values.size() / 2)) / 2;
    return QString("median %1 ms, min %2, max %3")
        .arg(median, 0, 'f', 0)
        .arg(values.first(), 0, 'f', 0)
        .arg(values.last(), 0, 'f', 0);
}

void writeModel(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    // Two facets over the same three points; the second lists them in reverse so that its winding
    // agrees with its downward normal.
    f.write("solid x\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 10 0 0\nvertex 0 10 0\nendloop\nendfacet\n"
            "facet normal 0 0 -1\nouter loop\nvertex 0 0 0\nvertex 0 10 0\nvertex 10 0 0\nendloop\nendfacet\n"
            "endsolid x\n");
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        // The child gets a DISPLAY from xvfb-run and so passes this branch; -a picks a free
        // display number.
        QStringList args{"-a", "-s", "-screen 0 1600x1000x24 -nolisten tcp", argv[0]};
        for (int i = 1; i < argc; ++i)
            args << argv[i];
        return QProcess::execute("xvfb-run", args);
    }
    QCoreApplication app(argc, argv);
    QString exe = QStringLiteral(TEVK_DESKTOP_EXE);
    int runs = 10;
    const QStringList args = app.arguments();
    // The bound guarantees that a value follows the option, so a trailing "--runs" is ignored.
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == "--exe")
            exe = args.at(++i);
        else if (args.at(i) == "--runs")
            runs = args.at(++i).toInt();
    }

    out << "Start-up of " << exe << ", " << runs << " starts\n";
    QStringList order;
    QMap<QString, QVector<double>> perStep;
    for (int run = 0; run < runs; ++run) {
        // Declared before the process, so the folder is removed only after the process object is
        // gone.
        QTemporaryDir home;
        prepareHome(home.path());
        QProcess p;
        p.setProcessEnvironment(environmentFor(home.path(), "exit"));
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(exe, QStringList());
        // Also false when the program could not be started. Such a run adds no samples, so the
        // medians then rest on fewer values.
        if (!p.waitForFinished(60000)) {
            p.kill();
            out << "run " << run << ": did not finish\n";
            continue;
        }
        const QMap<QString, double> steps = parseTrace(QString::fromLocal8Bit(p.readAll()), &order);
        for (auto it = steps.cbegin(); it != steps.cend(); ++it)
            perStep[it.key()] << it.value();
    }
    out << "Milliseconds from the process's birth:\n";
    // Each step is summarised on its own, so neighbouring medians may come from different runs.
    for (const QString& step : order)
        out << "  " << step.leftJustified(14) << summary(perStep.value(step)) << "\n";
    out.flush();

    // The round trip of a second start.
    QTemporaryDir home;
    // This one home serves the running instance and every later start.
    prepareHome(home.path());
    QProcess a;
    a.setProcessEnvironment(environmentFor(home.path(), "1"));
    a.setProcessChannelMode(QProcess::MergedChannels);
    a.start(exe, QStringList());
    QString aOut;
    QElapsedTimer wait;
    wait.start();
    // Ends at the first frame, after 60 seconds, or when the process has ended.
    while (!aOut.contains("first-frame") && wait.elapsed() < 60000 && a.state() != QProcess::NotRunning) {
        a.waitForReadyRead(100);
        aOut += QString::fromLocal8Bit(a.readAll());
    }
    // Let the delayed start run before the first hand-over.
    QElapsedTimer settle;
    settle.start();
    // Reading goes on during the pause, so output from this time is already in aOut before any
    // counting starts.
    while (settle.elapsed() < 1500) {
        a.waitForReadyRead(100);
        aOut += QString::fromLocal8Bit(a.readAll());
    }
    QVector<double> handed;
    QVector<double> placed;
    for (int run = 0; run < runs; ++run) {
        // aOut keeps the output of all runs, so each needs its own file name, or an earlier
        // "Opening" line would match.
        const QString model = home.path() + QString("/model_%1.stl").arg(run);
        writeModel(model);
        // With three placements already logged, only a fourth ends this run's wait.
        const int seenBefore = aOut.count("files-placed");
        QElapsedTimer clock;
        // Started before the second process is created, so its launch is part of both times.
        clock.start();
        QProcess b;
        b.setProcessEnvironment(environmentFor(home.path(), "0"));
        b.start(exe, {model});
        bool opened = false;
        // A run that reaches this limit adds no sample for whichever event is missing.
        while (clock.elapsed() < 20000) {
            a.waitForReadyRead(20);
            aOut += QString::fromLocal8Bit(a.readAll());
            if (!opened && aOut.contains("Opening " + model)) {
                opened = true;
                handed << clock.elapsed();
            }
            if (aOut.count("files-placed") > seenBefore) {
                placed << clock.elapsed();
                break;
            }
            // The search covers all output so far, so one placement in any run turns this shortcut
            // off and later runs may wait the full 20 seconds.
            if (opened && !aOut.contains("files-placed") && clock.elapsed() > 5000)
                break; // a window without a workspace places nothing
        }
        b.waitForFinished(10000);
    }
    // Asks the instance to quit first and kills it only if it is still running after five seconds.
    a.terminate();
    if (!a.waitForFinished(5000))
        a.kill();
    out << "Second start with one model file, " << runs << " times:\n";
    out << "  until the running instance opens it: " << summary(handed) << "\n";
    out << "  until the model is on the plate:     " << summary(placed) << "\n";
    return 0;
}
