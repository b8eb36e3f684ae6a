#include "drawing/sprite_pass.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "drawing/pixel_math.h"

namespace host {
namespace {

// A texture read with transparent pixels all round it, as cairo's
// unextended surface pattern is.
struct Texture {
  const std::uint32_t* pixels;
  int width, height, stride;  // stride in pixels
  std::uint32_t at(int x, int y) const {
    return x >= 0 && y >= 0 && x < width && y < height ? pixels[y * stride + x] : 0;
  }
};

// Which 4x4 blocks of bilinear corners (a sample's top-left texel, from -1
// on) read any texel that is not fully clear: most of a card is clear
// between its marks and numbers, and a sample there is clear too. Made
// once per texture and kept with it (textures are read, never changed).
struct ClearBlocks {
  static constexpr int kShift = 2;
  int columns = 0, rows = 0;
  std::vector<std::uint8_t> shows;  // per block: some corner in it reads a texel that is not clear
  // The corners that read a texel that is not clear lie within these (inclusive; left > right: none).
  int left = 0, top = 0, right = -1, bottom = -1;

  explicit ClearBlocks(const Texture& t)
      : columns((t.width >> kShift) + 1), rows((t.height >> kShift) + 1),
        shows(static_cast<std::size_t>(columns) * rows) {
    left = t.width, top = t.height;
    for (int y = 0; y < t.height; ++y)
      for (int x = 0; x < t.width; ++x) {
        if (t.pixels[y * t.stride + x] == 0) continue;
        left = std::min(left, x - 1), right = std::max(right, x);
        top = std::min(top, y - 1), bottom = std::max(bottom, y);
        // Corners x - 1 and x read this texel; a corner c lies in block (c + 1) >> kShift.
        for (const int by : {y >> kShift, (y + 1) >> kShift})
          for (const int bx : {x >> kShift, (x + 1) >> kShift}) shows[by * columns + bx] = 1;
      }
  }
};

// The blocks as read in the pixel loop, held by value so that the writes to
// the target cannot alias them.
struct BlockLookup {
  const std::uint8_t* shows;
  int columns;
  unsigned width, height;  // of the texture
  BlockLookup(const ClearBlocks& b, const Texture& t)
      : shows(b.shows.data()), columns(b.columns), width(static_cast<unsigned>(t.width)),
        height(static_cast<unsigned>(t.height)) {}
  // False when the sample whose top-left corner is (x, y) is surely clear.
  bool may_show(int x, int y) const {
    if (static_cast<unsigned>(x + 1) > width || static_cast<unsigned>(y + 1) > height) return false;
    return shows[((y + 1) >> ClearBlocks::kShift) * columns + ((x + 1) >> ClearBlocks::kShift)] != 0;
  }
};

// One key per kind of derived data, whoever asks for it.
template <class Derived>
const cairo_user_data_key_t kept_key{};

// Derived data kept with a surface whose pixels never change (a texture, a
// window's area on the device), made when first asked for.
template <class Derived>
const Derived& kept_with(cairo_surface_t* surface, const auto& make) {
  const cairo_user_data_key_t* key = &kept_key<Derived>;
  if (auto* kept = static_cast<const Derived*>(cairo_surface_get_user_data(surface, key))) return *kept;
  auto* made = new Derived(make());
  if (cairo_surface_set_user_data(surface, key, made, [](void* p) { delete static_cast<Derived*>(p); }) !=
      CAIRO_STATUS_SUCCESS) {
    delete made;
    throw std::bad_alloc();
  }
  return *made;
}

// Per row of an A8 picture, the columns [first, end) outside which it is 0.
struct MaskRows {
  std::vector<std::pair<int, int>> spans;
  explicit MaskRows(cairo_surface_t* alpha) {
    const unsigned char* data = cairo_image_surface_get_data(alpha);
    const int width = cairo_image_surface_get_width(alpha), stride = cairo_image_surface_get_stride(alpha);
    for (int y = 0; y < cairo_image_surface_get_height(alpha); ++y) {
      const unsigned char* row = data + static_cast<std::ptrdiff_t>(y) * stride;
      int first = 0, end = width;
      while (first < end && row[first] == 0) ++first;
      while (end > first && row[end - 1] == 0) --end;
      spans.emplace_back(first, end);
    }
  }
};

// Narrows the steps [from, to) to those n at which start + n * step may lie
// in [low, high); a step more on each side for rounding (each pixel is
// still checked).
void narrow(std::int64_t start, std::int64_t step, std::int64_t low, std::int64_t high, int& from, int& to) {
  if (step == 0) {
    if (start < low || start >= high) to = from;
    return;
  }
  double a = double(low - start) / double(step), b = double(high - start) / double(step);
  if (step < 0) std::swap(a, b);
  constexpr double kFar = 1e9;
  from = std::max(from, static_cast<int>(std::clamp(std::floor(a), -kFar, kFar)) - 1);
  to = std::min(to, static_cast<int>(std::clamp(std::ceil(b), -kFar, kFar)) + 1);
}

// The four texels blended with pixman's 7-bit weights (0..127 towards the
// right and the bottom texel) and its truncating sum: each channel is
// sum(texel * horizontal * vertical weight) >> 14.
#if defined(__SSE2__)
inline std::uint32_t blend(std::uint32_t tl, std::uint32_t tr, std::uint32_t bl, std::uint32_t br, int wx, int wy) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i top = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(tl)),
                                                          _mm_cvtsi32_si128(static_cast<int>(tr))), zero);
  const __m128i bottom = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(bl)),
                                                             _mm_cvtsi32_si128(static_cast<int>(br))), zero);
  // Left and right columns blended down: at most 255 * 128, within a signed 16-bit lane.
  const __m128i down = _mm_add_epi16(_mm_mullo_epi16(top, _mm_set1_epi16(static_cast<short>(128 - wy))),
                                     _mm_mullo_epi16(bottom, _mm_set1_epi16(static_cast<short>(wy))));
  const __m128i pairs = _mm_unpacklo_epi16(down, _mm_srli_si128(down, 8));  // left, right per channel
  __m128i sum = _mm_madd_epi16(pairs, _mm_set1_epi32(wx << 16 | (128 - wx)));
  sum = _mm_srli_epi32(sum, 14);
  sum = _mm_packs_epi32(sum, sum);
  return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(sum, sum)));
}
#else
inline std::uint32_t blend(std::uint32_t tl, std::uint32_t tr, std::uint32_t bl, std::uint32_t br, int wx, int wy) {
  const std::uint64_t w_tl = (128 - wx) * (128 - wy), w_tr = wx * (128 - wy), w_bl = (128 - wx) * wy, w_br = wx * wy;
  // Two channels at a time, 32 bits apart: a weighted sum fits in 22 bits.
  const auto lanes = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    const auto lane = [](std::uint32_t x) { return std::uint64_t{x & 0xFFu} | std::uint64_t{x & 0xFF0000u} << 16; };
    const std::uint64_t sum = lane(a) * w_tl + lane(b) * w_tr + lane(c) * w_bl + lane(d) * w_br;
    return static_cast<std::uint32_t>((sum >> 14) & 0xFF) | static_cast<std::uint32_t>((sum >> 46) & 0xFF) << 16;
  };
  return lanes(tl, tr, bl, br) | lanes(tl >> 8, tr >> 8, bl >> 8, br >> 8) << 8;
}
#endif

