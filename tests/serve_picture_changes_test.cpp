// A changed rectangle sent as only its changed pixels: read back as the
// page reads it (a decoder written here from the format's description),
// laid over the picture before it gives the picture after it, and the
// encoder falls back to a PNG where that is the better buy.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

#include "drawing/png_writer.h"
#include "serve/picture_changes.h"

namespace {

using host::serve::encode_changes;

constexpr int kWidth = 7, kHeight = 5;
constexpr std::size_t kPixels = kWidth * kHeight;

std::vector<std::uint8_t> straight_bytes(const std::vector<std::uint32_t>& argb) {
  std::vector<std::uint8_t> out(argb.size() * 4);
  for (std::size_t i = 0; i < argb.size(); ++i) {
    const std::uint32_t rgba = host::straight_rgba(argb[i]);
    std::memcpy(&out[i * 4], &rgba, 4);
  }
  return out;
}

// Inflates `changes` and sets the pixels they name in `straight` (RGBA
// bytes, row after row); a test failure when they do not fit.
void lay_over(const std::string& changes, std::vector<std::uint8_t>& straight) {
  std::vector<std::uint8_t> raw(64 + kPixels * 16);
  uLongf size = raw.size();
  ASSERT_EQ(uncompress(raw.data(), &size, reinterpret_cast<const Bytef*>(changes.data()), changes.size()), Z_OK);
  raw.resize(size);
  std::size_t at = 0;
  const auto count = [&] {
    std::size_t n = 0;
    for (int shift = 0; at < raw.size(); shift += 7) {
      const std::uint8_t byte = raw[at++];
      n |= static_cast<std::size_t>(byte & 0x7F) << shift;
      if (!(byte & 0x80)) return n;
    }
    ADD_FAILURE() << "a count runs past the end";
    return std::size_t{0};
  };
  const std::size_t runs = count();
  std::vector<std::size_t> changed;
  std::size_t pixel = 0;
  for (std::size_t r = 0; r < runs; ++r) {
    const std::size_t n = count();
    for (std::size_t i = 0; r % 2 && i < n; ++i) changed.push_back(pixel + i);
    pixel += n;
  }
  ASSERT_EQ(pixel, kPixels) << "the runs cover the rectangle";
  ASSERT_EQ(raw.size() - at, changed.size() * 4) << "four bytes for each changed pixel";
  for (int channel = 0; channel < 4; ++channel)
    for (const std::size_t i : changed) straight[i * 4 + channel] = raw[at++];
}

struct Case {
  const char* name;
  std::vector<std::size_t> changed;  // pixels given another colour
  bool sent_as_changes;
};

TEST(PictureChanges, LaidOverThePictureBeforeTheyGiveThePictureAfter) {
  const Case cases[] = {
      {"one pixel in the middle", {17}, true},
      {"the first and the last pixel", {0, kPixels - 1}, true},
      {"a run across rows", {5, 6, 7, 8, 9}, true},
      {"nothing", {}, true},
      {"most of it: a PNG instead", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint32_t> before;
    for (std::uint32_t i = 0; i < kPixels; ++i) before.push_back(0xFF000000u | (i * 0x030507u));
    std::vector<std::uint32_t> after = before;
    std::uint32_t colour = 0x80402010u;  // half transparent: sent straight, as a PNG holds it
    for (const std::size_t i : c.changed) after[i] = colour++;
    const auto changes = encode_changes(before, after);
    ASSERT_EQ(changes.has_value(), c.sent_as_changes);
    if (!changes) continue;
    auto picture = straight_bytes(before);
    lay_over(*changes, picture);
    EXPECT_EQ(picture, straight_bytes(after));
  }
}

TEST(PictureChanges, NothingToCompareWithGoesAsAPng) {
  const std::vector<std::uint32_t> after = {1, 2};
  EXPECT_FALSE(encode_changes({}, after));
  EXPECT_FALSE(encode_changes(std::vector<std::uint32_t>{1}, after)) << "another rectangle's pixels";
}

}  // namespace
