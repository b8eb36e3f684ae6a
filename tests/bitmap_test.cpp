// The host's reader of the gauges' 8-bit palette bitmaps: malformed DIBs are
// refused with a message, pure black becomes transparent, and the modules'
// embedded tables deliver the pictures under their ids.
#include "modules/bitmap.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Writes `v` little-endian at byte offset `at`; `b` must already be long enough.
void put16(Bytes& b, std::size_t at, std::uint16_t v) {
  b[at] = v & 0xFF;
  b[at + 1] = v >> 8;
}
// Writes the low byte first, like `put16`; the caller sizes the buffer.
void put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 0xFF;
}

// Written into the palette as blue, green, red, 0, the order a DIB palette uses.
struct Rgb {
  unsigned char r, g, b;
};

// A DIB as a Windows bitmap resource holds it. `rows` are the stored rows,
// each already padded to 4 bytes.
Bytes make_dib(std::int32_t width, std::int32_t height, const std::vector<Rgb>& palette, std::uint32_t colours_used,
               const std::vector<std::vector<unsigned char>>& rows, std::uint32_t header_size = 40) {
  // All header fields not written below stay zero, compression at offset 16 included. The palette
  // starts at `header_size` with four bytes per colour, and the rows follow it.
  Bytes b(header_size);
  put32(b, 0, header_size);
  put32(b, 4, static_cast<std::uint32_t>(width));
  put32(b, 8, static_cast<std::uint32_t>(height));
  put16(b, 12, 1);
  put16(b, 14, 8);
  put32(b, 32, colours_used);
  for (const Rgb& c : palette) b.insert(b.end(), {c.b, c.g, c.r, 0});
  for (const auto& row : rows) b.insert(b.end(), row.begin(), row.end());
  return b;
}

// Index 0 is pure black and decodes transparent; index 1 is one step away from black and stays
// opaque.
const std::vector<Rgb> kPalette = {{0, 0, 0}, {1, 1, 1}, {255, 128, 0}, {0, 0, 255}};

// 3x2, bottom-up: top row 1 2 3, bottom row 0 1 2 (rows padded to 4 bytes).
Bytes sample_dib() { return make_dib(3, 2, kPalette, 4, {{0, 1, 2, 0}, {1, 2, 3, 0}}); }

// Expected ARGB words with alpha in the top byte: index 1 decodes to `kNearBlack`, index 2 to
// `kOrange`, index 3 to `kBlue`.
constexpr std::uint32_t kTransparent = 0;
constexpr std::uint32_t kNearBlack = 0xFF010101;
constexpr std::uint32_t kOrange = 0xFFFF8000;
constexpr std::uint32_t kBlue = 0xFF0000FF;

// Top row first: indices 1 2 3, then 0 1 2, so the bottom-left pixel is the transparent one.
host::Pixels sample_pixels() { return {kNearBlack, kOrange, kBlue, kTransparent, kNearBlack, kOrange}; }

TEST(DecodeDib, PureBlackIsTransparentAndEveryOtherColourOpaque) {
  Bytes dib = sample_dib();
  host::DecodedDib d = host::decode_dib(dib);
  ASSERT_TRUE(d.bitmap) << d.error;
  EXPECT_EQ(d.bitmap->width, 3);
  EXPECT_EQ(d.bitmap->height, 2);
  EXPECT_EQ(d.bitmap->argb, sample_pixels());  // also: the first stored row is the bottom one
  EXPECT_EQ(d.facts.bits, 8);
  EXPECT_EQ(d.facts.compression, 0u);
  EXPECT_EQ(d.facts.colours, 4u);
  EXPECT_FALSE(d.facts.top_down);
}

TEST(DecodeDib, NegativeHeightStoresRowsTopDown) {
  // With a negative height the rows are given top row first, and the pixels must match the
  // bottom-up sample.
  Bytes dib = make_dib(3, -2, kPalette, 4, {{1, 2, 3, 0}, {0, 1, 2, 0}});
  host::DecodedDib d = host::decode_dib(dib);
  ASSERT_TRUE(d.bitmap) << d.error;
  EXPECT_TRUE(d.facts.top_down);
  EXPECT_EQ(d.facts.height, 2);
  EXPECT_EQ(d.bitmap->argb, sample_pixels());
}

TEST(DecodeDib, LargerHeadersPutThePaletteAfterThemselves) {
  // The palette is read from offset 124, after the longer header, not from a fixed 40.
  Bytes dib = make_dib(3, 2, kPalette, 4, {{0, 1, 2, 0}, {1, 2, 3, 0}}, 124);  // BITMAPV5HEADER
  host::DecodedDib d = host::decode_dib(dib);
  ASSERT_TRUE(d.bitmap) << d.error;
  EXPECT_EQ(d.bitmap->argb, sample_pixels());
}

