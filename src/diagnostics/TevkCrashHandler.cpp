#include "TevkCrashHandler.h"

#include "TevkOSWrapperFunctions.h"

#include <QCoreApplication>
#include <QFile>
#include <QString>

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

// Inside a signal handler the heap or the loader may be in the middle of a change, so the handler
// formats into fixed buffers, writes with write(2) and uses only what install_exception_handler()
// has made ready. Two calls remain that are not async-signal-safe by the letter: dladdr (it takes
// the loader's lock) and the demangler (it allocates); both are needed for a readable trace and
// are accepted as the risk of a process that is going down anyway.

namespace {

constexpr int kMaxFrames = 127;
// The frames of the report writer, of the handler and of the signal trampoline come first.
constexpr int kSkippedFrames = 3;

// "<log folder>/<version part>_", made once at installation.
char g_reportPrefix[4096];
bool g_prefixReady = false;

void writeAll(int fd, const char* text, std::size_t length)
{
    while (length > 0) {
        const ssize_t n = ::write(fd, text, length);
        if (n <= 0)
            return;
        text += n;
        length -= static_cast<std::size_t>(n);
    }
}

void writeText(int fd, const char* text)
{
    writeAll(fd, text, std::strlen(text));
}

const char* signalName(int sig)
{
    switch (sig) {
    case SIGILL:
        return "SIGILL";
    case SIGABRT:
        return "SIGABRT";
    case SIGFPE:
        return "SIGFPE";
    case SIGBUS:
        return "SIGBUS";
    case SIGSEGV:
        return "SIGSEGV";
    default:
        return nullptr;
    }
}

// The frame in the shape "index image address symbol + offset", from the loader's tables
// (backtrace_symbols would allocate). Without a symbol the offset counts from the image base.
void describeFrame(int index, void* address, char* out, std::size_t outSize)
{
    Dl_info info;
    std::memset(&info, 0, sizeof info);
    const bool found = dladdr(address, &info) != 0;
    const char* image = "???";
    if (found && info.dli_fname && info.dli_fname[0]) {
        image = info.dli_fname;
        if (const char* slash = std::strrchr(image, '/'))
            image = slash + 1;
    }
    const auto pc = reinterpret_cast<unsigned long>(address);
    if (found && info.dli_sname && info.dli_saddr) {
        std::snprintf(out, outSize, "%-4d%-36s0x%016lx %s + %lu", index, image, pc, info.dli_sname,
                      pc - reinterpret_cast<unsigned long>(info.dli_saddr));
    } else if (found && info.dli_fbase) {
        const auto base = reinterpret_cast<unsigned long>(info.dli_fbase);
        std::snprintf(out, outSize, "%-4d%-36s0x%016lx 0x%lx + %lu", index, image, pc, base, pc - base);
    } else {
        std::snprintf(out, outSize, "%-4d%-36s0x%016lx", index, image, pc);
    }
}

__attribute__((noinline)) void writeReport(int fd)
{
    writeText(fd, "stack trace:\n");
    void* frames[kMaxFrames];
    const int count = backtrace(frames, kMaxFrames);
    if (count <= 0) {
        writeText(fd, "  \n");
        return;
    }
    char frame[1024];
    char line[2048];
    for (int i = kSkippedFrames; i < count; ++i) {
        describeFrame(i, frames[i], frame, sizeof frame);
        writeAll(fd, line, TevkCrashReport::formatFrame(frame, line, sizeof line));
    }
}

// Opens the report without following a link planted at its name, readable by the owner only.
__attribute__((noinline)) int openReport()
{
    if (!g_prefixReady)
        return -1;
    const std::time_t now = std::time(nullptr);
    std::tm local;
    if (!localtime_r(&now, &local))
        return -1;
    char path[sizeof g_reportPrefix + 32];
    const int length =
        std::snprintf(path, sizeof path, "%s%04d-%02d-%02d-%02d-%02d-%02d.crash", g_reportPrefix, local.tm_year + 1900,
                      local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof path)
        return -1;
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::fchmod(fd, 0600); // a report of an earlier crash in the same second kept its mode
    return fd;
}

} // namespace

namespace TevkCrashReport {

std::size_t formatFrame(const char* frameText, char* out, std::size_t outSize)
{
    if (!out || outSize < 2) {
        if (out && outSize == 1)
            *out = '\0';
        return 0;
    }
    const char* blank = nullptr; // last blank directly followed by "_"
    const char* plus = nullptr;  // last "+"
    for (const char* c = frameText; *c; ++c) {
        if (c[0] == ' ' && c[1] == '_')
            blank = c;
        else if (c[0] == '+')
            plus = c;
    }

    int length = 0;
    if (blank && plus && blank < plus - 1) {
        char prefix[1024];
        char name[1024];
        const std::size_t prefixLength = std::min<std::size_t>(blank - frameText, sizeof prefix - 1);
        std::memcpy(prefix, frameText, prefixLength);
        prefix[prefixLength] = '\0';
        // The name ends before the character ahead of "+", the blank in "name + offset".
        const std::size_t nameLength = std::min<std::size_t>(plus - 1 - (blank + 1), sizeof name - 1);
        std::memcpy(name, blank + 1, nameLength);
        name[nameLength] = '\0';

        int status = -1;
        char* decoded = abi::__cxa_demangle(name, nullptr, nullptr, &status);
        if (status == 0 && decoded)
            length = std::snprintf(out, outSize, "  %-40s %-30s %s\n", prefix, decoded, plus);
        else
            length = std::snprintf(out, outSize, "  %-40s %-28s() %s\n", prefix, name, plus);
        std::free(decoded);
    } else {
        length = std::snprintf(out, outSize, "  %-40s\n", frameText);
    }
    if (length < 0)
        return 0;
    if (static_cast<std::size_t>(length) >= outSize) {
        // Cut, but still one line.
        out[outSize - 2] = '\n';
        return outSize - 1;
    }
    return static_cast<std::size_t>(length);
}

} // namespace TevkCrashReport

namespace util {
namespace exception {

void install_exception_handler()
{
    // "VERSION:2.6.1.11" names the report "2_6_1_11_...".
    QString version = QCoreApplication::applicationVersion().mid(8);
    version.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QByteArray prefix = QFile::encodeName(CROSS_OS_GetDirectoryFromLocationTag(QStringLiteral("LOG_DIR"))) + '/' +
                              version.toLocal8Bit() + '_';
    g_prefixReady = false;
    if (prefix.size() + 1 < static_cast<int>(sizeof g_reportPrefix)) {
        std::memcpy(g_reportPrefix, prefix.constData(), prefix.size() + 1);
        g_prefixReady = true;
    }

    // The first backtrace loads the unwinder library; the first dladdr and localtime_r set up
    // the loader's and the time zone's tables.
    void* frame[1];
    backtrace(frame, 1);
    Dl_info info;
    dladdr(reinterpret_cast<void*>(&install_exception_handler), &info);
    tzset();

    for (int sig : {SIGABRT, SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGPIPE})
        signal(sig, abortHandler);
}

void abortHandler(int signalNumber)
{
    char message[64];
    const char* name = signalName(signalNumber);
    const int length = name ? std::snprintf(message, sizeof message, "Caught signal %d (%s)\n", signalNumber, name)
                            : std::snprintf(message, sizeof message, "Caught signal %d\n", signalNumber);
    if (length > 0)
        writeAll(STDERR_FILENO, message, std::min<std::size_t>(length, sizeof message - 1));

    const int fd = openReport();
    if (fd >= 0) {
        writeReport(fd);
        ::close(fd);
    }
    _exit(signalNumber);
}

} // namespace exception
} // namespace util
