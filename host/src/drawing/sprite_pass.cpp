#include "drawing/sprite_pass.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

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

// Bilinear sample at 16.16 texture coordinates already moved back by half a
// pixel, with pixman's 7-bit weights and its truncating sum.
std::uint32_t bilinear(const Texture& t, std::int32_t u, std::int32_t v) {
  const int x = u >> 16, y = v >> 16;
  const std::uint32_t dx = ((static_cast<std::uint32_t>(u) >> 9) & 0x7F) << 1;
  const std::uint32_t dy = ((static_cast<std::uint32_t>(v) >> 9) & 0x7F) << 1;
  std::uint32_t tl, tr, bl, br;
  if (x >= 0 && y >= 0 && x + 1 < t.width && y + 1 < t.height) {
    const std::uint32_t* p = t.pixels + y * t.stride + x;
    tl = p[0], tr = p[1], bl = p[t.stride], br = p[t.stride + 1];
  } else {
    tl = t.at(x, y), tr = t.at(x + 1, y), bl = t.at(x, y + 1), br = t.at(x + 1, y + 1);
  }
  if ((tl | tr | bl | br) == 0) return 0;
  const std::uint64_t w_tl = (256 - dx) * (256 - dy), w_tr = dx * (256 - dy), w_bl = (256 - dx) * dy,
                      w_br = dx * dy;
  // Two channels at a time, 32 bits apart: a weighted sum fits in 24 bits.
  const auto lanes = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    const auto lane = [](std::uint32_t x) { return std::uint64_t{x & 0xFFu} | std::uint64_t{x & 0xFF0000u} << 16; };
    const std::uint64_t sum = lane(a) * w_tl + lane(b) * w_tr + lane(c) * w_bl + lane(d) * w_br;
    return static_cast<std::uint32_t>((sum >> 16) & 0xFF) | static_cast<std::uint32_t>((sum >> 48) & 0xFF) << 16;
  };
  return lanes(tl, tr, bl, br) | lanes(tl >> 8, tr >> 8, bl >> 8, br >> 8) << 8;
}

// How much of device pixel `i` along one axis lies inside [from, to), 0..255.
// Only the first and last pixels visited can be cut by the clip.
std::uint32_t coverage(int i, double from, double to) {
  const double inside = std::clamp(std::min(to, i + 1.0) - std::max(from, double(i)), 0.0, 1.0);
  return static_cast<std::uint32_t>(std::lround(inside * 255));
}

}  // namespace

bool composite_sprite(cairo_t* cr, cairo_surface_t* texture, const cairo_matrix_t& texture_to_device,
                      const ImageSet& images, const DeviceClip& clip, std::int32_t window, gauge::PIXPOINT at) {
  cairo_surface_t* target = cairo_get_group_target(cr);
  if (target != cairo_get_target(cr) || cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
      cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32 ||
      cairo_surface_get_type(texture) != CAIRO_SURFACE_TYPE_IMAGE ||
      cairo_image_surface_get_format(texture) != CAIRO_FORMAT_ARGB32)
    return false;
  double offset_x = 0, offset_y = 0;
  cairo_surface_get_device_offset(target, &offset_x, &offset_y);
  cairo_matrix_t gauge_to_device;
  cairo_get_matrix(cr, &gauge_to_device);
  if (offset_x != 0 || offset_y != 0 || gauge_to_device.xy != 0 || gauge_to_device.yx != 0) return false;
  cairo_matrix_t device_to_texture = texture_to_device;
  if (cairo_matrix_invert(&device_to_texture) != CAIRO_STATUS_SUCCESS) return false;
  const ImageSet::DeviceMask area = images.window_mask_on_device(window, gauge_to_device, at);
  if (!area.alpha) return false;

  // The device pixels to visit: the window's area, inside the clip and the target.
  const int width = cairo_image_surface_get_width(target), height = cairo_image_surface_get_height(target);
  const int area_w = cairo_image_surface_get_width(area.alpha), area_h = cairo_image_surface_get_height(area.alpha);
  const int left = std::max({area.left, static_cast<int>(std::floor(clip.x0)), 0});
  const int top = std::max({area.top, static_cast<int>(std::floor(clip.y0)), 0});
  const int right = std::min({area.left + area_w, static_cast<int>(std::ceil(clip.x1)), width});
  const int bottom = std::min({area.top + area_h, static_cast<int>(std::ceil(clip.y1)), height});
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
  unsigned char* out = cairo_image_surface_get_data(target);
  const int out_stride = cairo_image_surface_get_stride(target);
  const unsigned char* mask = cairo_image_surface_get_data(area.alpha);
  const int mask_stride = cairo_image_surface_get_stride(area.alpha);
  const std::uint32_t left_cover = coverage(left, clip.x0, clip.x1),
                      right_cover = coverage(right - 1, clip.x0, clip.x1);
  const auto fixed = [](double v) { return static_cast<std::int32_t>(std::lround(v * 65536.0)); };
  const std::int32_t du = fixed(device_to_texture.xx), dv = fixed(device_to_texture.yx);

  for (int y = top; y < bottom; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(out + static_cast<std::ptrdiff_t>(y) * out_stride);
    const unsigned char* mask_row = mask + static_cast<std::ptrdiff_t>(y - area.top) * mask_stride;
    // The texture point under the first pixel's centre, half a pixel back for the bilinear corners.
    double u0 = left + 0.5, v0 = y + 0.5;
    cairo_matrix_transform_point(&device_to_texture, &u0, &v0);
    std::int32_t u = fixed(u0 - 0.5), v = fixed(v0 - 0.5);
    const std::uint32_t row_cover = y == top || y == bottom - 1 ? coverage(y, clip.y0, clip.y1) : 0xFF;
    for (int x = left; x < right; ++x, u += du, v += dv) {
      std::uint32_t m = mask_row[x - area.left];
      if (m == 0) continue;
      const std::uint32_t cover = x == left ? left_cover : x == right - 1 ? right_cover : 0xFF;
      if ((cover & row_cover) != 0xFF) m = times_alpha(m, times_alpha(cover, row_cover) & 0xFF) & 0xFF;
      std::uint32_t s = bilinear(source, u, v);
      if (s == 0) continue;
      if (m != 0xFF) s = times_alpha(s, m);
      row[x] = over(s, row[x]);
    }
  }
  cairo_surface_mark_dirty_rectangle(target, left, top, right - left, bottom - top);
  return true;
}

}  // namespace host
