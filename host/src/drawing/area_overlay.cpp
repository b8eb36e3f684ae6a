#include "drawing/area_overlay.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>


namespace host {
namespace {

struct Colour {
  double r, g, b;
};

// Bright and unlike the gauges' own greens and whites; neighbours differ.
constexpr std::array kColours = {Colour{1.0, 0.2, 0.8}, Colour{0.1, 0.9, 1.0}, Colour{1.0, 0.85, 0.1},
                                 Colour{1.0, 0.45, 0.1}};

struct Box {
  double x, y, width, height;
  double right() const { return x + width; }
  double bottom() const { return y + height; }
};

double overlap(const Box& a, const Box& b) {
  const double w = std::min(a.right(), b.right()) - std::max(a.x, b.x);
  const double h = std::min(a.bottom(), b.bottom()) - std::max(a.y, b.y);
  return w > 0 && h > 0 ? w * h : 0;
}

bool inside(const Box& inner, const Box& outer) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.right() <= outer.right() && inner.bottom() <= outer.bottom();
}

// A length on the picture, in the gauge's pixels.
double picture_length(cairo_t* cr, double device_pixels) {
  double dx = device_pixels, dy = 0;
  cairo_device_to_user_distance(cr, &dx, &dy);
  return std::max(std::abs(dx), std::abs(dy));
}

void set_lettering(cairo_t* cr) {
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, picture_length(cr, 11));
}

class LabelPlacer {
 public:
  LabelPlacer(cairo_t* cr, const LoadedGauge& gauge) : cr_(cr), pad_(picture_length(cr, 2)) {
    for (const gauge::MOUSERECT* r : gauge.module().mouse_children())
      areas_.push_back({double(r->x), double(r->y), double(r->width), double(r->height)});
    double x0, y0, x1, y1;
    cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
    picture_ = {x0, y0, x1 - x0, y1 - y0};
    // Every area gets its number first, so a long name never crowds out a
    // neighbour's number; names then go wherever they fit cleanly.
    for (std::size_t i = 0; i < areas_.size(); ++i) labels_.push_back(place(i, std::to_string(i + 1)));
    for (std::size_t i = 0; i < areas_.size(); ++i) {
      const char* name = gauge.module().area_name(static_cast<int>(i) + 1);
      if (!name) continue;
      AreaLabel number = std::move(labels_[i]);
      labels_[i] = {};
      if (auto named = place_cleanly(i, std::to_string(i + 1) + " " + name))
        labels_[i] = std::move(*named);
      else
        labels_[i] = std::move(number);
    }
  }

  std::vector<AreaLabel> labels() && { return std::move(labels_); }

 private:
  // The band around a text, placed at (0, 0).
  AreaLabel shaped(std::size_t area, const std::string& text, bool named) const {
    cairo_text_extents_t e;
    cairo_text_extents(cr_, text.c_str(), &e);
    AreaLabel l{static_cast<int>(area) + 1, text, named};
    l.width = e.x_advance + pad_;
    // The digits set the band's top, so numbers line up; a name's
    // descenders may deepen it.
    cairo_text_extents_t digits;
    cairo_text_extents(cr_, "0123456789", &digits);
    const double top = digits.y_bearing, bottom = std::max(0.0, e.y_bearing + e.height);
    l.height = bottom - top + pad_;
    l.text_x = pad_ / 2;
    l.text_y = pad_ / 2 - top;
    return l;
  }

  // Corners inside the area first, then just outside it on every side.
  std::vector<Box> spots(const Box& a, double w, double h) const {
    const double g = pad_ / 2;
    const double cx = a.x + (a.width - w) / 2, cy = a.y + (a.height - h) / 2;
    return {{a.x + g, a.y + g, w, h},              {cx, cy, w, h},
            {a.x, a.y - h - g, w, h},              {a.x, a.bottom() + g, w, h},
            {a.right() + g, a.y, w, h},            {a.x - w - g, a.y, w, h},
            {a.right() - w, a.y - h - g, w, h},    {a.right() - w, a.bottom() + g, w, h},
            {cx, a.y - h - g, w, h},               {cx, a.bottom() + g, w, h},
            {a.right() + g, cy, w, h},             {a.x - w - g, cy, w, h},
            {a.right() + g, a.bottom() - h, w, h}, {a.x - w - g, a.bottom() - h, w, h}};
  }

