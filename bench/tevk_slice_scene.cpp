// Writes a scene for the end-to-end slicing benchmark as one binary STL: N copies of a binary STL
// part side by side along X, centre to centre `spacing` mm apart, the row centred on the part's
// own centre, so that any slicer reads the very same triangles.
//
//   tevk_slice_scene <part.stl> <copies> <spacing mm> <scene.stl>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: tevk_slice_scene <part.stl> <copies> <spacing mm> <scene.stl>\n");
        return 2;
    }
    const int copies = std::atoi(argv[2]);
    const float spacing = float(std::atof(argv[3]));
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<char> part((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (part.size() < 84 || copies < 1 || copies > 1000) {
        std::fprintf(stderr, "tevk_slice_scene: not a binary STL or a bad copy count\n");
        return 1;
    }
    std::uint32_t count = 0;
    std::memcpy(&count, part.data() + 80, 4);
    if (part.size() < 84 + std::size_t(count) * 50) {
        std::fprintf(stderr, "tevk_slice_scene: the part is shorter than its triangle count says\n");
        return 1;
    }
    std::ofstream out(argv[4], std::ios::binary);
    const char header[80] = "tevk_slice_scene";
    out.write(header, 80);
    const std::uint32_t total = count * std::uint32_t(copies);
    out.write(reinterpret_cast<const char*>(&total), 4);
    for (int c = 0; c < copies; ++c) {
        const float dx = (float(c) - float(copies - 1) / 2.0f) * spacing;
        for (std::uint32_t t = 0; t < count; ++t) {
            char record[50];
            std::memcpy(record, part.data() + 84 + std::size_t(t) * 50, 50);
            for (int v = 0; v < 3; ++v) {
                float x = 0;
                std::memcpy(&x, record + 12 + v * 12, 4);
                x += dx;
                std::memcpy(record + 12 + v * 12, &x, 4);
            }
            out.write(record, 50);
        }
    }
    return out.good() ? 0 : 1;
}
