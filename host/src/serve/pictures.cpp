#include "serve/pictures.h"

#include <cairo.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "files/error.h"
#include "files/hash.h"
#include "drawing/panel_window.h"

namespace host::serve {
namespace {

constexpr double kSideBySideGap = 8;

// The picture as PNG; the surface is freed whatever happens.
std::string png_and_free(cairo_surface_t* surface) {
  const std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> owner(surface, cairo_surface_destroy);
  return png_bytes(surface);
}

}  // namespace

std::vector<Placement> place_window(Renderer& renderer, Panel& panel, const PanelWindow& window) {
  std::vector<Placement> out;
  for (const WindowBox& b : window_boxes(renderer, panel, window)) out.push_back({b.gauge->name(), b.x, b.y, b.width, b.height});
  return out;
}

std::string background_png(Renderer& renderer, Panel& panel, const PanelWindow& window, bool night) {
  PanelWindow empty = window;
  empty.gauges.clear();
  const auto [w, h] = window_size(renderer, panel, window);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(surface);
  draw_window(cr, renderer, panel, empty, {.night = night});
  cairo_destroy(cr);
  return png_and_free(surface);
}

PanelWindow side_by_side_window(Renderer& renderer, Panel& panel) {
  PanelWindow window;
  window.section = "Window00";
  double x = kSideBySideGap;
  for (const auto& g : panel.gauges()) {
    const auto [w, h] = renderer.gauge_size(*g);
    window.gauges.push_back({.module = g->name(), .gauge = g->name(), .x = x, .y = kSideBySideGap,
                             .width = static_cast<double>(w), .height = static_cast<double>(h)});
    x += w + kSideBySideGap;
  }
  return window;
}

std::uint64_t picture_digest(const LoadedGauge& gauge, bool night) {
  Fnv1a d;
  d.add_value(gauge.serial());
  d.add_value(night);
  for (const ElementState& s : gauge.elements()) {
    d.add_value(s.element->image_flags);
    d.add_value(s.value);
    d.add_value(s.x);
    d.add_value(s.y);
    d.add_value(s.rotation);
    if (const char* text = s.text()) d.add(text, std::strlen(text) + 1);
  }
  return d.value();
}

std::string base64(const std::string& bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8 | (unsigned char)bytes[i + 2];
    for (int shift : {18, 12, 6, 0}) out += kAlphabet[(v >> shift) & 63];
  }
  if (i < bytes.size()) {
    const bool two = i + 1 < bytes.size();
    const unsigned v = (unsigned char)bytes[i] << 16 | (two ? (unsigned char)bytes[i + 1] << 8 : 0);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += two ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string gauge_png(Renderer& renderer, const LoadedGauge& gauge, double width, double height,
                      const RenderOptions& options) {
  const int w = std::max(1, static_cast<int>(std::lround(width)));
  const int h = std::max(1, static_cast<int>(std::lround(height)));
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(surface);
  try {
    renderer.draw(cr, gauge, 0, 0, w, h, options);
  } catch (...) {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    throw;
  }
  cairo_destroy(cr);
  return png_and_free(surface);
}

std::vector<PictureTracker::Changed> PictureTracker::update(Renderer& renderer, Panel& panel,
                                                            const RenderOptions& options) {
  std::vector<Changed> out;
  for (std::size_t i = 0; i < placements_.size(); ++i) {
    const Placement& p = placements_[i];
    if (!panel.is_loaded(p.gauge)) continue;  // a reload that failed: keep the last picture
    const LoadedGauge& g = panel.gauge(p.gauge);
    const std::uint64_t digest = picture_digest(g, options.night);
    if (digest == digests_[i] && !pngs_[i].empty()) continue;
    digests_[i] = digest;
    pngs_[i] = gauge_png(renderer, g, p.width, p.height, options);
    out.push_back({i, &pngs_[i]});
  }
  return out;
}

}  // namespace host::serve