  double over_labels(const Box& b) const {
    double sum = 0;
    for (const AreaLabel& l : labels_)
      if (!l.text.empty()) sum += overlap(b, {l.x, l.y, l.width, l.height});
    return sum;
  }

  double over_other_areas(std::size_t area, const Box& b) const {
    double sum = 0;
    for (std::size_t i = 0; i < areas_.size(); ++i)
      if (i != area) sum += overlap(b, areas_[i]);
    return sum;
  }

  // The first spot in the picture that touches no label and no other area.
  std::optional<AreaLabel> place_cleanly(std::size_t area, const std::string& text) const {
    AreaLabel l = shaped(area, text, true);
    for (const Box& b : spots(areas_[area], l.width, l.height)) {
      if (!inside(b, picture_) || over_labels(b) > 0 || over_other_areas(area, b) > 0) continue;
      l.x = b.x;
      l.y = b.y;
      return l;
    }
    return std::nullopt;
  }

  // The spot that covers the least of other labels, then of other areas;
  // spots past the picture's edge are pulled back inside it.
  AreaLabel place(std::size_t area, const std::string& text) const {
    AreaLabel l = shaped(area, text, false);
    double best = std::numeric_limits<double>::infinity();
    for (Box b : spots(areas_[area], l.width, l.height)) {
      b.x = std::clamp(b.x, picture_.x, std::max(picture_.x, picture_.right() - b.width));
      b.y = std::clamp(b.y, picture_.y, std::max(picture_.y, picture_.bottom() - b.height));
      // Covering a label hides it; covering an area only hides its outline.
      const double cost = over_labels(b) * 1000 + over_other_areas(area, b);
      if (cost < best) {
        best = cost;
        l.x = b.x;
        l.y = b.y;
      }
      if (cost == 0) break;
    }
    return l;
  }

  cairo_t* cr_;
  double pad_;
  Box picture_{};
  std::vector<Box> areas_;
  std::vector<AreaLabel> labels_;
};

}  // namespace

std::vector<AreaLabel> place_area_labels(cairo_t* cr, const LoadedGauge& gauge) {
  cairo_save(cr);
  set_lettering(cr);
  auto labels = LabelPlacer(cr, gauge).labels();
  cairo_restore(cr);
  return labels;
}

std::vector<AreaLabel> draw_area_overlay(cairo_t* cr, const LoadedGauge& gauge) {
  const auto& areas = gauge.module().mouse_children();
  const auto labels = place_area_labels(cr, gauge);
  cairo_save(cr);
  set_lettering(cr);
  cairo_set_line_width(cr, picture_length(cr, 2));
  for (std::size_t i = 0; i < areas.size(); ++i) {
    const gauge::MOUSERECT& r = *areas[i];
    const Colour c = kColours[i % kColours.size()];
    cairo_set_source_rgb(cr, c.r, c.g, c.b);
    cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    cairo_stroke(cr);
  }
  // Labels after every outline, so no outline crosses a label.
  for (const AreaLabel& l : labels) {
    const Colour c = kColours[static_cast<std::size_t>(l.area - 1) % kColours.size()];
    cairo_set_source_rgba(cr, 0, 0, 0, 0.75);
    cairo_rectangle(cr, l.x, l.y, l.width, l.height);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, c.r, c.g, c.b);
    cairo_move_to(cr, l.x + l.text_x, l.y + l.text_y);
    cairo_show_text(cr, l.text.c_str());
  }
  cairo_restore(cr);
  return labels;
}

}  // namespace host
