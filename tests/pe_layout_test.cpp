// The Windows-module loader's checks over a file's bytes, run natively on
// damaged copies of a real gauge module (fuzz/corpus/pe, listed with the
// words each refusal must hold in fuzz/pe_cases.tsv): every one is refused
// with one line naming the file, or loads into an image whose entry point,
// TLS callbacks, index slot and TLS block lie where the loader may use
// them, at its own base and moved to another.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "files/error.h"
#include "modules/pe/pe_layout.h"

namespace {

using host::pe::Layout;
using host::pe::TlsPlan;

constexpr const char* kFileName = "Fallowtine.gau";
constexpr const char* kLoads = "loads";

struct PeCase {
  std::string file;   // in fuzz/corpus/pe
  std::string words;  // the refusal holds them, or "loads"
};

void PrintTo(const PeCase& c, std::ostream* out) { *out << c.file << " (" << c.words << ")"; }

std::vector<PeCase> read_cases() {
  std::vector<PeCase> cases;
  std::ifstream in(std::string(PE_FUZZ_DIR) + "/pe_cases.tsv");
  for (std::string line; std::getline(in, line);) {
    const std::size_t tab = line.find('\t');
    if (!line.empty() && tab != std::string::npos) cases.push_back({line.substr(0, tab), line.substr(tab + 1)});
  }
  return cases;
}

std::vector<std::uint8_t> read_bytes(const std::string& name) {
  std::ifstream in(std::string(PE_FUZZ_DIR) + "/corpus/pe/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every import bound, as the host binds the ones it provides.
std::optional<std::uint32_t> any_import(const std::string&, const std::string&) { return 0x7000'0000u; }

// The outcome of loading `file` `shift` bytes above its own base: "loads",
// or the message of the refusal. A plan the loader could not use soundly is
// a test failure.
std::string load(const std::vector<std::uint8_t>& file, std::uint32_t shift = 0) {
  try {
    const Layout layout(file, kFileName);
    std::vector<std::uint8_t> image(layout.image_size());
    const TlsPlan tls = host::pe::prepare_image(layout, file, image, layout.image_base() + shift, any_import);
    if (layout.entry_point()) {
      EXPECT_TRUE(layout.holds_code(layout.entry_point()));
    }
    for (const std::uint32_t callback : tls.callbacks) EXPECT_TRUE(layout.holds_code(callback));
    if (tls.present) {
      EXPECT_LE(std::uint64_t(tls.index_rva) + 4, image.size());
      EXPECT_LE(std::uint64_t(tls.template_rva) + tls.template_size, image.size());
      EXPECT_LE(std::uint64_t(tls.template_size) + tls.zero_fill, image.size());
    }
    return kLoads;
  } catch (const host::Error& e) {
    return e.what();
  }
}

class DamagedModule : public testing::TestWithParam<PeCase> {};

TEST_P(DamagedModule, IsRefusedWithTheWordsExpectedOrLoads) {
  const std::vector<std::uint8_t> file = read_bytes(GetParam().file);
  ASSERT_FALSE(file.empty()) << GetParam().file;
  const std::string words = GetParam().words;
  for (const std::uint32_t shift : {0u, 0x0100'0000u}) {
    const std::string outcome = load(file, shift);
    SCOPED_TRACE(shift ? "moved to another base" : "at its own base");
    if (words == kLoads) {
      EXPECT_EQ(outcome, kLoads);
    } else {
      EXPECT_TRUE(outcome.starts_with(std::string(kFileName) + ": ")) << outcome;
      EXPECT_NE(outcome.find(words), std::string::npos) << outcome;
      EXPECT_EQ(outcome.find('\n'), std::string::npos) << outcome;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(PeLayout, DamagedModule, testing::ValuesIn(read_cases()),
                         [](const testing::TestParamInfo<PeCase>& info) {
                           std::string name = info.param.file;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// An interrupted link leaves the start of the file: every cut of a real
// module is refused naming the file, whatever page it ends on.
TEST(PeLayout, EveryCutOfAModuleIsRefused) {
  const std::vector<std::uint8_t> whole = read_bytes("seed_Fallowtine.gau");
  ASSERT_EQ(load(whole), kLoads);
  for (std::size_t length = 0; length < whole.size(); length += 256) {
    const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + std::ptrdiff_t(length));
    const std::string outcome = load(cut);
    EXPECT_TRUE(outcome.starts_with(std::string(kFileName) + ": ")) << length << " bytes: " << outcome;
  }
}

}  // namespace
