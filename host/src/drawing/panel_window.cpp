// Panel windows of a panel configuration, drawn with the gauges' renderer.
#include "drawing/panel_window.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "files/error.h"
#include "files/input_files.h"
#include "drawing/picture_file.h"

namespace host {
namespace {

// Colour fractions in the 0 to 1 range that cairo_set_source_rgb takes; draw_window paints them
// only when the window names neither a background_color nor a background picture.
constexpr double kPlainBackground[] = {0.16, 0.17, 0.19};  // when a window names no picture or colour

// The background picture, read once per path.
cairo_surface_t* background_surface(const std::filesystem::path& named) {
  // Keyed by the path that find_ignoring_case resolves, so names differing only in letter case
  // share one surface; the surfaces stay in this map for the rest of the run and nothing here
  // destroys them.
  static std::map<std::string, cairo_surface_t*> cache;
  const std::filesystem::path path = find_ignoring_case(named);
  // operator[] inserts a null slot for a path not seen before; if the reading below throws, the
  // slot stays null and the next call tries the file again.
  auto& slot = cache[path.string()];
  if (slot) return slot;
  const Bitmap picture = read_picture_file(path);
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, picture.width, picture.height);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    throw Error("cannot read background " + path.string() + ": out of memory");
  }
  // Flushed before the pixels are written directly and marked dirty afterwards, so cairo takes up
  // pixels it did not draw itself.
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  // Copied row by row because cairo's stride may be wider than width times four bytes, while the
  // Bitmap's words are packed; both hold premultiplied ARGB words.
  for (int y = 0; y < picture.height; ++y)
    std::copy_n(picture.argb.data() + static_cast<std::size_t>(y) * picture.width, picture.width,
                reinterpret_cast<std::uint32_t*>(data + static_cast<std::size_t>(y) * stride));
  cairo_surface_mark_dirty(s);
  slot = s;
  return slot;
}

// gauge points at one of the panel's loaded gauges; x, y, w and h are in the window's units.
struct Box {
  const LoadedGauge* gauge;
  double x, y, w, h;
};

// Where a placement's gauge is drawn: its own size without a width, its own
// proportions without a height.
Box placement_box(Renderer& renderer, const Panel& panel, const GaugePlacement& g) {
  // The first loaded gauge whose name matches the placement's module is used. A gauge of 200 by
  // 100 pixels placed with width 300 and no height gets height 300 * 100 / 200 = 150.
  for (const auto& loaded : panel.gauges()) {
    if (!same_name(loaded->name(), g.module)) continue;
    const auto [w, h] = renderer.gauge_size(*loaded);
    const double width = g.width ? *g.width : w;
    return {loaded.get(), g.x, g.y, width, g.height ? *g.height : width * h / w};
  }
  // Reached only when no loaded gauge matches the placement's module.
  throw Error("panel configuration line " + std::to_string(g.line) + ": gauge " + g.module + " is not loaded");
}

// The window's coordinate space (the gauges' units) and its picture's
// pixels at scale 1. A 2D window's gauges stand in its background picture's
// pixels; a virtual-cockpit texture maps size_mm onto pixel_size.
struct Geometry {
  double units_w, units_h;
  double pixels_w, pixels_h;
};

// The units come from size_mm for a virtual-cockpit texture that has one, else from the picture's
// size, else from size_mm, else from the union of the gauge boxes; the pixels equal the units
// except for a virtual-cockpit texture with a pixel_size.
Geometry geometry(Renderer& renderer, const Panel& panel, const PanelWindow& window) {
  std::optional<std::pair<double, double>> picture;
  if (window.background) {
    cairo_surface_t* bg = background_surface(*window.background);
    picture = {cairo_image_surface_get_width(bg), cairo_image_surface_get_height(bg)};
  }
  std::pair<double, double> units;
  if (window.virtual_cockpit && window.size_mm)
    units = *window.size_mm;
  else if (picture)
    units = *picture;
  else if (window.size_mm)
    units = *window.size_mm;
  else {
    // Starting at 1 by 1 keeps both units non-zero, so the unit-to-pixel scales never divide by
    // zero, even for a window without gauges; a gauge at (10, 20) of 100 by 50 makes the units 110
    // by 70.
    units = {1, 1};
    for (const GaugePlacement& g : window.gauges) {
      const Box b = placement_box(renderer, panel, g);
      units = {std::max(units.first, b.x + b.w), std::max(units.second, b.y + b.h)};
    }
  }
  // A texture with size_mm 500 by 250 and pixel_size 1024 by 512 gets 2.048 pixels a unit on each
  // axis.
  const auto pixels = window.virtual_cockpit && window.pixel_size ? *window.pixel_size : units;
  return {units.first, units.second, pixels.first, pixels.second};
}

