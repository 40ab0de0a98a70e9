#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Writes a finely tessellated closed torus as a binary STL, streaming facet by facet so that
// the generator itself needs little memory. The ring count is chosen so that the torus has at
// least `minTriangles` facets. Shared corners are computed once and written bit-identically,
// as a CAD exporter would, and the small ripple keeps the facets from being all alike.
namespace TevkTorusStl {

inline bool write(const std::string& path, std::uint32_t minTriangles, std::uint32_t* trianglesOut = nullptr)
{
    const std::uint32_t minor = 512; // segments around the tube
    const std::uint32_t major = (minTriangles + 2 * minor - 1) / (2 * minor);
    const std::uint32_t triangles = 2 * major * minor;
    const double bigRadiusMm = 40.0;
    const double tubeRadiusMm = 12.0;

    std::vector<float> ring0(3 * minor), ringA(3 * minor), ringB(3 * minor);
    auto makeRing = [&](std::uint32_t i, std::vector<float>& ring) {
        const double u = 2.0 * M_PI * (i % major) / major;
        for (std::uint32_t j = 0; j < minor; ++j) {
            const double v = 2.0 * M_PI * j / minor;
            const double r = tubeRadiusMm * (1.0 + 0.03 * std::sin(7.0 * u) * std::cos(5.0 * v));
            ring[3 * j + 0] = float((bigRadiusMm + r * std::cos(v)) * std::cos(u));
            ring[3 * j + 1] = float((bigRadiusMm + r * std::cos(v)) * std::sin(u));
            ring[3 * j + 2] = float(r * std::sin(v) + tubeRadiusMm);
        }
    };

    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    char header[80] = {};
    std::snprintf(header, sizeof header, "torus made by the model loading benchmark");
    bool ok = std::fwrite(header, 1, 80, f) == 80;
    ok = ok && std::fwrite(&triangles, 4, 1, f) == 1;

    std::vector<char> block;
    block.reserve(50 * 2 * minor);
    auto facet = [&](const float* a, const float* b, const float* c) {
        char rec[50] = {};
        std::memcpy(rec + 12, a, 12);
        std::memcpy(rec + 24, b, 12);
        std::memcpy(rec + 36, c, 12);
        block.insert(block.end(), rec, rec + 50);
    };
    makeRing(0, ring0);
    ringA = ring0;
    for (std::uint32_t i = 0; i < major && ok; ++i) {
        if (i + 1 == major)
            ringB = ring0;
        else
            makeRing(i + 1, ringB);
        block.clear();
        for (std::uint32_t j = 0; j < minor; ++j) {
            const std::uint32_t k = (j + 1) % minor;
            // Outward orientation: (u, v) -> (u+1, v) -> (u+1, v+1) is counter-clockwise seen from outside.
            facet(&ringA[3 * j], &ringB[3 * j], &ringB[3 * k]);
            facet(&ringA[3 * j], &ringB[3 * k], &ringA[3 * k]);
        }
        ok = std::fwrite(block.data(), 1, block.size(), f) == block.size();
        ringA.swap(ringB);
    }
    ok = (std::fclose(f) == 0) && ok;
    if (trianglesOut)
        *trianglesOut = triangles;
    return ok;
}

} // namespace TevkTorusStl
