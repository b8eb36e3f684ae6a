#include "serve/picture_changes.h"

#include <zlib.h>

#include <vector>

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

std::string deflated(const std::string& raw) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
                static_cast<uLong>(raw.size()), 1) != Z_OK)
    throw Error("zlib could not deflate a picture's changes");
  out.resize(size);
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

}  // namespace host::serve
