/*
 * Builds an animated PNG one frame at a time. Each add_frame call compares the new picture with
 * the last one and keeps only the rectangle that changed. That rectangle is turned into straight
 * RGBA, filtered and deflated. A picture identical to the last one lengthens the previous frame's
 * showing instead of adding a frame. png() then writes IHDR and acTL, then for each frame an fcTL
 * with IDAT (first frame) or fdAT (later frames), and ends with IEND. `previous_` holds the last
 * full picture in Cairo's form, `rect_`, `rows_` and `deflated_` are reused between calls, and
 * every add_frame must come before png().
 */
#include "host/animation.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>

#include "host/error.h"

namespace host {
namespace {

// These are the fixed eight bytes every PNG file starts with.
constexpr std::array<unsigned char, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Fast compression: the frames hold mostly flat artwork and runs of
// transparent (unchanged) pixels, which the fastest level packs well.
constexpr int kCompressionLevel = 1;

// Writes the value big-endian, as PNG requires: 0x01020304 becomes the bytes 01 02 03 04.
void put32(std::vector<unsigned char>& out, std::uint32_t v) {
  for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<unsigned char>(v >> shift));
}

void put16(std::vector<unsigned char>& out, std::uint16_t v) {
  out.push_back(static_cast<unsigned char>(v >> 8));
  out.push_back(static_cast<unsigned char>(v));
}

// A chunk is its length, then the four-letter type, the data and a CRC. The CRC covers the type
// and data but not the length, which is why `start` is taken after the length is written.
void put_chunk(std::vector<unsigned char>& out, const char* type, const unsigned char* data, std::size_t size) {
  put32(out, static_cast<std::uint32_t>(size));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  if (size) out.insert(out.end(), data, data + size);
  // crc32(0, Z_NULL, 0) yields zlib's starting CRC value, which is then run over the type and data
  // bytes.
  const uLong crc = crc32(crc32(0L, Z_NULL, 0), out.data() + start, static_cast<uInt>(out.size() - start));
  put32(out, static_cast<std::uint32_t>(crc));
}

void put_chunk(std::vector<unsigned char>& out, const char* type, const std::vector<unsigned char>& data) {
  put_chunk(out, type, data.data(), data.size());
}

// Cairo's premultiplied native-order ARGB to straight RGBA bytes in memory order.
std::uint32_t straight_rgba(std::uint32_t argb) {
  const std::uint32_t a = argb >> 24;
  std::uint32_t r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
  // A fully transparent pixel always becomes all zeros, whatever colour bytes Cairo left in it.
  if (a == 0) return 0;
  if (a != 255) {
    // Undoes the premultiplication, rounded to nearest: with a = 128 and r = 64, (16320 + 64) /
    // 128 = 128.
    r = (r * 255 + a / 2) / a;
    g = (g * 255 + a / 2) / a;
    b = (b * 255 + a / 2) / a;
  }
  // The bytes are R, G, B, A in that order. Copying them into a 32-bit word keeps that order in
  // memory when the word is stored.
  const unsigned char bytes[4] = {static_cast<unsigned char>(r), static_cast<unsigned char>(g),
                                  static_cast<unsigned char>(b), static_cast<unsigned char>(a)};
  std::uint32_t packed;
  std::memcpy(&packed, bytes, 4);
  return packed;
}

// Straight RGBA is built as bytes in memory order on this little-endian host.
static_assert(std::endian::native == std::endian::little);

// Each row gets the "up" filter (the byte above subtracted): unchanged and
// flat areas become zeros. The first row of a frame has nothing above it.
void filter_rows(const std::uint32_t* pixels, std::size_t width, std::size_t height, std::vector<unsigned char>& out) {
  // Each output row is one filter-type byte plus the pixel bytes: 10 pixels by 3 rows gives 3 × 41
  // = 123 bytes.
  const std::size_t row_bytes = width * 4;
  out.resize(height * (row_bytes + 1));
  unsigned char* dst = out.data();
  const auto* src = reinterpret_cast<const unsigned char*>(pixels);
  for (std::size_t y = 0; y < height; ++y) {
    const unsigned char* row = src + y * row_bytes;
    *dst++ = y == 0 ? 0 : 2;
    if (y == 0) {
      std::memcpy(dst, row, row_bytes);
    } else {
      const unsigned char* above = row - row_bytes;
      // The subtraction wraps modulo 256 (5 − 7 gives 254), and a decoder adds it back the same
      // way.
      for (std::size_t i = 0; i < row_bytes; ++i) dst[i] = static_cast<unsigned char>(row[i] - above[i]);
    }
    dst += row_bytes;
  }
}

// `scratch` is reused from frame to frame: fresh large buffers cost a page
// fault per page.
std::vector<unsigned char> deflate_bytes(const std::vector<unsigned char>& data, std::vector<unsigned char>& scratch) {
  z_stream z{};
  if (deflateInit(&z, kCompressionLevel) != Z_OK) throw Error("cannot start compressing the animation");
  // deflateBound is the largest output this input can produce, so a single Z_FINISH call into a
  // buffer that size must finish. Any other status is thrown as an error.
  const uLong bound = deflateBound(&z, static_cast<uLong>(data.size()));
  if (scratch.size() < bound) scratch.resize(bound);
  z.next_in = const_cast<unsigned char*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = scratch.data();
  z.avail_out = static_cast<uInt>(bound);
  const int status = deflate(&z, Z_FINISH);
  deflateEnd(&z);
  if (status != Z_STREAM_END) throw Error("cannot compress the animation");
  // Only total_out bytes are copied out; `scratch` keeps its larger size for the next frame.
  return {scratch.begin(), scratch.begin() + static_cast<std::ptrdiff_t>(z.total_out)};
}

}  // namespace

