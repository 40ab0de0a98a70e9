/*
 * Sorts argv into files, Qt options and one deciding action, sets process-wide Qt defaults, then
 * dresses the application object and chains the message handler. The parser works on plain strings
 * and files on disk, so it can run with no QApplication. prepareBeforeApplication() has to precede
 * that object's construction, while prepareApplication() and installTranslation() take it as an
 * argument. installDiagnostics() and the handler it installs share one static pointer.
 */
#include "TevkStartup.h"

#include "TevkCrashHandler.h"
#include "TevkLogFileManager.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkUtils.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSurfaceFormat>
#include <QTextCodec>
#include <QTranslator>

#include <cstdio>
#include <cstring>

namespace TevkStartup {

namespace {

// Written only by installDiagnostics(); while it is null, logAndPassOn() prints to standard error
// itself.
QtMessageHandler s_previousHandler = nullptr;

void logAndPassOn(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    TevkLog::LogManager::logCallback(type, context, message);
    if (s_previousHandler) {
        s_previousHandler(type, context, message);
        return;
    }
    const QByteArray text = qFormatLogMessage(type, context, message).toLocal8Bit();
    std::fprintf(stderr, "%s\n", text.constData());
}

// The options the Qt application object takes from the command line, with whether each takes the
// next argument as its value. The X11 ones (display, geometry, title, icon, name, visual, sync,
// nograb, dograb) are read on xcb; elsewhere Qt passes them over.
struct QtOption
{
    const char* name;
    bool takesValue;
};
// Names stand without their dashes, as qtOption() compares them after stripping.
constexpr QtOption kQtOptions[] = {
    {"platform", true},
    {"platformpluginpath", true},
    {"platformtheme", true},
    {"plugin", true},
    {"qwindowgeometry", true},
    {"qwindowicon", true},
    {"qwindowtitle", true},
    {"session", true},
    {"style", true},
    {"stylesheet", true},
    {"display", true},
    {"geometry", true},
    {"title", true},
    {"icon", true},
    {"name", true},
    {"visual", true},
    {"qmljsdebugger", false},
    {"reverse", false},
    {"widgetcount", false},
    {"testability", false},
    {"sync", false},
    {"nograb", false},
    {"dograb", false},
};

// Expects an argument that begins with a dash. "--style=fusion" loses two characters, is cut at
// the '=' in position 5 and matches "style". The result points into the static table, or is null
// for a name not listed.
const QtOption* qtOption(const char* argument)
{
    // Qt takes "--platform" as "-platform", and some options as "-style=fusion".
    QByteArray name(argument + (std::strncmp(argument, "--", 2) == 0 ? 2 : 1));
    const int equals = name.indexOf('=');
    if (equals >= 0)
        name.truncate(equals);
    for (const QtOption& option : kQtOptions) {
        if (name == option.name)
            return &option;
    }
    return nullptr;
}

} // namespace

CommandLine readCommandLine(int argc, const char* const argv[])
{
    CommandLine line;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (optionsEnded) {
            line.files << QString::fromLocal8Bit(argument);
            continue;
        }
        if (std::strcmp(argument, "--") == 0) {
            optionsEnded = true;
            continue;
        }
        if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0) {
            line.action = CommandLine::Help;
            return line;
        }
        if (std::strcmp(argument, "--version") == 0) {
            line.action = CommandLine::Version;
            return line;
        }
        bool number = false;
        QByteArray(argument).toDouble(&number);
        // Takes an empty argument, a lone "-" and numbers such as "-5" as values; without the
        // number test "-5" would end as an unknown option.
        if (argument[0] != '-' || argument[1] == '\0' || number) {
            line.files << QString::fromLocal8Bit(argument);
            continue;
        }
        if (const QtOption* option = qtOption(argument)) {
            line.qtOptions << i;
            // "-style fusion" at argv[1] records 1 and 2, "-style=fusion" only 1. Advancing i
            // skips the value unread, so "-title --help" does not ask for help. An option that
            // comes last is recorded without a value.
            if (option->takesValue && !std::strchr(argument, '=') && i + 1 < argc)
                line.qtOptions << ++i;
            continue;
        }
        // A file whose name begins with a dash, as a file manager hands it over.
        const QString name = QString::fromLocal8Bit(argument);
        // Looked up after Qt's options, so a file named "-style" needs "--" or "./-style". A
        // relative name is resolved against the current directory.
        if (QFileInfo::exists(name)) {
            line.files << name;
            continue;
        }
        line.action = CommandLine::UnknownOption;
        line.option = name;
        return line;
    }
    return line;
}

void prepareBeforeApplication()
{
    QCoreApplication::setAttribute(Qt::AA_UseDesktopOpenGL);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    // fromLocal8Bit() and toLocal8Bit() use this codec, so it also affects file names read from
    // argv and text printed by logAndPassOn().
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("system"));
    QCoreApplication::setOrganizationName("TEVK");
    QCoreApplication::setOrganizationDomain("tevk3d.example");
    QCoreApplication::setApplicationName("Tevk Desktop");
    // The literals join at compile time, so the macro has to be a string literal, and
    // applicationVersion() returns the "VERSION:" prefix as well.
    QCoreApplication::setApplicationVersion(QStringLiteral("VERSION:" TEVK_VERSION_NUMBER));

    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(2, 1);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    format.setSamples(4);
    // Has to be set before the application object, because the shared OpenGL context is created
    // from it.
    QSurfaceFormat::setDefaultFormat(format);
}

void prepareApplication(QApplication& app)
{
    QFile theme(":/theme.qss");
    if (theme.open(QIODevice::ReadOnly))
        app.setStyleSheet(QString::fromUtf8(theme.readAll()));
    TevkPrinterTypeMgr::getInstance()->updatePrinterType(TevkUtils::getPrinterTypeValue());
    // The first call creates the log folder or prunes old log files from it.
    TevkLog::LogManager::getInstance();
}

bool installTranslation(QApplication& app)
{
    // For de_DE the loader tries ":/de_DE.qm" and can fall back to ":/de.qm". The translator has
    // to outlive this call, hence the application as its parent.
    auto* translator = new QTranslator(&app);
    if (translator->load(QStringLiteral(":/") + QLocale::system().name(), QString(), QString(), QString())) {
        app.installTranslator(translator);
        return true;
    }
    translator->deleteLater();
    return false;
}

void installDiagnostics()
{
    // Info and above; debug output stays out of the files.
    TevkLog::LogManager::setOutputLevel(1);
    QtMessageHandler previous = qInstallMessageHandler(logAndPassOn);
    // A second call gets logAndPassOn back as the previous handler; storing it would make the
    // handler call itself without end.
    if (previous != logAndPassOn)
        s_previousHandler = previous;
    util::exception::install_exception_handler();
}

} // namespace TevkStartup
