#include "host/area_overlay.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "host/area_names.h"

namespace host {
namespace {

struct Colour {
  double r, g, b;
};

// Bright and unlike the gauges' own greens and whites; neighbours differ.
constexpr std::array kColours = {Colour{1.0, 0.2, 0.8}, Colour{0.1, 0.9, 1.0}, Colour{1.0, 0.85, 0.1},
                                 Colour{1.0, 0.45, 0.1}};

// A length on the picture, in the gauge's pixels.
double picture_length(cairo_t* cr, double device_pixels) {
  double dx = device_pixels, dy = 0;
  cairo_device_to_user_distance(cr, &dx, &dy);
  return std::max(std::abs(dx), std::abs(dy));
}

}  // namespace

void draw_area_overlay(cairo_t* cr, const LoadedGauge& gauge) {
  const auto& areas = gauge.module().mouse_children();
  cairo_save(cr);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, picture_length(cr, 11));
  cairo_set_line_width(cr, picture_length(cr, 2));
  const double pad = picture_length(cr, 2);
  for (std::size_t i = 0; i < areas.size(); ++i) {
    const gauge::MOUSERECT& r = *areas[i];
    const Colour c = kColours[i % kColours.size()];
    cairo_set_source_rgb(cr, c.r, c.g, c.b);
    cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    cairo_stroke(cr);
  }
  // Labels after every outline, so no outline crosses a label.
  for (std::size_t i = 0; i < areas.size(); ++i) {
    const gauge::MOUSERECT& r = *areas[i];
    const Colour c = kColours[i % kColours.size()];
    const char* name = area_name(gauge.name(), static_cast<int>(i) + 1);
    const std::string label = std::to_string(i + 1) + (name ? std::string(" ") + name : std::string());
    cairo_text_extents_t extents;
    cairo_text_extents(cr, label.c_str(), &extents);
    // The label sits inside the box's top-left corner on a dark band.
    const double x = r.x + pad, baseline = r.y + pad - extents.y_bearing;
    cairo_set_source_rgba(cr, 0, 0, 0, 0.7);
    cairo_rectangle(cr, x - pad / 2, r.y + pad / 2, extents.x_advance + pad, extents.height + pad);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, c.r, c.g, c.b);
    cairo_move_to(cr, x, baseline);
    cairo_show_text(cr, label.c_str());
  }
  cairo_restore(cr);
}

}  // namespace host
