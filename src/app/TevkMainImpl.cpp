#include "TevkMainImpl.h"

#include "TevkDefaltProgressHandler.h"
#include "TevkFileTypes.h"
#include "TevkHandOverCheck.h"
#include "TevkInstanceMessage.h"
#include "TevkLayout.h"
#include "TevkMainDisplayWidget.h"
#include "TevkMainWindow.h"
#include "TevkPlateGate.h"
#include "TevkSceneImporter.h"
#include "TevkSingleInstance.h"
#include "TevkStartup.h"
#include "TevkStartupTrace.h"
#include "TevkTitleWidget.h"
#include "TevkUsbPowerSettings.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <vector>

void tevkShowMainWindow(TevkMainWindow& window)
{
    window.setWindowTitle("Tevk Desktop");
    // Roomy where the screen has room; never larger than the screen, or a 1366 x 768 one would
    // hold a window it cannot show whole.
    QSize minimum(1200, 830);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        minimum = minimum.boundedTo(screen->availableGeometry().size());
    window.setMinimumSize(minimum.expandedTo(window.minimumSize()));
    window.readMainWindowRegistry();
    window.show();
    emit window.titleWidget()->pageButtons().at(2)->clicked(false);
}

void tevkTakeHandOvers(TevkSingleInstance& instance, TevkMainWindow& window, TevkHandOverCheck& check)
{
    // The second start waits for the answer: whether the request is taken is decided without a
    // question to the user, and the window says why it refused once the second start has its
    // answer.
    instance.setAcceptor([&window](const QString& message, QString* why) {
        QStringList received;
        return TevkInstanceMessage::decode(message, &received) && window.takesFields(received, why);
    });
    // Every request taken passes the check in the order it came: a model or project file that its
    // loader would refuse is refused before the second start is answered, so that it fails as the
    // load would, and nothing handed over later overtakes a file still being read. What passes
    // goes to the window, which answers once it knows what becomes of it.
    instance.setChecker([&instance, &window, &check](const QString& message, TevkSingleInstance::Done done) {
        QStringList received;
        if (!TevkInstanceMessage::decode(message, &received))
            return false;
        const QString path = received.size() == 1 ? received.first() : QString();
        // A model is read once, by its load, which answers for it; a project is read here first.
        const bool readByLoad = TevkFileTypes::isModelSuffix(QFileInfo(path).suffix());
        check.check(readByLoad ? QString() : path, [&instance, &window, received, path, readByLoad,
                                                    done](bool readable, const QString& reason) {
            TevkPlateGate* gate = window.displayWidget()->workspace()->plateGate();
            // A closed window is not brought back for what came too late for it.
            if (gate->windowClosed()) {
                done(false, TevkMainWindow::closedBefore(received));
                return;
            }
            // A start that gave up while its file was read, or while the window was busy, leaves
            // nothing behind: no window brought up, no word in it. Whether it went is known
            // without asking it; one that was stopped is asked right before the plate changes.
            if (done.gone()) {
                qInfo().noquote() << "Single instance: not done, the start that handed it over no longer waits:"
                                  << received.join(QLatin1Char('|'));
                return;
            }
            instance.activateWindow();
            if (readable) {
                window.handOver(
                    received, done,
                    [&window, done](std::function<void(bool)> then) { done.confirm(&window, std::move(then)); },
                    readByLoad, [&window, done](std::function<void()> gone) { done.onGone(&window, std::move(gone)); });
                return;
            }
            const bool project = TevkFileTypes::isProjectSuffix(QFileInfo(path).suffix());
            const QString why = !reason.isEmpty() ? TevkHandOverCheck::asClause(reason)
                                : project
                                    ? QCoreApplication::translate("TevkMainImpl", "it cannot be read as a project")
                                    : QCoreApplication::translate("TevkMainImpl", "it cannot be read as a model");
            qWarning().noquote() << "Not opening" << path + ":" << why;
            const QString said = QCoreApplication::translate("TevkMainImpl", "Cannot open %1: %2.").arg(path, why);
            gate->tell(said);
            done(false, said);
        });
        return true;
    });
    // The window's close answers what is still being read; a request handed over since is
    // refused as it comes.
    QObject::connect(window.displayWidget()->workspace()->plateGate(), &TevkPlateGate::closeEnded, &check,
                     [&check](bool windowClosed) {
                         if (windowClosed)
                             check.refuseWaiting();
                     });
    QObject::connect(&instance, &TevkSingleInstance::messageReceived, &window, [&window](const QString& message) {
        QStringList received;
        if (!TevkInstanceMessage::decode(message, &received)) {
            qWarning() << "Single instance: dropped a message that is not a command line";
            return;
        }
        window.handleFields(received);
    });
}

