// A changed rectangle sent as only its changed pixels: what the page lays
// over its picture gives the server's picture, and the encoder falls back
// to a PNG where that is the better buy.
#include <gtest/gtest.h>

#include <cstring>

#include "drawing/png_writer.h"
#include "serve/picture_changes.h"
#include "serve/stream_update.h"

namespace {

using host::serve::apply_changes;
using host::serve::encode_changes;
using host::serve::PictureCut;

constexpr int kWidth = 7, kHeight = 5;

std::vector<std::uint8_t> straight_bytes(const std::vector<std::uint32_t>& argb) {
  std::vector<std::uint8_t> out(argb.size() * 4);
  for (std::size_t i = 0; i < argb.size(); ++i) {
    const std::uint32_t rgba = host::straight_rgba(argb[i]);
    std::memcpy(&out[i * 4], &rgba, 4);
  }
  return out;
}

struct Case {
  const char* name;
  std::vector<std::size_t> changed;  // pixels given another colour
  bool sent_as_changes;
};

TEST(PictureChanges, LaidOverThePictureBeforeTheyGiveThePictureAfter) {
  const Case cases[] = {
      {"one pixel in the middle", {17}, true},
      {"the first and the last pixel", {0, kWidth * kHeight - 1}, true},
      {"a run across rows", {5, 6, 7, 8, 9}, true},
      {"nothing", {}, true},
      {"most of it: a PNG instead", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PictureCut cut{.box = {3, 4, kWidth, kHeight}};
    for (int i = 0; i < kWidth * kHeight; ++i) cut.before.push_back(0xFF000000u | (i * 0x030507u));
    cut.pixels = cut.before;
    std::uint32_t colour = 0x80402010u;  // half transparent: sent straight, as a PNG holds it
    for (const std::size_t i : c.changed) cut.pixels[i] = colour++;
    const auto changes = encode_changes(cut.before, cut.pixels);
    ASSERT_EQ(changes.has_value(), c.sent_as_changes);
    if (!changes) continue;
    auto picture = straight_bytes(cut.before);
    ASSERT_TRUE(apply_changes(*changes, picture, kWidth, kHeight));
    EXPECT_EQ(picture, straight_bytes(cut.pixels));
  }
}

TEST(PictureChanges, NothingToCompareWithGoesAsAPng) {
  PictureCut cut{.box = {0, 0, 2, 1}, .pixels = {1, 2}};
  EXPECT_FALSE(encode_changes(cut.before, cut.pixels));
  cut.before = {1};  // another rectangle's
  EXPECT_FALSE(encode_changes(cut.before, cut.pixels));
}

TEST(PictureChanges, DataForAnotherRectangleOrNotChangesAtAllIsRefused) {
  PictureCut cut{.box = {0, 0, kWidth, kHeight}, .pixels = std::vector<std::uint32_t>(kWidth * kHeight, 0xFF000000u)};
  cut.before = cut.pixels;
  cut.pixels[3] = 0xFFFFFFFFu;
  const std::string changes = *encode_changes(cut.before, cut.pixels);
  const auto before = straight_bytes(cut.before);
  for (const auto& [name, data, width, height] : {std::tuple<const char*, std::string, int, int>{"another size", changes, kWidth + 1, kHeight},
                                                  {"not deflated", "not changes", kWidth, kHeight},
                                                  {"cut short", changes.substr(0, changes.size() / 2), kWidth, kHeight}}) {
    SCOPED_TRACE(name);
    auto picture = std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4);
    const auto untouched = picture;
    EXPECT_FALSE(apply_changes(data, picture, width, height));
    EXPECT_EQ(picture, untouched);
  }
  auto picture = before;
  EXPECT_TRUE(apply_changes(changes, picture, kWidth, kHeight));
}

}  // namespace
