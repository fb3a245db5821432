// Stands in for libFuzzer's main where the compiler has none: replays the
// files and folders named on the command line, then runs random inputs from a
// fixed seed. Built only without clang.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

void Replay(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path p(argv[i]);
    if (!p.empty() && p.native()[0] == '-') continue;  // libFuzzer's options
    if (std::filesystem::is_directory(p)) {
      for (const auto& e : std::filesystem::directory_iterator(p))
        if (e.is_regular_file()) Replay(e.path());
    } else if (std::filesystem::exists(p)) {
      Replay(p);
    }
  }
  std::mt19937 gen(1);
  for (int i = 0; i < 20000; ++i) {
    std::vector<uint8_t> bytes(gen() % 300);
    for (auto& b : bytes) b = static_cast<uint8_t>(gen());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  }
  std::puts("done");
  return 0;
}