namespace {

// How long a later start waits for the answer to a question open in the running copy's window.
constexpr int kQuestionWaitMs = 120000;

void printUsage(std::FILE* to)
{
    std::fprintf(to, "Usage: TevkDesktop [file]\n"
                     "       TevkDesktop files printerType resin thickness [flag]\n"
                     "       TevkDesktop --help | --version\n"
                     "\n"
                     "  file         a model (STL, OBJ, AMF, 3MF) or a project (.tevk) to open\n"
                     "  files        the model files to print, joined with ';'\n"
                     "  printerType  the printer model, as the title bar's printer selector names it\n"
                     "  resin        the resin, as the Slice panel names it\n"
                     "  thickness    the layer thickness in mm\n"
                     "  flag         accepted and without effect\n"
                     "\n"
                     "The print fields slice the files and send them to an idle printer of that model.\n"
                     "While the program runs, a later start hands its file or print over to it.\n"
                     "\n"
                     "  -h, --help   print this and end\n"
                     "  --version    print the version and end\n"
                     "  --           end the options: every argument after it is a file\n");
}

} // namespace

int main_impl(int argc, char* argv[])
{
    // Answered before anything starts: no window, no display needed, nothing handed over.
    const TevkStartup::CommandLine line = TevkStartup::readCommandLine(argc, argv);
    switch (line.action) {
    case TevkStartup::CommandLine::Help:
        printUsage(stdout);
        return 0;
    case TevkStartup::CommandLine::Version:
        std::printf("Tevk Desktop %s\n", TEVK_VERSION_NUMBER);
        return 0;
    case TevkStartup::CommandLine::UnknownOption:
        std::fprintf(stderr, "TevkDesktop: unknown option %s\n\n", line.option.toLocal8Bit().constData());
        printUsage(stderr);
        return 2;
    case TevkStartup::CommandLine::Run:
        break;
    }
    TevkStartupTrace& trace = TevkStartupTrace::instance();
    trace.mark("main");
    TevkStartup::prepareBeforeApplication();
    // The application object sees Qt's options only: a file named like one of them, or one after
    // "--", stays a file.
    std::vector<char*> qtArgv{argv[0]};
    for (const int i : line.qtOptions)
        qtArgv.push_back(argv[i]);
    int qtArgc = int(qtArgv.size());
    qtArgv.push_back(nullptr);
    QApplication app(qtArgc, qtArgv.data());
    trace.mark("application");
    const QStringList arguments = line.files;
    // Relative paths name files in the folder the program was started from, which the start-up
    // leaves below.
    const QString startFolder = QDir::currentPath();

    TevkStartup::installTranslation(app);
    TevkStartup::prepareApplication(app);
    TevkStartup::installDiagnostics();
    TevkUsbPowerSettings::apply();
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    trace.mark("prepared");

    TevkSingleInstance instance;
    const QStringList fields = TevkInstanceMessage::fieldsFromArguments(arguments, startFolder);
    if (instance.isRunning()) {
        // A start with nothing to open is someone looking for the program: show them the one that
        // runs, and tell the command line where it went.
        if (arguments.isEmpty()) {
            // Bounded: nothing is lost by giving up, as the copy raises its window only while
            // this start still waits.
            switch (instance.sendMessage(QString(), 5000)) {
            case TevkSingleInstance::Answer::Taken:
                break;
            case TevkSingleInstance::Answer::Lost:
                std::fprintf(stderr, "Tevk Desktop stopped before it answered.\n");
                return 1;
            default:
                std::fprintf(stderr, "Tevk Desktop is running but did not answer within 5 s.\n");
                return 1;
            }
            std::printf("Tevk Desktop is already running: its window was brought to the front.\n");
            return 0;
        }
        if (fields.isEmpty()) {
            std::fprintf(stderr,
                         "Tevk Desktop is already running; it takes one file or the four or five fields of a "
                         "print, not %d arguments: nothing was handed over.\n",
                         int(arguments.size()));
            return 2;
        }
        // The running copy reads a model file before it answers, and may be busy with a task of its
        // own first: the start waits for as long as the copy runs, and says so once. Giving up
        // (Ctrl+C) leaves nothing behind, as the copy asks whether it still waits before it acts.
        // A question open in the window is answered by whoever sits there, or not at all: the start
        // waits for the questions a while in all (the time between them does not count) and then
        // gives up, which leaves nothing behind either, unless it had confirmed before.
        TevkSingleInstance::Waiting waiting;
        waiting.questionLimitMs = kQuestionWaitMs;
        bool asked = false;
        waiting.noticed = [&asked](TevkSingleInstance::Notice notice) {
            asked = asked || notice == TevkSingleInstance::Notice::Asking;
            if (notice == TevkSingleInstance::Notice::NoReceipt)
                std::fprintf(stderr, "Tevk Desktop is running but busy: waiting for it to take the command line "
                                     "(Ctrl+C gives up, and then nothing is done).\n");
            else
                std::fprintf(stderr,
                             "Tevk Desktop is asking a question in its window first: waiting up to %d s for the "
                             "answer (Ctrl+C gives up, and then nothing is done).\n",
                             kQuestionWaitMs / 1000);
            std::fflush(stderr);
        };
        QString why;
        switch (instance.sendMessage(TevkInstanceMessage::encode(fields), waiting, &why)) {
        case TevkSingleInstance::Answer::Taken:
            return 0;
        case TevkSingleInstance::Answer::Refused:
            if (why.isEmpty())
                why = QStringLiteral("nothing was opened.");
            else if (!why.endsWith(QLatin1Char('.')))
                why += QLatin1Char('.');
            std::fprintf(stderr, "Tevk Desktop is running and refused the command line: %s\n",
                         why.toLocal8Bit().constData());
            return 1;
        case TevkSingleInstance::Answer::Lost:
            std::fprintf(stderr, "Tevk Desktop stopped before it answered: the command line may not have been "
                                 "carried out.\n");
            return 1;
        case TevkSingleInstance::Answer::Unsure:
            std::fprintf(stderr,
                         "Tevk Desktop's question was not answered within %d s; the command line was confirmed "
                         "before it and may have been carried out.\n",
                         kQuestionWaitMs / 1000);
            return 1;
        case TevkSingleInstance::Answer::None:
            break;
        }
        if (asked) {
            std::fprintf(stderr, "Tevk Desktop's question was not answered within %d s: nothing was handed over.\n",
                         kQuestionWaitMs / 1000);
            return 1;
        }
        std::fprintf(stderr, "Tevk Desktop is running but did not take the command line in time.\n");
        return 1;
    }

    // Long tasks report to the status bar through the widgets' handler.
    TevkDefaltProgressHandler::install();
    // The model loader sits below the project files and reaches their reader through this.
    TevkSceneImporter::install();

    TevkMainWindow window;
    trace.mark("window-built");
    trace.watchFirstFrame(&window);
    if (trace.enabled())
        QObject::connect(window.displayWidget()->workspace(), &TevkLayout::filesPlaced, &window,
                         [&trace] { trace.mark("files-placed"); });
    tevkShowMainWindow(window);
    trace.mark("window-shown");

    TevkHandOverCheck handOverCheck;
    tevkTakeHandOvers(instance, window, handOverCheck);
    QTimer::singleShot(100, &window, &TevkMainWindow::onAppStartDelayExec);
    instance.setActivationWindow(&window, true);
    QObject::connect(&window, &TevkMainWindow::needToShow, &instance, &TevkSingleInstance::activateWindow);

    switch (arguments.size()) {
    case 0:
        window.setExecuteFlag(1);
        break;
    case 1:
        window.setExecuteFlag(2);
        window.setPrintParameters(fields.at(0), QString(), QString(), QString(), false);
        break;
    case 4:
    case 5:
        window.setExecuteFlag(arguments.size() == 4 ? 3 : 4);
        window.setPrintParameters(fields.at(0), fields.at(1), fields.at(2), fields.at(3),
                                  fields.size() == 5 && fields.at(4) != QLatin1String("0"));
        // At the gate at once, so that nothing a second start hands over meanwhile comes first;
        // it runs after its wait for the printer list.
        window.requestPrint();
        break;
    default:
        // Nothing to open or print: the window runs as if started without arguments, and takes
        // what later starts hand over.
        window.setExecuteFlag(1);
        std::fprintf(stderr,
                     "Tevk Desktop takes one file or the four or five fields of a print, not %d arguments: they "
                     "were not used.\n",
                     int(arguments.size()));
        break;
    }
    return app.exec();
}
