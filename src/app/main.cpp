#include "TevkDefaltProgressHandler.h"
#include "TevkSceneImporter.h"
#include "TevkStartup.h"
#include "TevkWorkspaceWindow.h"

#include <QApplication>

#include <memory>

int main(int argc, char* argv[])
{
    TevkStartup::prepareBeforeApplication();
    QApplication app(argc, argv);
    TevkStartup::prepareApplication(app);
    // Long tasks report to the status bar through the widgets' handler.
    TevkDefaltProgressHandler::install();
    // The model loader sits below the project files and reaches their reader through this.
    TevkSceneImporter::install();

    std::unique_ptr<TevkWorkspaceWindow> window(tevkCreateWorkspaceWindow());
    window->show();
    return app.exec();
}