// A colours-used count of 0 means all 256 entries are read. Index 255 is {1,1,1}, which decodes to
// `kNearBlack`, and the seven bytes after the row must not matter.
TEST(DecodeDib, ZeroColoursUsedMeansAFullPaletteAndTrailingBytesAreIgnored) {
  std::vector<Rgb> palette(256, Rgb{9, 9, 9});
  palette[0] = {0, 0, 0};
  palette[255] = {1, 1, 1};
  Bytes dib = make_dib(1, 1, palette, 0, {{255, 0, 0, 0}});
  dib.insert(dib.end(), 7, 0xAB);
  host::DecodedDib d = host::decode_dib(dib);
  ASSERT_TRUE(d.bitmap) << d.error;
  EXPECT_EQ(d.facts.colours, 256u);
  EXPECT_EQ(d.bitmap->argb, host::Pixels{kNearBlack});
}

// Every prefix, from empty up to one byte short, must fail with a non-empty error rather than read
// past the end.
TEST(DecodeDib, EveryTruncationIsRefused) {
  const Bytes full = sample_dib();
  for (std::size_t n = 0; n < full.size(); ++n) {
    Bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
    host::DecodedDib d = host::decode_dib(cut);
    EXPECT_FALSE(d.bitmap) << n << " bytes";
    EXPECT_FALSE(d.error.empty()) << n << " bytes";
  }
}

struct MalformedCase {
  const char* name;
  std::function<void(Bytes&)> spoil;
  const char* message;  // part of the expected error
};

class MalformedDib : public testing::TestWithParam<MalformedCase> {};

// Each case spoils one field of the sample, and its error must contain the expected phrase.
TEST_P(MalformedDib, IsRefusedWithAReason) {
  Bytes dib = sample_dib();
  GetParam().spoil(dib);
  host::DecodedDib d = host::decode_dib(dib);
  EXPECT_FALSE(d.bitmap);
  EXPECT_NE(d.error.find(GetParam().message), std::string::npos) << d.error;
}

// Offsets follow `make_dib`: width at 4, height 8, planes 12, bits 14, compression 16, colours
// used 32. The out-of-range index lands at 40 + 4*4 + 1, the second byte of the first stored row.
// A side of 32768 demands 2^30 bytes of rows, far more than the sample holds.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedDib,
    testing::Values(
        MalformedCase{"Empty", [](Bytes& b) { b.clear(); }, "no header"},
        MalformedCase{"CoreHeader", [](Bytes& b) { put32(b, 0, 12); }, "OS/2"},
        MalformedCase{"ShortHeaderSize", [](Bytes& b) { put32(b, 0, 20); }, "not a BITMAPINFOHEADER"},
        MalformedCase{"HeaderBeyondData", [](Bytes& b) { put32(b, 0, 0xFFFFFFFF); }, "truncated header"},
        MalformedCase{"ZeroWidth", [](Bytes& b) { put32(b, 4, 0); }, "width 0"},
        MalformedCase{"NegativeWidth", [](Bytes& b) { put32(b, 4, static_cast<std::uint32_t>(-3)); }, "width -3"},
        MalformedCase{"HugeWidth", [](Bytes& b) { put32(b, 4, 0x7FFFFFFF); }, "width"},
        MalformedCase{"ZeroHeight", [](Bytes& b) { put32(b, 8, 0); }, "height 0"},
        MalformedCase{"MostNegativeHeight", [](Bytes& b) { put32(b, 8, 0x80000000u); }, "height"},
        MalformedCase{"SidesWhosePixelsOverflow",
                      [](Bytes& b) {
                        put32(b, 4, 32768);
                        put32(b, 8, 32768);
                      },
                      "truncated pixel rows"},
        MalformedCase{"TwoPlanes", [](Bytes& b) { put16(b, 12, 2); }, "planes 2"},
        MalformedCase{"TrueColour", [](Bytes& b) { put16(b, 14, 24); }, "24 bits per pixel"},
        MalformedCase{"FourBit", [](Bytes& b) { put16(b, 14, 4); }, "4 bits per pixel"},
        MalformedCase{"RunLengthEncoded", [](Bytes& b) { put32(b, 16, 1); }, "RLE8"},
        MalformedCase{"PaletteOverLimit", [](Bytes& b) { put32(b, 32, 300); }, "at most 256"},
        MalformedCase{"PaletteShorterThanDeclared", [](Bytes& b) { put32(b, 32, 0); }, "truncated palette"},
        MalformedCase{"LastRowShort", [](Bytes& b) { b.pop_back(); }, "truncated pixel rows"},
        MalformedCase{"IndexBeyondPalette", [](Bytes& b) { b[40 + 4 * 4 + 1] = 7; }, "colour 7 of a 4-colour palette"}),
    [](const testing::TestParamInfo<MalformedCase>& info) { return std::string(info.param.name); });

