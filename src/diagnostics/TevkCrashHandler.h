#pragma once

#include <cstddef>

namespace util {
namespace exception {

// Installs abortHandler for SIGABRT, SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGPIPE. Everything the
// handler needs that could allocate or load code (the report's folder and name, the unwinder, the
// time zone) is prepared here, so call it once the application's version is set.
void install_exception_handler();

// Reports the signal on standard error, writes "<version>_<time>.crash" with the stack trace
// into the log folder, and ends the process with the signal number as exit status.
[[noreturn]] void abortHandler(int signalNumber);

} // namespace exception
} // namespace util

namespace TevkCrashReport {

// One report line for one frame given as "index image address symbol + offset": the symbol
// demangled when it is an encoded name, the whole text otherwise. Writes at most outSize bytes,
// NUL-terminated, and returns the length written.
std::size_t formatFrame(const char* frameText, char* out, std::size_t outSize);

} // namespace TevkCrashReport
