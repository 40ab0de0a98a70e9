/*
 * Checks the arguments, has TevkTorusStl write the mesh and prints the triangle count it reports
 * back; exits 2 on bad arguments, 1 on a failed write.
 */
#include "TevkTorusStl.h"

#include <cstdio>
#include <cstdlib>

// gen_stl <output.stl> [minimum triangles, default 1000000]
int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output.stl> [minimum triangles]\n", argv[0]);
        return 2;
    }
    const long wanted = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 1000000L;
    // Text that is not a number parses as 0, so it is refused here too.
    if (wanted <= 0 || wanted > 50000000L) {
        std::fprintf(stderr, "triangles must be between 1 and 50000000\n");
        return 2;
    }
    std::uint32_t triangles = 0;
    if (!TevkTorusStl::write(argv[1], std::uint32_t(wanted), &triangles)) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("%s: %u triangles\n", argv[1], triangles);
    return 0;
}
