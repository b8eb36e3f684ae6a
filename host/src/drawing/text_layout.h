// Where and how large a string element's text is drawn.
//
// The string records carry no font size, and every one carries the same
// text flags (0x4240). The host reads those flags as one alignment: a single
// line, start-aligned at the box's left edge, its capitals and figures
// centred on the box's middle line. The box is the record's box cut to the
// gauge's own rectangle (several boxes reach past the gauge's right edge).
//
// Size: capitals stand a fixed share of the box height, so strings of one
// row look alike; when the element's widest text does not fit the box's
// width at that size, the size shrinks until it does. The widest text of a
// shape is its text with every figure and every leading space taken as the
// face's "0" (figures are the same width in the faces used), so one size
// holds for every value a readout shows with the same number of places,
// and it is worked out once per element and shape.
//
// What is visible: a label-idiom text (a label, then a number padded to a
// field of hundreds of characters, of which the box only ever shows the
// label) is measured and placed by its label alone. Leading spaces of a
// padded number keep the figures' width, so right-aligned digits stay put.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "gauge/records.h"

namespace host {

struct TextRect {
  double x = 0, y = 0, width = 0, height = 0;
  double right() const { return x + width; }
  double bottom() const { return y + height; }
  bool empty() const { return width <= 0 || height <= 0; }
  TextRect intersect(const TextRect& other) const;
  bool overlaps(const TextRect& other) const;
};

// Capitals' height as a share of the box height.
inline constexpr double kCapShareOfBox = 0.45;

// The part of a string's text that shows: the label of the label idiom,
// else the text; trailing spaces dropped.
std::string_view visible_text(std::string_view text);

struct TextLayout {
  double size = 0;          // font size, gauge pixels
  double baseline = 0;      // y of the baseline
  double pen_x = 0;         // x where the first glyph after the leading spaces starts
  std::size_t skipped = 0;  // leading spaces drawn as figure-wide gaps
  TextRect box;             // the record box cut to the gauge
};

// Layouts of one module's string elements, worked out once per element and
// text shape and kept for the module's load.
class TextLayouts {
 public:
  TextLayouts();
  ~TextLayouts();
  TextLayouts(const TextLayouts&) = delete;
  TextLayouts& operator=(const TextLayouts&) = delete;

  // `gauge` is the gauge's own rectangle (empty when unknown: no cut).
  const TextLayout& layout(const gauge::ELEMENT_STRING& element, std::string_view text, const TextRect& gauge);
  // Where the text's ink lands, unclipped (for checks of the drawing).
  TextRect ink(const gauge::ELEMENT_STRING& element, std::string_view text, const TextRect& gauge);

 private:
  struct Entry {
    TextLayout layout;
    TextRect gauge;
  };
  cairo_surface_t* scratch_surface_;
  cairo_t* scratch_;
  std::unordered_map<std::uint64_t, Entry> layouts_;
};

// Adds the project's face mapping (host/fonts/fonts.conf) to fontconfig,
// once per process.
void load_font_mapping();

// Selects the element's face (family and weight) and size on `cr`, with
// metrics that do not depend on the drawing scale.
void select_string_font(cairo_t* cr, const gauge::ELEMENT_STRING& element, double size);

}  // namespace host