// The delay is rounded to whole milliseconds and clamped to 1–65535: 0.04 s gives 40, 0 gives 1,
// and 100 s gives 65535.
AnimationEncoder::AnimationEncoder(int width, int height, double seconds_per_frame)
    : width_(width),
      height_(height),
      delay_ms_(static_cast<std::uint16_t>(std::clamp(std::lround(seconds_per_frame * 1000), 1L, 65535L))) {
  if (width <= 0 || height <= 0) throw Error("an animation needs a picture of at least one pixel");
}

// `stride` is the byte distance between rows, so rows may be padded. Each row is read as 32-bit
// pixels.
void AnimationEncoder::add_frame(const unsigned char* pixels, int width, int height, int stride) {
  if (width != width_ || height != height_)
    throw Error("animation frame of " + std::to_string(width) + "x" + std::to_string(height) + " in an animation of " +
                std::to_string(width_) + "x" + std::to_string(height_));
  ++frames_added_;
  const auto w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
  auto row_of = [&](std::size_t y) {
    return reinterpret_cast<const std::uint32_t*>(pixels + y * static_cast<std::size_t>(stride));
  };
  // On the first frame `previous_` is still empty, so that frame covers the whole picture.
  const bool first = previous_.empty();
  // The rectangle that changed since the frame before.
  std::size_t left = 0, right = w - 1, top = 0, bottom = h - 1;
  if (first) {
    previous_.resize(w * h);
  } else {
    auto same_row = [&](std::size_t y) { return std::memcmp(row_of(y), &previous_[y * w], w * 4) == 0; };
    while (top < h && same_row(top)) ++top;
    // Every row matches, so the frame before is shown one tick longer instead. `frames_` cannot be
    // empty here, since this is not the first frame.
    if (top == h) {
      ++frames_.back().ticks;
      return;
    }
    while (same_row(bottom)) --bottom;
    // The bounds start inverted and widen row by row. Each scan stops at the current bound, since
    // columns already inside need no check: a row changed in columns 5 to 9 gives left 5 and right
    // 9.
    left = w, right = 0;
    for (std::size_t y = top; y <= bottom; ++y) {
      const std::uint32_t* now = row_of(y);
      const std::uint32_t* was = &previous_[y * w];
      std::size_t x = 0;
      while (x < left && now[x] == was[x]) ++x;
      left = std::min(left, x);
      std::size_t r = w - 1;
      while (r > right && now[r] == was[r]) --r;
      right = std::max(right, r);
    }
  }
  Frame frame;
  frame.x = static_cast<std::uint32_t>(left), frame.y = static_cast<std::uint32_t>(top);
  frame.width = static_cast<std::uint32_t>(right - left + 1), frame.height = static_cast<std::uint32_t>(bottom - top + 1);
  // Unchanged pixels go out transparent, blended over the frame before,
  // unless the new ones are not all opaque.
  bool all_opaque = true;
  for (std::size_t y = top; y <= bottom && all_opaque; ++y)
    for (std::size_t x = left; x <= right; ++x) all_opaque &= (row_of(y)[x] >> 24) == 0xFF;
  // Unchanged pixels are written as transparent zeros, so blending lets the old picture show
  // through. If any new pixel is translucent, the frame replaces instead, because blending would
  // mix it with the old pixel.
  frame.blend_over = !first && all_opaque;
  rect_.resize(static_cast<std::size_t>(frame.width) * frame.height);
  for (std::size_t y = top; y <= bottom; ++y) {
    const std::uint32_t* now = row_of(y);
    std::uint32_t* was = &previous_[y * w];
    // The pointer is offset back by `left`, so `out[x]` is indexed by the picture's own column.
    std::uint32_t* out = rect_.data() + (y - top) * frame.width - left;
    for (std::size_t x = left; x <= right; ++x) out[x] = frame.blend_over && now[x] == was[x] ? 0 : straight_rgba(now[x]);
    // `previous_` is updated only inside the rectangle; outside it the picture did not change.
    std::memcpy(was + left, now + left, frame.width * 4);
  }
  filter_rows(rect_.data(), frame.width, frame.height, rows_);
  frame.compressed = deflate_bytes(rows_, deflated_);
  frames_.push_back(std::move(frame));
}

