// The animation encoder, read back by a small APNG reader: every frame shows
// the pixels it was given, later frames hold only what changed, equal
// frames merge into a longer showing, and frames that are not opaque
// replace their rectangle instead of blending.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "drawing/animation.h"
#include "files/error.h"

namespace {

// Every frame the test builds and the decoder composes uses this canvas size.
constexpr int kW = 40, kH = 30;

// Cairo's layout: premultiplied ARGB in native words.
using Frame = std::vector<std::uint32_t>;

Frame solid(std::uint32_t argb) { return Frame(kW * kH, argb); }
// The bounds are inclusive: with_box(dark, 10, 5, 14, 20, ...) paints a 5 by 16 box.
Frame with_box(Frame f, int x0, int y0, int x1, int y1, std::uint32_t argb) {
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) f[y * kW + x] = argb;
  return f;
}

// frame_count comes from acTL. frames holds one entry per fcTL, with the canvas as it stood after
// that frame's pixels were composed.
struct Decoded {
  std::uint32_t frame_count = 0;
  struct Shown {
    // x, y, w, h give the frame's rectangle on the canvas. The delay is delay_num / delay_den
    // seconds. blend is the APNG blend op: 0 replaces the rectangle, 1 draws over it.
    std::uint32_t x, y, w, h, delay_num, delay_den, blend;
    std::vector<std::uint32_t> canvas;  // RGBA bytes packed, after composing
  };
  std::vector<Shown> frames;
};

