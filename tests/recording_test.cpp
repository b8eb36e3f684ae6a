// A recorded example writes, byte for byte, the frames, animation and
// picture it wrote before recordings were streamed and unchanged frames
// were copied (sizes and CRCs in tests/data/recording), and nothing else.
// A change to the drawing itself (checked against the reference drawing by
// the fast drawing's tests) changes these bytes: take the listing anew with
// PANEL_TAKE_RECORDING_LISTING=1 build/bin/recording_test.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;

using Listing = std::map<std::string, std::string>;  // file: "size crc"

Listing listing_of(const fs::path& root) {
  Listing out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()),
                            static_cast<uInt>(bytes.size()));
    char crc_text[16];
    std::snprintf(crc_text, sizeof crc_text, "%08lx", static_cast<unsigned long>(crc));
    out[e.path().lexically_relative(root).string()] = std::to_string(bytes.size()) + " " + crc_text;
  }
  return out;
}

Listing expected(const std::string& example) {
  Listing out;
  std::ifstream in(fs::path(TEST_DATA_DIR) / "recording" / (example + ".crc"));
  std::string name, size, crc;
  while (in >> name >> size >> crc) out[name] = size + " " + crc;
  return out;
}

TEST(Recording, TheColdAndDarkExampleWritesTheSameBytesAsBefore) {
  const fs::path out = fs::temp_directory_path() / ("panel_recording_" + std::to_string(::getpid()));
  fs::remove_all(out);
  const fs::path examples = fs::path(EXAMPLES_DIR) / "airliner";
  const std::string cmd = "cd '" + fs::temp_directory_path().string() + "' && '" PANEL_EXECUTABLE "' run '" +
                          (examples / "cold_and_dark.json").string() + "' --panel-cfg '" +
                          (examples / "panel.cfg").string() + "' --out '" + out.string() +
                          "' --modules '" GAUGE_MODULES_DIR "' >/dev/null";
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd;
  if (std::getenv("PANEL_TAKE_RECORDING_LISTING")) {
    std::ofstream listing(fs::path(TEST_DATA_DIR) / "recording" / "cold_and_dark.crc");
    for (const auto& [name, size_crc] : listing_of(out / "out")) listing << name << ' ' << size_crc << '\n';
  }
  const Listing want = expected("cold_and_dark");
  ASSERT_GT(want.size(), 50u);
  EXPECT_EQ(listing_of(out / "out"), want);
  fs::remove_all(out);
}

}  // namespace