// Bilinear sample at 16.16 texture coordinates already moved back by half a
// pixel, as pixman samples.
[[gnu::always_inline]] inline std::uint32_t bilinear(const Texture& t, std::int32_t u, std::int32_t v) {
  const int x = u >> 16, y = v >> 16;
  std::uint32_t tl, tr, bl, br;
  if (x >= 0 && y >= 0 && x + 1 < t.width && y + 1 < t.height) {
    const std::uint32_t* p = t.pixels + y * t.stride + x;
    tl = p[0], tr = p[1], bl = p[t.stride], br = p[t.stride + 1];
  } else {
    tl = t.at(x, y), tr = t.at(x + 1, y), bl = t.at(x, y + 1), br = t.at(x + 1, y + 1);
  }
  // Four equal texels blend to themselves (the weights sum to 128 * 128).
  if (((tl ^ tr) | (tl ^ bl) | (tl ^ br)) == 0) return tl;
  return blend(tl, tr, bl, br, (static_cast<std::uint32_t>(u) >> 9) & 0x7F, (static_cast<std::uint32_t>(v) >> 9) & 0x7F);
}

// How much of device pixel `i` along one axis lies inside [from, to), 0..255.
// Only the first and last pixels visited can be cut by the clip.
std::uint32_t coverage(int i, double from, double to) {
  const double inside = std::clamp(std::min(to, i + 1.0) - std::max(from, double(i)), 0.0, 1.0);
  return static_cast<std::uint32_t>(std::lround(inside * 255));
}

