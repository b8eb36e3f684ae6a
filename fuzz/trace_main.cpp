// Runs a gauge harness over saved inputs and prints, per input, its file
// name and a hash of the panel's state after every batch of frames (with
// --full, the states themselves). Two builds of the gauges that behave the
// same print the same lines.
//   <harness>_trace MODULES_DIR [--full] INPUT_DIR…
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_trace.h"
#include "core/json_report.h"
#include "files/hash.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace fuzz {
namespace {

const char* modules_dir = ".";
bool full = false;
std::uint64_t input_hash = 0;

}  // namespace

const char* trace_modules_dir() { return modules_dir; }

void trace_state(host::Panel& panel) {
  const std::string state = host::dump_json(panel, "trace").dump();
  if (full) std::printf("%s\n", state.c_str());
  host::Fnv1a hash(input_hash);
  hash.add(state);
  input_hash = hash.value();
}

}  // namespace fuzz

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s MODULES_DIR [--full] INPUT_DIR...\n", argv[0]);
    return 2;
  }
  fuzz::modules_dir = argv[1];
  std::vector<fs::path> files;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--full") == 0) {
      fuzz::full = true;
      continue;
    }
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(argv[i], ec))
      if (entry.is_regular_file()) files.push_back(entry.path());
    if (ec) {
      std::fprintf(stderr, "trace: cannot read %s\n", argv[i]);
      return 2;
    }
  }
  std::sort(files.begin(), files.end());
  for (const fs::path& f : files) {
    std::ifstream in(f, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fuzz::input_hash = 0xCBF29CE484222325ull;
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    std::printf("%s %016llx\n", f.filename().c_str(), static_cast<unsigned long long>(fuzz::input_hash));
  }
  return 0;
}
