// Writes a copy of a binary STL that is open at the bottom, as a scan whose underside was never
// captured: the triangles below a plane that rises across the part along X are left out, so the
// open rim climbs from the bottom at one end to a share of the height at the other, and every
// layer that crosses the rim is cut into open outlines.
//
//   tevk_open_base <in.stl> <rise, share of the height> <out.stl>
//
// Prints the triangles kept and left out.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <vector>

namespace {
float coordinate(const char* record, int corner, int axis)
{
    float value = 0;
    std::memcpy(&value, record + 12 + corner * 12 + axis * 4, 4);
    return value;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: tevk_open_base <in.stl> <rise, share of the height> <out.stl>\n");
        return 2;
    }
    const double rise = std::atof(argv[2]);
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<char> mesh((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::uint32_t count = 0;
    if (mesh.size() >= 84)
        std::memcpy(&count, mesh.data() + 80, 4);
    if (mesh.size() < 84 || mesh.size() < 84 + std::size_t(count) * 50 || !(rise >= 0.0 && rise <= 1.0)) {
        std::fprintf(stderr, "tevk_open_base: not a binary STL, or a rise outside 0 to 1\n");
        return 1;
    }
    const char* records = mesh.data() + 84;
    float low[3], high[3];
    std::fill(low, low + 3, std::numeric_limits<float>::max());
    std::fill(high, high + 3, std::numeric_limits<float>::lowest());
    for (std::uint32_t t = 0; t < count; ++t) {
        for (int c = 0; c < 3; ++c) {
            for (int a = 0; a < 3; ++a) {
                const float v = coordinate(records + std::size_t(t) * 50, c, a);
                low[a] = std::min(low[a], v);
                high[a] = std::max(high[a], v);
            }
        }
    }
    const double width = std::max(1e-9, double(high[0]) - low[0]);
    const double height = double(high[2]) - low[2];
    std::vector<char> kept;
    kept.reserve(std::size_t(count) * 50);
    for (std::uint32_t t = 0; t < count; ++t) {
        const char* record = records + std::size_t(t) * 50;
        double cx = 0, cz = 0;
        for (int c = 0; c < 3; ++c) {
            cx += coordinate(record, c, 0) / 3.0;
            cz += coordinate(record, c, 2) / 3.0;
        }
        const double cut = low[2] + rise * height * (cx - low[0]) / width;
        if (cz >= cut)
            kept.insert(kept.end(), record, record + 50);
    }
    const std::uint32_t keptCount = std::uint32_t(kept.size() / 50);
    std::ofstream out(argv[3], std::ios::binary);
    const char header[80] = "tevk_open_base";
    out.write(header, 80);
    out.write(reinterpret_cast<const char*>(&keptCount), 4);
    out.write(kept.data(), std::streamsize(kept.size()));
    std::printf("kept %u of %u triangles\n", keptCount, count);
    return out.good() ? 0 : 1;
}
