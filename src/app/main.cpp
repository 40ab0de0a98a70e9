#include "TevkDefaltProgressHandler.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkSceneImporter.h"
#include "TevkStartup.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QVBoxLayout>

int main(int argc, char* argv[])
{
    TevkStartup::prepareBeforeApplication();
    QApplication app(argc, argv);
    TevkStartup::prepareApplication(app);
    // Long tasks report to the status bar through the widgets' handler.
    TevkDefaltProgressHandler::install();
    // The model loader sits below the project files and reaches their reader through this.
    TevkSceneImporter::install();

    // Placeholder window until the workspace, store and library pages exist.
    QMainWindow window;
    window.setWindowTitle("Tevk Desktop");
    window.setMinimumSize(1200, 830);
    auto* label = new QLabel(
        QObject::tr("Tevk Desktop %1\nPrinter: %2")
            .arg(QCoreApplication::applicationVersion(), TevkPrinterTypeMgr::getInstance()->getPrinterType()));
    label->setObjectName("placeholderLabel");
    label->setAlignment(Qt::AlignCenter);
    window.setCentralWidget(label);
    window.show();
    return app.exec();
}
