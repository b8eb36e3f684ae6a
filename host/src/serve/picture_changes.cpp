#include "serve/picture_changes.h"

#include <zlib.h>

#include <cstring>

#include "drawing/png_writer.h"
#include "files/error.h"

namespace host::serve {
namespace {

// Beyond this share of changed pixels a PNG of the whole rectangle is as
// small, and its rows filtered against each other pack flat artwork better.
constexpr std::size_t kMostChangedPercent = 50;

void put_count(std::string& out, std::size_t n) {
  while (n >= 0x80) {
    out += static_cast<char>((n & 0x7F) | 0x80);
    n >>= 7;
  }
  out += static_cast<char>(n);
}

bool get_count(const std::string& in, std::size_t& at, std::size_t& n) {
  n = 0;
  for (int shift = 0; at < in.size() && shift < 64; shift += 7) {
    const auto byte = static_cast<unsigned char>(in[at++]);
    n |= static_cast<std::size_t>(byte & 0x7F) << shift;
    if (!(byte & 0x80)) return true;
  }
  return false;
}

std::string deflated(const std::string& raw) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
                static_cast<uLong>(raw.size()), 1) != Z_OK)
    throw Error("zlib could not deflate a picture's changes");
  out.resize(size);
  return out;
}

std::optional<std::string> inflated(const std::string& data, std::size_t most) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return std::nullopt;
  std::string out(most, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int status = inflate(&z, Z_FINISH);
  out.resize(z.total_out);
  inflateEnd(&z);
  if (status != Z_STREAM_END) return std::nullopt;
  return out;
}

}  // namespace

std::optional<std::string> encode_changes(std::span<const std::uint32_t> before, std::span<const std::uint32_t> after) {
  const std::size_t count = after.size();
  if (before.size() != count || count == 0) return std::nullopt;
  std::string runs;
  std::vector<std::uint32_t> changed;
  std::size_t run_count = 0, run = 0;
  bool changing = false;
  for (std::size_t i = 0; i < count; ++i) {
    const bool differs = after[i] != before[i];
    if (differs != changing) {
      put_count(runs, run);
      ++run_count;
      run = 0;
      changing = differs;
    }
    ++run;
    if (differs) changed.push_back(straight_rgba(after[i]));
  }
  if (changed.size() * 100 > count * kMostChangedPercent) return std::nullopt;
  put_count(runs, run);
  ++run_count;
  std::string raw;
  raw.reserve(runs.size() + 10 + changed.size() * 4);
  put_count(raw, run_count);
  raw += runs;
  // A channel at a time: each channel's bytes are alike, so they pack better apart.
  for (int channel = 0; channel < 4; ++channel)
    for (const std::uint32_t rgba : changed) raw += static_cast<char>(rgba >> (8 * channel));
  return deflated(raw);
}

bool apply_changes(const std::string& changes, std::vector<std::uint8_t>& straight, int width, int height) {
  const std::size_t count = static_cast<std::size_t>(width) * height;
  if (width <= 0 || height <= 0 || straight.size() != count * 4) return false;
  // At most: every run one byte long, counts of up to 10 bytes, and every pixel's four bytes.
  const auto raw = inflated(changes, 10 + count * 10 + count * 4);
  if (!raw) return false;
  std::size_t at = 0, runs = 0;
  if (!get_count(*raw, at, runs) || runs > count + 1) return false;
  std::vector<std::size_t> changed;  // the changed pixels' indices
  std::size_t pixel = 0;
  for (std::size_t r = 0; r < runs; ++r) {
    std::size_t n = 0;
    if (!get_count(*raw, at, n) || n > count - pixel) return false;
    if (r % 2)
      for (std::size_t i = 0; i < n; ++i) changed.push_back(pixel + i);
    pixel += n;
  }
  if (pixel != count || raw->size() - at != changed.size() * 4) return false;
  for (int channel = 0; channel < 4; ++channel)
    for (const std::size_t i : changed) straight[i * 4 + channel] = static_cast<std::uint8_t>((*raw)[at++]);
  return true;
}

}  // namespace host::serve