// Where a turned texture may show on the device: the window's area (its
// near-black pixels, with the rows' spans where it is not 0), or, with no
// window, every pixel of [left, right) x [top, bottom).
struct ShowingArea {
  const unsigned char* mask = nullptr;
  int mask_stride = 0;
  const MaskRows* rows = nullptr;
  int left = 0, top = 0, right = 0, bottom = 0;
};

// The target's pixels, when our own pass may write them: a plain ARGB32
// image, not a group, with no device offset.
cairo_surface_t* writable_target(cairo_t* cr, cairo_surface_t* texture) {
  cairo_surface_t* target = cairo_get_group_target(cr);
  if (target != cairo_get_target(cr) || cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
      cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32 ||
      cairo_surface_get_type(texture) != CAIRO_SURFACE_TYPE_IMAGE ||
      cairo_image_surface_get_format(texture) != CAIRO_FORMAT_ARGB32)
    return nullptr;
  double offset_x = 0, offset_y = 0;
  cairo_surface_get_device_offset(target, &offset_x, &offset_y);
  return offset_x == 0 && offset_y == 0 ? target : nullptr;
}

// The texture sampled bilinearly over the area's pixels inside the clip and
// the target, OVER the target. False, having drawn nothing, when the
// texture lies beyond the reach of fixed-point steps. Made apart for a
// window and for none, so that the pixel loop asks nothing it need not.
template <bool kThroughWindow>
bool composite(cairo_surface_t* target, cairo_surface_t* texture, const cairo_matrix_t& device_to_texture,
               const ShowingArea& area, const DeviceClip& clip) {
  const int width = cairo_image_surface_get_width(target), height = cairo_image_surface_get_height(target);
  const int left = std::max({area.left, static_cast<int>(std::floor(clip.x0)), 0});
  const int top = std::max({area.top, static_cast<int>(std::floor(clip.y0)), 0});
  const int right = std::min({area.right, static_cast<int>(std::ceil(clip.x1)), width});
  const int bottom = std::min({area.bottom, static_cast<int>(std::ceil(clip.y1)), height});
  if (left >= right || top >= bottom) return true;

  // Texture coordinates are stepped in 16.16 fixed point; a texture slid or
  // scaled far beyond that range (a wild value) is left to cairo.
  constexpr double kFarthest = 16000;
  for (const double x : {double(left), double(right)})
    for (const double y : {double(top), double(bottom)}) {
      double u = x, v = y;
      cairo_matrix_transform_point(&device_to_texture, &u, &v);
      if (!(std::abs(u) < kFarthest) || !(std::abs(v) < kFarthest)) return false;
    }

  cairo_surface_flush(target);
  cairo_surface_flush(texture);
  const Texture source{reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(texture)),
                       cairo_image_surface_get_width(texture), cairo_image_surface_get_height(texture),
                       cairo_image_surface_get_stride(texture) / 4};
  const ClearBlocks& blocks = kept_with<ClearBlocks>(texture, [&] { return ClearBlocks(source); });
  unsigned char* out = cairo_image_surface_get_data(target);
  const int out_stride = cairo_image_surface_get_stride(target);
  const std::uint32_t left_cover = coverage(left, clip.x0, clip.x1),
                      right_cover = coverage(right - 1, clip.x0, clip.x1);
  const auto fixed = [](double v) { return static_cast<std::int32_t>(std::lround(v * 65536.0)); };
  const std::int32_t du = fixed(device_to_texture.xx), dv = fixed(device_to_texture.yx);
  // Held apart from `area`, which the writes to the target could otherwise alias.
  const unsigned char* const mask = area.mask;
  const int mask_stride = area.mask_stride, area_left = area.left, area_top = area.top;
  const BlockLookup lookup(blocks, source);

  for (int y = top; y < bottom; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(out + static_cast<std::ptrdiff_t>(y) * out_stride);
    const unsigned char* mask_row =
        kThroughWindow ? mask + static_cast<std::ptrdiff_t>(y - area_top) * mask_stride : nullptr;
    // The texture point under the first pixel's centre, half a pixel back for the bilinear corners.
    double u0 = left + 0.5, v0 = y + 0.5;
    cairo_matrix_transform_point(&device_to_texture, &u0, &v0);
    const std::int32_t row_u = fixed(u0 - 0.5), row_v = fixed(v0 - 0.5);
    // Only where the area is and the texture is not clear.
    int from = 0, to = right - left;
    if constexpr (kThroughWindow) {
      const auto [mask_first, mask_end] = area.rows->spans[y - area_top];
      from = std::max(0, area_left + mask_first - left), to = std::min(right, area_left + mask_end) - left;
    }
    narrow(row_u, du, std::int64_t{blocks.left} << 16, std::int64_t{blocks.right + 1} << 16, from, to);
    narrow(row_v, dv, std::int64_t{blocks.top} << 16, std::int64_t{blocks.bottom + 1} << 16, from, to);
    if (from >= to) continue;
    // As many steps added one by one as the pixels skipped.
    std::int32_t u = static_cast<std::int32_t>(row_u + std::int64_t{from} * du);
    std::int32_t v = static_cast<std::int32_t>(row_v + std::int64_t{from} * dv);
    const std::uint32_t row_cover = y == top || y == bottom - 1 ? coverage(y, clip.y0, clip.y1) : 0xFF;
    for (int x = left + from, end = left + to; x < end; ++x, u += du, v += dv) {
      std::uint32_t m = kThroughWindow ? mask_row[x - area_left] : 0xFF;
      if (m == 0 || !lookup.may_show(u >> 16, v >> 16)) continue;
      if (row_cover != 0xFF || x == left || x == right - 1) {
        const std::uint32_t cover = x == left ? left_cover : x == right - 1 ? right_cover : 0xFF;
        if ((cover & row_cover) != 0xFF) m = times_alpha(m, times_alpha(cover, row_cover) & 0xFF) & 0xFF;
      }
      std::uint32_t s = bilinear(source, u, v);
      if (s == 0) continue;
      if (m != 0xFF) s = times_alpha(s, m);
      row[x] = over(s, row[x]);
    }
  }
  cairo_surface_mark_dirty_rectangle(target, left, top, right - left, bottom - top);
  return true;
}

}  // namespace

