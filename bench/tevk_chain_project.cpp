/*
 * Builds the whole archive in memory, then writes it to the named file in one call; exits 2 on bad
 * arguments, 1 on failure.
 */
#include "TevkChainProject.h"

#include <QFile>

#include <cstdio>
#include <cstdlib>

// tevk_chain_project <output.tevk> [supports, default 200000]
int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output.tevk> [supports]\n", argv[0]);
        return 2;
    }
    const long supports = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 200000L;
    if (supports <= 0 || supports > 1000000L) {
        std::fprintf(stderr, "supports must be between 1 and 1000000\n");
        return 2;
    }
    const QByteArray bytes = TevkChainProject::archive(int(supports));
    QFile file(QString::fromLocal8Bit(argv[1]));
    // The empty test must come first: opening with WriteOnly truncates, so an empty archive leaves
    // a file already there untouched. A short write counts as failure.
    if (bytes.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("%s: %ld linked supports, %lld bytes\n", argv[1], supports, static_cast<long long>(bytes.size()));
    return 0;
}