std::string AnimationEncoder::png() const {
  if (frames_.empty()) throw Error("no frames were recorded");
  std::vector<unsigned char> out(kSignature.begin(), kSignature.end());
  std::vector<unsigned char> data;
  put32(data, static_cast<std::uint32_t>(width_));
  put32(data, static_cast<std::uint32_t>(height_));
  // 8-bit depth, colour type 6 (RGBA), deflate, standard filters, no interlace.
  data.insert(data.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, standard filters, not interlaced
  put_chunk(out, "IHDR", data);
  data.clear();
  put32(data, static_cast<std::uint32_t>(frames_.size()));
  put32(data, 0);  // play for ever
  put_chunk(out, "acTL", data);
  // One counter numbers fcTL and fdAT chunks together; IDAT carries no sequence number.
  std::uint32_t sequence = 0;
  for (std::size_t i = 0; i < frames_.size(); ++i) {
    const Frame& f = frames_[i];
    data.clear();
    put32(data, sequence++);
    put32(data, f.width);
    put32(data, f.height);
    put32(data, f.x);
    put32(data, f.y);
    // A long showing is written in hundredths when milliseconds overflow.
    const double ms = double(delay_ms_) * f.ticks;
    const bool hundredths = ms > 65535;
    put16(data, static_cast<std::uint16_t>(std::min(65535.0, std::round(hundredths ? ms / 10 : ms))));
    put16(data, hundredths ? 100 : 1000);
    data.push_back(0);                    // dispose: leave the frame in place
    data.push_back(f.blend_over ? 1 : 0);  // blend: over the frame before, or replace
    put_chunk(out, "fcTL", data);
    // The first frame's data goes in IDAT, so viewers without animation show it.
    if (i == 0) {
      put_chunk(out, "IDAT", f.compressed);
    } else {
      data.clear();
      put32(data, sequence++);
      data.insert(data.end(), f.compressed.begin(), f.compressed.end());
      put_chunk(out, "fdAT", data);
    }
  }
  put_chunk(out, "IEND", nullptr, 0);
  return {out.begin(), out.end()};
}

}  // namespace host