bool composite_sprite(cairo_t* cr, cairo_surface_t* texture, const cairo_matrix_t& texture_to_device,
                      const ImageSet& images, const DeviceClip& clip, std::int32_t window, gauge::PIXPOINT at) {
  cairo_surface_t* target = writable_target(cr, texture);
  if (!target) return false;
  cairo_matrix_t gauge_to_device;
  cairo_get_matrix(cr, &gauge_to_device);
  if (gauge_to_device.xy != 0 || gauge_to_device.yx != 0) return false;
  cairo_matrix_t device_to_texture = texture_to_device;
  if (cairo_matrix_invert(&device_to_texture) != CAIRO_STATUS_SUCCESS) return false;
  const ImageSet::DeviceMask window_area = images.window_mask_on_device(window, gauge_to_device, at);
  if (!window_area.alpha) return false;
  const ShowingArea area{
      .mask = cairo_image_surface_get_data(window_area.alpha),
      .mask_stride = cairo_image_surface_get_stride(window_area.alpha),
      .rows = &kept_with<MaskRows>(window_area.alpha, [&] { return MaskRows(window_area.alpha); }),
      .left = window_area.left,
      .top = window_area.top,
      .right = window_area.left + cairo_image_surface_get_width(window_area.alpha),
      .bottom = window_area.top + cairo_image_surface_get_height(window_area.alpha)};
  return composite<true>(target, texture, device_to_texture, area, clip);
}

bool composite_turned(cairo_t* cr, cairo_surface_t* texture, const cairo_matrix_t& texture_to_device,
                      const DeviceClip& clip) {
  cairo_surface_t* target = writable_target(cr, texture);
  if (!target) return false;
  cairo_matrix_t device_to_texture = texture_to_device;
  if (cairo_matrix_invert(&device_to_texture) != CAIRO_STATUS_SUCCESS) return false;
  // Every device pixel whose bilinear sample may read a texel: the
  // texture's rectangle grown by a texel all round, on the device.
  const double w = cairo_image_surface_get_width(texture), h = cairo_image_surface_get_height(texture);
  double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
  for (const double u : {-1.0, w + 1})
    for (const double v : {-1.0, h + 1}) {
      double x = u, y = v;
      cairo_matrix_transform_point(&texture_to_device, &x, &y);
      x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
  // Beyond any target (a wild value): nothing to draw, and nothing to round.
  constexpr double kBeyond = 1 << 24;
  if (!(x0 < kBeyond && y0 < kBeyond && x1 > -kBeyond && y1 > -kBeyond)) return true;
  const ShowingArea area{.left = static_cast<int>(std::floor(std::max(x0, -kBeyond))),
                         .top = static_cast<int>(std::floor(std::max(y0, -kBeyond))),
                         .right = static_cast<int>(std::ceil(std::min(x1, kBeyond))),
                         .bottom = static_cast<int>(std::ceil(std::min(y1, kBeyond)))};
  return composite<false>(target, texture, device_to_texture, area, clip);
}

}  // namespace host
