/*
 * Lays out a string element's text in its box and keeps each layout between frames. layout()
 * reduces the text to its shape (figures and leading spaces as '0'), so a readout whose digits
 * change keeps one size and pen position. It keys the cache by a hash of that shape with the
 * record's address and layout fields, measures at size 1 on a 1x1 scratch surface, and scales the
 * font so the capitals fill a share of the box height while the ink fits the box. ink() reuses
 * that layout to measure the actual text.
 */
#include "drawing/text_layout.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include <fontconfig/fontconfig.h>

#include "files/hash.h"
#include "fonts_conf.h"

namespace host {
namespace {

// A label-idiom text is hundreds of characters long; its label ends where
// the run of padding spaces begins.
constexpr std::size_t kLabelIdiomLength = 100;
// Only texts at least kLabelIdiomLength long are cut at the first occurrence of this run (see
// visible_text).
constexpr std::string_view kPaddingRun = "                ";
// Room kept between the ink and the box's left and right edges.
constexpr double kSideMargin = 0.5;

bool is_figure(char c) { return c >= '0' && c <= '9'; }

// The text's shape: figures and leading spaces as '0' (written into `out`).
std::string_view shape_of(std::string_view text, char* out, std::size_t capacity) {
  // Text longer than capacity is cut to it, so texts sharing their first capacity characters get
  // one shape.
  const std::size_t n = std::min(text.size(), capacity);
  bool leading = true;
  for (std::size_t i = 0; i < n; ++i) {
    const char c = text[i];
    // Once a non-space is seen, later spaces stay spaces: "  12 3" becomes "0000 0".
    leading = leading && c == ' ';
    out[i] = (leading || is_figure(c)) ? '0' : c;
  }
  return {out, n};
}

std::size_t leading_spaces(std::string_view text) {
  std::size_t n = 0;
  while (n < text.size() && text[n] == ' ') ++n;
  return n;
}

std::uint64_t hash_key(const gauge::ELEMENT_STRING& e, std::string_view shape, std::size_t skipped) {
  Fnv1a h;
  // The record's address and what of it decides the layout (a record
  // rebuilt at the same address must not reuse an old layout).
  h.add_word(reinterpret_cast<std::uintptr_t>(&e));
  // Position, then box size, packed as two 32-bit values per word.
  h.add_word(static_cast<std::uint32_t>(e.header.position.x) | std::uint64_t{static_cast<std::uint32_t>(e.header.position.y)} << 32);
  h.add_word(static_cast<std::uint32_t>(e.box_width) | std::uint64_t{static_cast<std::uint32_t>(e.box_height)} << 32);
  h.add_word(static_cast<std::uint32_t>(e.font_weight));
  h.add(std::string_view(e.font_name, strnlen(e.font_name, sizeof e.font_name)));
  // A zero byte between font name and shape keeps the two from running into each other.
  h.add_byte(0);
  h.add(shape);
  h.add_word(skipped);
  return h.value();
}

// A NUL-terminated copy for cairo, without touching the heap.
struct CString {
  char chars[512];
  explicit CString(std::string_view text) {
    // Text beyond 511 characters is cut; the last byte is kept for the terminator.
    const std::size_t n = std::min(text.size(), sizeof chars - 1);
    std::memcpy(chars, text.data(), n);
    chars[n] = '\0';
  }
};

cairo_text_extents_t extents(cairo_t* cr, std::string_view text) {
  cairo_text_extents_t e{};
  const CString c(text);
  cairo_text_extents(cr, c.chars, &e);
  return e;
}

}  // namespace

TextRect TextRect::intersect(const TextRect& other) const {
  const double left = std::max(x, other.x), top = std::max(y, other.y);
  const double r = std::min(right(), other.right()), b = std::min(bottom(), other.bottom());
  return {left, top, std::max(0.0, r - left), std::max(0.0, b - top)};
}

bool TextRect::overlaps(const TextRect& other) const { return !intersect(other).empty(); }

std::string_view visible_text(std::string_view text) {
  // A 120-character text "FUEL" followed by padding becomes "FUEL"; trailing spaces are then
  // trimmed from any text.
  if (text.size() >= kLabelIdiomLength) {
    const std::size_t field = text.find(kPaddingRun);
    if (field != std::string_view::npos) text = text.substr(0, field);
  }
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

void select_string_font(cairo_t* cr, const gauge::ELEMENT_STRING& e, double size) {
  const std::size_t length = strnlen(e.font_name, sizeof e.font_name);
  // An empty font name falls back to Arial; a name filling the whole field still fits with the
  // extra terminator byte.
  char face[sizeof e.font_name + 1] = "Arial";
  if (length > 0) {
    std::memcpy(face, e.font_name, length);
    face[length] = '\0';
  }
  cairo_select_font_face(cr, face, CAIRO_FONT_SLANT_NORMAL,
                         e.font_weight >= 600 ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  // Unhinted metrics: the same layout at every scale the panel is drawn at.
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
  cairo_set_font_size(cr, size);
}

void load_font_mapping() {
  // The embedded configuration is parsed into the current fontconfig configuration once per
  // process, on the first call.
  static const bool loaded = [] {
    FcConfig* config = FcConfigGetCurrent();
    FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kFontsConf), FcTrue);
    return true;
  }();
  (void)loaded;
}

TextLayouts::TextLayouts()
    : scratch_surface_(cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1)), scratch_(cairo_create(scratch_surface_)) {
  load_font_mapping();
}

