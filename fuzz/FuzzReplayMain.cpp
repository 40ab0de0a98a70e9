// Runs one fuzz target's entry point over files, as libFuzzer does when it is given files instead
// of a corpus: every regular file under the folders named (a folder that does not exist is passed
// over). A check of the target that fails aborts, and so fails the test.
//
//   tevk_fuzz_replay TARGET FOLDER...
#include "FuzzTargets.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {
std::vector<fs::path> inputsUnder(const std::vector<std::string>& folders)
{
    std::vector<fs::path> files;
    for (const std::string& folder : folders) {
        std::error_code error;
        if (!fs::is_directory(folder, error))
            continue;
        for (const auto& entry : fs::recursive_directory_iterator(folder, error))
            if (entry.is_regular_file())
                files.push_back(entry.path());
    }
    return files;
}

bool readFile(const fs::path& path, std::vector<uint8_t>* bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s TARGET FOLDER...\n", argv[0]);
        return 2;
    }
    const FuzzTarget* target = kFuzzTargets;
    while (target->name && std::strcmp(target->name, argv[1]) != 0)
        ++target;
    if (!target->name) {
        std::fprintf(stderr, "no fuzz target %s\n", argv[1]);
        return 2;
    }
    const std::vector<fs::path> files = inputsUnder(std::vector<std::string>(argv + 2, argv + argc));
    // A target with nothing to read would pass without having run: its folders are wrong.
    if (files.empty()) {
        std::fprintf(stderr, "%s: no inputs in the folders given\n", target->name);
        return 1;
    }
    if (target->initialize)
        target->initialize(&argc, &argv);
    std::vector<uint8_t> bytes;
    for (const fs::path& file : files) {
        if (!readFile(file, &bytes)) {
            std::fprintf(stderr, "%s: cannot read %s\n", target->name, file.c_str());
            return 1;
        }
        // As libFuzzer does, an empty input is a valid pointer and size 0, never null.
        static const uint8_t nothing = 0;
        target->testOneInput(bytes.empty() ? &nothing : bytes.data(), bytes.size());
    }
    std::printf("%s: %zu inputs read\n", target->name, files.size());
    return 0;
}
