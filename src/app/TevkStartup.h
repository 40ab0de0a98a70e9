#pragma once

class QApplication;

// The start-up steps that do not need the main window, shared by main_impl() and its tests.
namespace TevkStartup {
// Before the application object exists: OpenGL attributes, locale codec, the names that key the
// settings store, and the default surface.
void prepareBeforeApplication();
// After it exists: style sheet, saved printer type, log folder housekeeping.
void prepareApplication(QApplication& app);
// The translation for the system locale, when the resources hold one; false runs in English.
bool installTranslation(QApplication& app);
// Every message goes to the log file of the day (info and above) and on to the handler that was
// installed before, so that nothing is lost when the log folder cannot be written. A crash
// writes its report into the log folder. Call once the application's version is set.
void installDiagnostics();
} // namespace TevkStartup