TextLayouts::~TextLayouts() {
  cairo_destroy(scratch_);
  cairo_surface_destroy(scratch_surface_);
}

const TextLayout& TextLayouts::layout(const gauge::ELEMENT_STRING& e, std::string_view text, const TextRect& gauge) {
  char shape_chars[512];
  const std::string_view shape = shape_of(text, shape_chars, sizeof shape_chars);
  const std::size_t skipped = leading_spaces(text);
  const std::uint64_t key = hash_key(e, shape, skipped);
  // A cached layout is reused only for the same gauge rectangle; otherwise it is laid out again
  // and replaces the entry.
  if (auto it = layouts_.find(key); it != layouts_.end()) {
    const TextRect& g = it->second.gauge;
    if (g.x == gauge.x && g.y == gauge.y && g.width == gauge.width && g.height == gauge.height)
      return it->second.layout;
  }

  TextLayout l;
  const TextRect record{static_cast<double>(e.header.position.x), static_cast<double>(e.header.position.y),
                        static_cast<double>(e.box_width), static_cast<double>(e.box_height)};
  // An empty gauge rectangle means no cutting; an empty box after cutting is stored without
  // measuring.
  l.box = gauge.empty() ? record : record.intersect(gauge);
  if (!l.box.empty()) {
    // Measured at size 1; everything scales with the size.
    select_string_font(scratch_, e, 1.0);
    const cairo_text_extents_t figure = extents(scratch_, "0");
    // 0.7 of the size is used as the cap height when the figure "0" has no ink height.
    const double cap = figure.height > 0 ? figure.height : 0.7;
    const cairo_text_extents_t ink = extents(scratch_, shape);
    const double ink_left = std::min(0.0, ink.x_bearing);
    const double ink_width = std::max(ink.x_bearing + ink.width, ink.x_advance) - ink_left;

    double size = kCapShareOfBox * record.height / cap;
    // With a box 40 wide and ink 10 wide at size 1, the width limit is (40 - 2 * 0.5) / 10 = 3.9;
    // each limit can only lower the size.
    if (ink_width > 0) size = std::min(size, (l.box.width - 2 * kSideMargin) / ink_width);
    if (ink.height > 0) size = std::min(size, l.box.height / ink.height);
    l.size = std::max(0.0, size);

    l.skipped = skipped;
    // Leading spaces are not drawn; the pen moves one figure's advance per skipped space, matching
    // the shape in which they were measured as '0'.
    l.pen_x = l.box.x + kSideMargin - ink_left * l.size + skipped * figure.x_advance * l.size;
    // Centres the cap height: the baseline lies half of the box height plus half the scaled cap
    // height below the box top.
    l.baseline = l.box.y + (l.box.height + cap * l.size) / 2;
    // Glyphs taller than the capitals ("|", "/") stay inside the box.
    const double top = l.baseline + ink.y_bearing * l.size, bottom = top + ink.height * l.size;
    if (top < l.box.y) l.baseline += l.box.y - top;
    else if (bottom > l.box.bottom()) l.baseline -= bottom - l.box.bottom();
  }
  auto& slot = layouts_[key];
  slot = {l, gauge};
  return slot.layout;
}

TextRect TextLayouts::ink(const gauge::ELEMENT_STRING& e, std::string_view text, const TextRect& gauge) {
  const TextLayout l = layout(e, text, gauge);
  // No size, or a text made only of its leading spaces, gives an empty rectangle.
  if (l.size <= 0 || text.size() <= l.skipped) return {};
  select_string_font(scratch_, e, l.size);
  // The real text, not its shape, is measured at the laid-out size and placed relative to the pen
  // and baseline.
  const cairo_text_extents_t ink = extents(scratch_, text.substr(l.skipped));
  if (ink.width <= 0 || ink.height <= 0) return {};
  return {l.pen_x + ink.x_bearing, l.baseline + ink.y_bearing, ink.width, ink.height};
}

}  // namespace host