// Checked before rounding so oversized sizes are refused before any surface exists; rounding is
// upward, so 100.2 gives 101 pixels.
std::pair<int, int> whole_pixels(double w, double h, const std::string& what) {
  check_picture_size(w, h, what);
  return {static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(h))};
}

}  // namespace

std::pair<int, int> window_size(Renderer& renderer, const Panel& panel, const PanelWindow& window) {
  const Geometry g = geometry(renderer, panel, window);
  return whole_pixels(g.pixels_w, g.pixels_h, "window " + window.section);
}

std::vector<WindowBox> window_boxes(Renderer& renderer, const Panel& panel, const PanelWindow& window) {
  const Geometry g = geometry(renderer, panel, window);
  // Unit-to-pixel factors; a 2D window whose units come from its picture gets 1 on both axes.
  const double sx = g.pixels_w / g.units_w, sy = g.pixels_h / g.units_h;
  std::vector<WindowBox> boxes;
  for (const GaugePlacement& placement : window.gauges) {
    const Box b = placement_box(renderer, panel, placement);
    boxes.push_back({b.gauge, b.x * sx, b.y * sy, b.w * sx, b.h * sy});
  }
  return boxes;
}

void draw_window(cairo_t* cr, Renderer& renderer, Panel& panel, const PanelWindow& window,
                 const RenderOptions& options) {
  const Geometry g = geometry(renderer, panel, window);
  cairo_save(cr);
  cairo_scale(cr, g.pixels_w / g.units_w, g.pixels_h / g.units_h);
  // The colour is given as bytes, divided by 255 for cairo.
  if (window.background_color) {
    const auto& c = *window.background_color;
    cairo_set_source_rgb(cr, c[0] / 255.0, c[1] / 255.0, c[2] / 255.0);
  } else if (!window.background) {
    cairo_set_source_rgb(cr, kPlainBackground[0], kPlainBackground[1], kPlainBackground[2]);
  }
  // A named colour is painted even under a picture, so the picture's transparent parts show that
  // colour.
  if (window.background_color || !window.background) cairo_paint(cr);
  if (window.background) {
    // Stretched over the window's space (a texture's picture may differ in size).
    cairo_surface_t* bg = background_surface(*window.background);
    cairo_save(cr);
    // Scales picture pixels onto the units; a 2D window takes its units from this same picture, so
    // there the factor is 1.
    cairo_scale(cr, g.units_w / cairo_image_surface_get_width(bg), g.units_h / cairo_image_surface_get_height(bg));
    cairo_set_source_surface(cr, bg, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
  }
  // Dimmed after the background and before the gauges are drawn.
  dim_at_night(cr, options);
  for (const GaugePlacement& placement : window.gauges) {
    const Box b = placement_box(renderer, panel, placement);
    // Each gauge is looked up again by placement_box and drawn in the window's units, which the
    // scale above turns into pixels.
    renderer.draw(cr, *b.gauge, b.x, b.y, b.w, b.h, options);
  }
  cairo_restore(cr);
}

std::string render_window_png(Renderer& renderer, Panel& panel, const PanelWindow& window, double scale,
                              const RenderOptions& options) {
  // The negated test also refuses a NaN scale.
  if (!(scale > 0) || scale > 16) throw Error("scale must be above 0 and at most 16");
  const Geometry g = geometry(renderer, panel, window);
  // The size is checked before the surface is created, so an oversized window allocates nothing.
  const auto [w, h] = whole_pixels(g.pixels_w * scale, g.pixels_h * scale, "window " + window.section);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, scale, scale);
  std::string bytes;
  // Any exception from drawing or encoding releases the context and surface before it is rethrown.
  try {
    draw_window(cr, renderer, panel, window, options);
    bytes = png_bytes(surface);
  } catch (...) {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    throw;
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return bytes;
}

}  // namespace host
