// Started by the crash report tests: "logdir" prints the log folder; a signal name ("SIGSEGV",
// "SIGFPE", "SIGPIPE") installs the crash handler and raises that signal.
#include "TevkCrashHandler.h"
#include "TevkOSWrapperFunctions.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <cstring>

namespace crashhelper {

volatile int afterRaise = 0;

// Not inlined, so that the report has a frame of this program with an encoded C++ name.
__attribute__((noinline)) void crashWith(int signalNumber)
{
    std::raise(signalNumber);
    afterRaise = 1;
}

} // namespace crashhelper

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName("TEVK");
    QCoreApplication::setApplicationName("Tevk Desktop");
    QCoreApplication::setApplicationVersion("VERSION:2.6.1.11");
    if (argc != 2)
        return 2;
    if (std::strcmp(argv[1], "logdir") == 0) {
        std::printf("%s\n", qPrintable(CROSS_OS_GetDirectoryFromLocationTag("LOG_DIR")));
        return 0;
    }
    int signalNumber = 0;
    if (std::strcmp(argv[1], "SIGSEGV") == 0)
        signalNumber = SIGSEGV;
    else if (std::strcmp(argv[1], "SIGFPE") == 0)
        signalNumber = SIGFPE;
    else if (std::strcmp(argv[1], "SIGPIPE") == 0)
        signalNumber = SIGPIPE;
    else
        return 2;
    util::exception::install_exception_handler();
    crashhelper::crashWith(signalNumber);
    return 3;
}
