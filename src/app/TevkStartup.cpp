#include "TevkStartup.h"

#include "TevkCrashHandler.h"
#include "TevkLogFileManager.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkUtils.h"

#include <QApplication>
#include <QFile>
#include <QLocale>
#include <QSurfaceFormat>
#include <QTextCodec>
#include <QTranslator>

#include <cstdio>

namespace TevkStartup {

namespace {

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

} // namespace

void prepareBeforeApplication()
{
    QCoreApplication::setAttribute(Qt::AA_UseDesktopOpenGL);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("system"));
    QCoreApplication::setOrganizationName("TEVK");
    QCoreApplication::setOrganizationDomain("tevk3d.example");
    QCoreApplication::setApplicationName("Tevk Desktop");
    QCoreApplication::setApplicationVersion(QStringLiteral("VERSION:" TEVK_VERSION_NUMBER));

    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(2, 1);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    format.setSamples(4);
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
    if (previous != logAndPassOn)
        s_previousHandler = previous;
    util::exception::install_exception_handler();
}

} // namespace TevkStartup
