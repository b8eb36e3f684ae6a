// The host's PNG writer, read back by libpng (through cairo): a picture
// comes back exactly as cairo's own writer's file of it does, whatever its
// alpha, its size or the padding of its rows.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "drawing/png_writer.h"
#include "drawing/renderer.h"

namespace {

struct Source {
  const std::string* bytes;
  std::size_t at = 0;
};

cairo_status_t read_from(void* closure, unsigned char* data, unsigned int length) {
  auto* s = static_cast<Source*>(closure);
  if (s->at + length > s->bytes->size()) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, s->bytes->data() + s->at, length);
  s->at += length;
  return CAIRO_STATUS_SUCCESS;
}

// The premultiplied pixels libpng reads from a PNG file, row after row.
std::vector<std::uint32_t> read_back(const std::string& png, int& width, int& height) {
  Source source{&png};
  cairo_surface_t* s = cairo_image_surface_create_from_png_stream(read_from, &source);
  EXPECT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
  width = cairo_image_surface_get_width(s), height = cairo_image_surface_get_height(s);
  std::vector<std::uint32_t> pixels;
  const unsigned char* data = cairo_image_surface_get_data(s);
  for (int y = 0; y < height && data; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * cairo_image_surface_get_stride(s));
    pixels.insert(pixels.end(), row, row + width);
  }
  cairo_surface_destroy(s);
  return pixels;
}

std::string cairo_png(cairo_surface_t* s) {
  std::string bytes;
  cairo_surface_write_to_png_stream(
      s,
      [](void* closure, const unsigned char* data, unsigned int length) {
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
      },
      &bytes);
  return bytes;
}

// Opaque colours, clear pixels and premultiplied partial alpha, mixed.
cairo_surface_t* sample(int width, int height, unsigned seed) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  std::mt19937 random(seed);
  auto* data = cairo_image_surface_get_data(s);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + y * cairo_image_surface_get_stride(s));
    for (int x = 0; x < width; ++x) {
      const std::uint32_t kind = random() % 4, colour = random();
      const std::uint32_t alpha = kind == 0 ? 0 : kind == 1 ? 1 + random() % 254 : 255;
      const auto channel = [&](int shift) { return ((colour >> shift & 0xFF) * alpha / 255) << shift; };
      // Flat runs too, as in artwork: the up filter and deflate meet both.
      row[x] = (y % 7 == 3) ? 0xFF203040 : alpha << 24 | channel(16) | channel(8) | channel(0);
    }
  }
  cairo_surface_mark_dirty(s);
  return s;
}

struct Size {
  int width, height;
};

class PngWriter : public testing::TestWithParam<Size> {};

TEST_P(PngWriter, ReadsBackAsCairosOwnFileDoes) {
  const auto [width, height] = GetParam();
  cairo_surface_t* s = sample(width, height, static_cast<unsigned>(width * 1000 + height));
  int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
  const auto ours = read_back(host::png_bytes(s), w1, h1);
  const auto theirs = read_back(cairo_png(s), w2, h2);
  EXPECT_EQ(w1, width);
  EXPECT_EQ(h1, height);
  EXPECT_TRUE(ours == theirs) << "pixels differ from cairo's own file";
  cairo_surface_destroy(s);
}

// One pixel; a row of odd width; a picture far larger than one batch of
// filtered rows, so deflate is fed many times.
INSTANTIATE_TEST_SUITE_P(Sizes, PngWriter, testing::Values(Size{1, 1}, Size{37, 5}, Size{640, 300}));

TEST(PngWriterRows, PaddedRowsAreReadByTheirStride) {
  constexpr int kWidth = 3, kHeight = 2, kStride = 20;  // 8 bytes of padding a row
  std::vector<unsigned char> pixels(kStride * kHeight, 0xAB);
  const std::uint32_t row0[kWidth] = {0xFFFF0000, 0xFF00FF00, 0x00000000};
  const std::uint32_t row1[kWidth] = {0xFF0000FF, 0x80400000, 0xFFFFFFFF};
  std::memcpy(pixels.data(), row0, sizeof row0);
  std::memcpy(pixels.data() + kStride, row1, sizeof row1);
  int w = 0, h = 0;
  const auto back = read_back(host::encode_png(pixels.data(), kWidth, kHeight, kStride), w, h);
  ASSERT_EQ(back.size(), 6u);
  EXPECT_EQ(back[0], 0xFFFF0000u);
  EXPECT_EQ(back[2], 0u);
  EXPECT_EQ(back[3], 0xFF0000FFu);
  EXPECT_EQ(back[4], 0x80400000u);  // half-alpha red survives unpremultiplying
  EXPECT_EQ(back[5], 0xFFFFFFFFu);
}

}  // namespace