// PNG stores integers big-endian.
std::uint32_t be32(const unsigned char* p) { return (p[0] << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; }

// Predicts whichever of left (a), above (b) and upper-left (c) is nearest to a + b - c, preferring
// a and then b on ties.
int paeth(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Inflates and unfilters one frame's RGBA rows.
std::vector<unsigned char> pixels(const std::string& compressed, std::uint32_t w, std::uint32_t h) {
  // Each row starts with one filter byte followed by w * 4 RGBA bytes.
  std::vector<unsigned char> raw(h * (w * 4 + 1));
  uLongf size = raw.size();
  EXPECT_EQ(uncompress(raw.data(), &size, reinterpret_cast<const Bytef*>(compressed.data()), compressed.size()), Z_OK);
  std::vector<unsigned char> out(h * w * 4);
  const std::size_t row = w * 4;
  for (std::size_t y = 0; y < h; ++y) {
    const unsigned char filter = raw[y * (row + 1)];
    const unsigned char* in = &raw[y * (row + 1) + 1];
    unsigned char* px = &out[y * row];
    for (std::size_t i = 0; i < row; ++i) {
      // The neighbours are read from rows already unfiltered, and count as 0 beyond the left or
      // top edge.
      const int a = i >= 4 ? px[i - 4] : 0, b = y ? px[i - row] : 0, c = (i >= 4 && y) ? px[i - row - 4] : 0;
      // Filter types 1 to 4 are sub, up, average and Paeth; 0 and any other value add nothing.
      const int predict = filter == 1 ? a : filter == 2 ? b : filter == 3 ? (a + b) / 2 : filter == 4 ? paeth(a, b, c) : 0;
      px[i] = static_cast<unsigned char>(in[i] + predict);
    }
  }
  return out;
}

// Walks the chunks after the 8-byte signature; each chunk adds 12 bytes (length, type, CRC) around
// its body. CRCs are not checked.
Decoded decode(const std::string& png) {
  Decoded d;
  std::vector<std::uint32_t> canvas(kW * kH, 0);
  Decoded::Shown current{};
  std::string data;
  // Decodes the pending frame's data and composes it onto the canvas at its offset. It then
  // snapshots the whole canvas so that each frame can be compared in full.
  auto finish = [&] {
    if (data.empty()) return;
    const auto rgba = pixels(data, current.w, current.h);
    for (std::uint32_t y = 0; y < current.h; ++y)
      for (std::uint32_t x = 0; x < current.w; ++x) {
        std::uint32_t v;
        std::memcpy(&v, &rgba[(y * current.w + x) * 4], 4);
        auto& dst = canvas[(current.y + y) * kW + current.x + x];
        const std::uint32_t alpha = v >> 24;
        // With blend 0 every pixel replaces the canvas pixel. With blend 1 only opaque pixels
        // replace it, and fully transparent ones leave it unchanged. Anything in between fails the
        // test.
        if (current.blend == 0 || alpha == 255) dst = v;
        else EXPECT_EQ(alpha, 0u) << "the encoder blends only whole or empty pixels";
      }
    current.canvas = canvas;
    d.frames.push_back(current);
    data.clear();
  };
  const auto* bytes = reinterpret_cast<const unsigned char*>(png.data());
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::uint32_t length = be32(bytes + at);
    const std::string type(png.data() + at + 4, 4);
    const unsigned char* body = bytes + at + 8;
    if (type == "acTL") d.frame_count = be32(body);
    if (type == "fcTL") {
      finish();
      // fcTL body layout: width at 4, height at 8, x at 12, y at 16, delay numerator at 20,
      // denominator at 22, dispose at 24, blend at 25. Shown takes them in the order x, y, w, h.
      current = {be32(body + 12), be32(body + 16), be32(body + 4), be32(body + 8),
                 static_cast<std::uint32_t>((body[20] << 8) | body[21]), static_cast<std::uint32_t>((body[22] << 8) | body[23]),
                 body[25], {}};
    }
    if (type == "IDAT") data.append(png.data() + at + 8, length);
    // An fdAT body begins with a 4-byte sequence number, which is skipped.
    if (type == "fdAT") data.append(png.data() + at + 12, length - 4);
    at += 12 + length;
  }
  finish();
  return d;
}

// The RGBA word a premultiplied ARGB pixel reads as.
std::uint32_t rgba(std::uint32_t argb) {
  // Undoes premultiplication with rounding and puts red in the low byte. For 0x80400000: a = 128,
  // red = 64, and (64 * 255 + 64) / 128 = 128, giving 0x80000080.
  const std::uint32_t a = argb >> 24;
  auto straight = [&](std::uint32_t c) { return a ? (c * 255 + a / 2) / a : 0; };
  if (!a) return 0;
  return straight((argb >> 16) & 0xFF) | straight((argb >> 8) & 0xFF) << 8 | straight(argb & 0xFF) << 16 | a << 24;
}

// Each case gives the rectangle, blend and showing count (in 1/18 s) that the matching decoded
// frame must have. A case with a count of 0 is merged into the frame before it. The first frame
// covers the whole canvas. The needle frame covers only its changed 5 by 16 box.
TEST(Animation, EachFrameShowsItsPixelsAndHoldsOnlyWhatChanged) {
  const Frame dark = solid(0xFF202830);
  const Frame needle = with_box(dark, 10, 5, 14, 20, 0xFFFFFFFF);
  // with_box(needle, 0, 0, 3, 2, ...) changes a 4 by 3 box; the expected case gives that frame
  // blend 0.
  const Frame half_lit = with_box(needle, 0, 0, 3, 2, 0x80400000);  // not opaque: replaces its rectangle
  struct Case {
    const Frame* frame;
    std::uint32_t x, y, w, h, shown_for, blend;
  };
  const std::vector<Case> cases = {
      {&dark, 0, 0, kW, kH, 1, 0},
      {&needle, 10, 5, 5, 16, 2, 1},  // followed by an equal frame
      {&needle, 0, 0, 0, 0, 0, 0},
      {&half_lit, 0, 0, 4, 3, 1, 0},
  };
  std::string png;
  host::AnimationEncoder encoder(kW, kH, 1.0 / 18, host::write_to(png));
  for (const Case& c : cases)
    encoder.add_frame(reinterpret_cast<const unsigned char*>(c.frame->data()), kW, kH, kW * 4);
  EXPECT_EQ(encoder.frames_added(), 4u);
  encoder.finish();
  const Decoded d = decode(png);
  // Four frames are added, but the repeated needle merges into the previous showing, so the file
  // holds three.
  ASSERT_EQ(d.frame_count, 3u);
  ASSERT_EQ(d.frames.size(), 3u);
  std::size_t shown = 0;
  for (const Case& c : cases) {
    if (c.shown_for == 0) continue;
    const auto& f = d.frames[shown++];
    EXPECT_EQ(f.x, c.x);
    EXPECT_EQ(f.y, c.y);
    EXPECT_EQ(f.w, c.w);
    EXPECT_EQ(f.h, c.h);
    EXPECT_EQ(f.blend, c.blend);
    // The delay is compared as a fraction against the number of showings over 18.
    EXPECT_NEAR(double(f.delay_num) / f.delay_den, c.shown_for / 18.0, 0.001);
    // The whole composed canvas must match the source frame, so a changed pixel left outside a
    // frame's rectangle is caught here.
    for (int i = 0; i < kW * kH; ++i) ASSERT_EQ(f.canvas[i], rgba((*c.frame)[i])) << "frame " << shown << " pixel " << i;
  }
}

// A frame the caller knows to be the same is not compared: the file is the
// one an encoder that compared it writes.
TEST(Animation, ARepeatedFrameWritesWhatAnEqualFrameWrites) {
  const Frame dark = solid(0xFF202830), lit = with_box(dark, 3, 4, 9, 12, 0xFFFFFFFF);
  std::string compared, repeated;
  host::AnimationEncoder a(kW, kH, 1.0 / 18, host::write_to(compared)), b(kW, kH, 1.0 / 18, host::write_to(repeated));
  const std::vector<std::pair<const Frame*, bool>> frames = {
      {&dark, false}, {&dark, true}, {&lit, false}, {&lit, true}, {&lit, true}, {&dark, false}};
  for (const auto& [f, same] : frames) {
    a.add_frame(reinterpret_cast<const unsigned char*>(f->data()), kW, kH, kW * 4);
    if (same)
      b.repeat_frame();
    else
      b.add_frame(reinterpret_cast<const unsigned char*>(f->data()), kW, kH, kW * 4);
  }
  a.finish();
  b.finish();
  EXPECT_EQ(compared, repeated);
  const Decoded d = decode(repeated);
  EXPECT_EQ(d.frame_count, 3u);
  ASSERT_EQ(d.frames.size(), 3u);
  // The frames merge into dark ×2, lit ×3 and dark ×1. The test expects each 1/18 s showing to be
  // written as 56 ms, so lit's delay numerator is 168.
  EXPECT_EQ(d.frames[1].delay_num, 3u * 56);  // three showings of 56 ms
}

// finish and repeat_frame both throw before any frame has been added.
TEST(Animation, RefusesFramesOfAnotherSizeAndAnEmptyRecording) {
  std::string png;
  host::AnimationEncoder encoder(kW, kH, 0.05, host::write_to(png));
  EXPECT_THROW(encoder.finish(), host::Error);
  EXPECT_THROW(encoder.repeat_frame(), host::Error);
  const Frame small(10 * 10, 0xFF000000);
  // A 10 by 10 frame given to a 40 by 30 encoder throws.
  EXPECT_THROW(encoder.add_frame(reinterpret_cast<const unsigned char*>(small.data()), 10, 10, 40), host::Error);
}

}  // namespace
