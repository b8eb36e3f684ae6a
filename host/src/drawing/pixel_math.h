// Premultiplied ARGB arithmetic rounded exactly as pixman rounds it, for
// drawing of our own that must give cairo's pixels bit for bit.
#pragma once

#include <cstdint>

namespace host {

// x * a / 255 for each byte of x, rounded as pixman does.
inline std::uint32_t times_alpha(std::uint32_t x, std::uint32_t a) {
  std::uint32_t lo = (x & 0x00FF00FFu) * a + 0x00800080u;
  lo = ((lo + ((lo >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
  std::uint32_t hi = ((x >> 8) & 0x00FF00FFu) * a + 0x00800080u;
  hi = (hi + ((hi >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
  return lo | hi;
}

// Bytewise x + y, each byte saturated at 255.
inline std::uint32_t add_saturated(std::uint32_t x, std::uint32_t y) {
  std::uint32_t lo = (x & 0x00FF00FFu) + (y & 0x00FF00FFu);
  lo |= 0x01000100u - ((lo >> 8) & 0x00FF00FFu);
  std::uint32_t hi = ((x >> 8) & 0x00FF00FFu) + ((y >> 8) & 0x00FF00FFu);
  hi |= 0x01000100u - ((hi >> 8) & 0x00FF00FFu);
  return (lo & 0x00FF00FFu) | (hi & 0x00FF00FFu) << 8;
}

// Premultiplied source OVER the destination pixel.
inline std::uint32_t over(std::uint32_t src, std::uint32_t dst) {
  const std::uint32_t alpha = src >> 24;
  if (alpha == 0xFF) return src;
  return add_saturated(src, times_alpha(dst, 0xFF - alpha));
}

}  // namespace host