// Prepends a 14-byte file header that starts with "BM" and is zero after that. The same DIB
// without it is refused, so the file header is required.
TEST(DecodeBmpFile, SkipsTheFileHeader) {
  Bytes dib = sample_dib();
  Bytes file = {'B', 'M'};
  file.resize(14);
  file.insert(file.end(), dib.begin(), dib.end());
  host::DecodedDib d = host::decode_bmp_file(file);
  ASSERT_TRUE(d.bitmap) << d.error;
  EXPECT_EQ(d.bitmap->argb, sample_pixels());
  EXPECT_FALSE(host::decode_bmp_file(dib).bitmap);
}

// The duplicate 0x100 has different pixels, so the expected picture proves the first entry wins.
// Failing entries still appear in `resources`, while `errors` follows table order.
TEST(BitmapTable, KeepsReadableBitmapsAndReportsTheRest) {
  Bytes good = sample_dib();
  Bytes other = make_dib(1, 1, kPalette, 4, {{3, 0, 0, 0}});
  Bytes true_colour = sample_dib();
  put16(true_colour, 14, 24);
  const gauge::BitmapResource entries[] = {
      {0x100, static_cast<gauge::UINT32>(good.size()), good.data()},
      {0x101, static_cast<gauge::UINT32>(true_colour.size()), true_colour.data()},
      {0x100, static_cast<gauge::UINT32>(other.size()), other.data()},
      {0x102, 0, nullptr},
  };
  // The table is passed as an entry count and a pointer to the first entry.
  host::ModuleBitmaps m = host::read_bitmap_table({4, entries});
  EXPECT_TRUE(m.has_table);
  ASSERT_EQ(m.bitmaps.size(), 1u);
  ASSERT_NE(m.find(0x100), nullptr);
  EXPECT_EQ(m.find(0x100)->argb, sample_pixels());  // the first of the two 0x100 entries
  EXPECT_EQ(m.find(0x101), nullptr);
  EXPECT_EQ(m.find(0x1601), nullptr);  // declared by no one: simply absent
  ASSERT_EQ(m.resources.size(), 4u);
  EXPECT_EQ(m.resources[1].id, 0x101u);
  EXPECT_EQ(m.resources[1].facts.bits, 24);  // still reported
  ASSERT_EQ(m.errors.size(), 3u);
  EXPECT_NE(m.errors[0].find("bitmap 0x101: 24 bits"), std::string::npos) << m.errors[0];
  EXPECT_NE(m.errors[1].find("bitmap 0x100: listed twice"), std::string::npos) << m.errors[1];
  EXPECT_NE(m.errors[2].find("bitmap 0x102: no data"), std::string::npos) << m.errors[2];
}

// A count with no entry array yields one error and no bitmaps.
TEST(BitmapTable, EntriesMissingBehindACountAreAnError) {
  host::ModuleBitmaps m = host::read_bitmap_table({3, nullptr});
  EXPECT_TRUE(m.bitmaps.empty());
  EXPECT_EQ(m.errors.size(), 1u);
}

