#include "TevkDefaltProgressHandler.h"
#include "TevkSceneImporter.h"
#include "TevkStartup.h"
#include "TevkWorldView.h"

#include <QApplication>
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
    // The 3D view stands in the middle until the workspace page holds it.
    window.setCentralWidget(new TevkWorldView);
    window.show();
    return app.exec();
}
