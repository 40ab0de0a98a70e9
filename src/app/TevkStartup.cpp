#include "TevkStartup.h"

#include "TevkLogManager.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkUtils.h"

#include <QApplication>
#include <QFile>
#include <QSurfaceFormat>

namespace TevkStartup {

void prepareBeforeApplication()
{
    QCoreApplication::setAttribute(Qt::AA_UseDesktopOpenGL);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setOrganizationName("TEVK");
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

} // namespace TevkStartup