// With a `ModuleMemory`, each entry's bytes and the table itself must lie inside one of the listed
// segments.
TEST(BitmapTable, NothingOutsideTheModulesSegmentsIsRead) {
  Bytes good = sample_dib();
  const gauge::BitmapResource entries[] = {
      {0x100, static_cast<gauge::UINT32>(good.size()), good.data()},
      {0x101, static_cast<gauge::UINT32>(good.size() + 1), good.data()},  // one byte too many
  };
  // A segment covering [p, p + n). The two flags are left false as given.
  const auto span = [](const void* p, std::size_t n) {
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    return host::MappedSegment{at, at + n, false, false};
  };
  // Both the table and the picture's bytes are mapped, so only 0x101, which reaches one byte past
  // `good`, is refused.
  const host::ModuleMemory memory({span(entries, sizeof entries), span(good.data(), good.size())});
  host::ModuleBitmaps m = host::read_bitmap_table({2, entries}, &memory);
  EXPECT_NE(m.find(0x100), nullptr);
  ASSERT_EQ(m.errors.size(), 1u);
  EXPECT_NE(m.errors[0].find("bitmap 0x101: its " + std::to_string(good.size() + 1) + " bytes run outside the module"),
            std::string::npos)
      << m.errors[0];

  // Only the first entry is mapped, so the two-entry table runs out of range and is refused as a
  // whole, with a single error.
  const host::ModuleMemory entries_only({span(entries, sizeof entries[0])});
  m = host::read_bitmap_table({2, entries}, &entries_only);
  EXPECT_TRUE(m.bitmaps.empty());
  ASSERT_EQ(m.errors.size(), 1u);
  EXPECT_NE(m.errors[0].find("bitmap table of 2 entries runs outside the module"), std::string::npos) << m.errors[0];

  // Every real gauge's table lies inside its module.
  for (const char* gauge : {"Orlenbay", "Halvenor", "Brimlow"}) {
    // The shipped gauge modules must pass the same bounds check when loaded from their own handle.
    void* handle = dlopen((std::string(GAUGE_MODULES_DIR) + "/" + gauge + ".so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << gauge;
    const host::ModuleBitmaps loaded = host::load_module_bitmaps(handle);
    EXPECT_TRUE(loaded.errors.empty()) << gauge << ": " << loaded.errors.front();
    EXPECT_FALSE(loaded.bitmaps.empty()) << gauge;
    dlclose(handle);
  }
}

// A null handle gives an empty result with `has_table` false, not an error.
TEST(BitmapTable, NoHandleMeansNoBitmaps) {
  host::ModuleBitmaps m = host::load_module_bitmaps(nullptr);
  EXPECT_FALSE(m.has_table);
  EXPECT_TRUE(m.bitmaps.empty());
}

// The bitmaps the built modules carry, read the way the host reads them.
class ModuleBitmapsTest : public testing::Test {
 protected:
  // Handles stay open until the fixture is destroyed, so they outlive every use inside the test
  // body.
  host::ModuleBitmaps load(const std::string& gauge) {
    const std::string path = std::string(GAUGE_MODULES_DIR) + "/" + gauge + ".so";
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    // Records a non-fatal failure and returns an empty result; the tests' following assertions on
    // ids then fail.
    if (!handle) {
      ADD_FAILURE() << dlerror();
      return {};
    }
    handles_.push_back(handle);
    return host::load_module_bitmaps(handle);
  }
  ~ModuleBitmapsTest() override {
    for (void* h : handles_) dlclose(h);
  }

 private:
  std::vector<void*> handles_;
};

// Collected into a set, so comparisons ignore the map's order.
std::set<std::uint32_t> ids(const host::ModuleBitmaps& m) {
  std::set<std::uint32_t> out;
  for (const auto& [id, bitmap] : m.bitmaps) out.insert(id);
  return out;
}

TEST_F(ModuleBitmapsTest, StandbyAttitudeCarriesItsBitmapsAndNoSecondIconImages) {
  host::ModuleBitmaps m = load("Orlenbay");
  ASSERT_TRUE(m.has_table);
  EXPECT_TRUE(m.errors.empty()) << m.errors.front();
  EXPECT_EQ(ids(m), (std::set<std::uint32_t>{0x101, 0x1200, 0x1201, 0x1400, 0x1500, 0x1501, 0x1600, 0x1700, 0x1800,
                                              0x1801, 0x1900, 0x1901, 0x2000, 0x2200, 0x2201}));
  // Ids the module declares but gives no picture are simply missing; the empty error list above
  // shows they are not errors.
  for (std::uint32_t declared_only : {0x1601u, 0x1701u, 0x2001u}) EXPECT_EQ(m.find(declared_only), nullptr);

  const host::Bitmap* face = m.find(0x101);
  ASSERT_NE(face, nullptr);
  ASSERT_EQ(face->width, 256);
  ASSERT_EQ(face->height, 256);
  EXPECT_EQ(face->pixel(0, 0), kTransparent);
  EXPECT_EQ(face->pixel(255, 255), kTransparent);
  // A black pixel inside the face stays opaque because it is near-black, not palette-pure black.
  EXPECT_EQ(face->pixel(127, 124), kNearBlack);  // opaque black, not a hole
}

TEST_F(ModuleBitmapsTest, SecondBuildOfTheStandbyAttitudeHasTheSamePictures) {
  host::ModuleBitmaps first = load("Orlenbay");
  host::ModuleBitmaps second = load("Pellavine");
  ASSERT_EQ(ids(first), ids(second));
  // `second.find(id)` cannot be null here, because the id sets were asserted equal.
  for (const auto& [id, bitmap] : first.bitmaps) EXPECT_EQ(second.find(id)->argb, bitmap.argb) << std::hex << id;
}

TEST_F(ModuleBitmapsTest, PlateIsOnePictureWithCutCorners) {
  host::ModuleBitmaps m = load("Sellamoor");
  ASSERT_EQ(ids(m), std::set<std::uint32_t>{0x100});
  const host::Bitmap& plate = *m.find(0x100);
  EXPECT_EQ(plate.pixel(0, 0), kTransparent);
  // Shifting right by 24 takes the alpha byte; 0xFF means fully opaque.
  EXPECT_EQ(plate.pixel(128, 5) >> 24, 0xFFu);
}

}  // namespace
