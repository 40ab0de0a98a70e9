#pragma once

class QApplication;

// The start-up steps that do not need the main window, shared by main() and its tests.
namespace TevkStartup {
// Before the application object exists: OpenGL attributes and the default surface.
void prepareBeforeApplication();
// After it exists: names that key the settings store, style sheet, saved printer type, log
// folder housekeeping.
void prepareApplication(QApplication& app);
} // namespace TevkStartup
