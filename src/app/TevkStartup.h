#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

class QApplication;

// The start-up steps that do not need the main window, shared by main_impl() and its tests.
namespace TevkStartup {
// What the command line asks of the program, read before the application object exists: the
// answers to --help and --version, and the refusal of an option it does not know, need no display.
struct CommandLine
{
    enum Action
    {
        Run,
        Help,
        Version,
        UnknownOption,
    };
    Action action = Run;
    QString option;         // the option not known, for UnknownOption
    QStringList files;      // the arguments that are no options: a file, or the fields of a print
    QVector<int> qtOptions; // indices into argv of Qt's own options and their values, in order
};
// The first of --help (-h), --version or an unknown option decides. Qt's own options (-platform
// xcb, -style fusion, -title on X11, ...) are the application object's, and only they reach it;
// an argument that is a number (a print's fifth field may be one) is a value, not an option.
// After "--" every argument is a file, and so is one that names an existing file where it would
// otherwise be an unknown option.
CommandLine readCommandLine(int argc, const char* const argv[]);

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
