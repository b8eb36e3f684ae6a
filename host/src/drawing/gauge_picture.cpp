/*
 * Keeps one gauge's drawing as a device-resolution ARGB32 picture between frames and redraws only
 * what its elements' changes need. update() finds the lowest element whose shown state differs and
 * copies the unchanged layers below it from static_layers_ or recent_layers_. It draws the rest on
 * top, and replaces each settled run of never-changed one-pass elements with pixels kept from
 * build_group(). Each drawing alternates between picture_ and previous_, so difference() can bound
 * the changed pixels. remember() stores what was drawn in shown_ and texts_, and differs()
 * compares against it on the next call. redraw_whole() draws everything in place and sets stale_
 * so the following update repaints.
 */
#include "drawing/gauge_picture.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>

#include "drawing/elements.h"
#include "drawing/pixel_math.h"
#include "gauge/text.h"

namespace host {
namespace {

// Bit for bit, so that a value that stays NaN counts as unchanged.
bool same(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

cairo_surface_t* new_picture(const DevicePlacement& p) {
  return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, p.width, p.height);
}

// Both surfaces must share height and stride, as surfaces made from the same placement do.
// Flushing before the raw copy and marking dirty after keep cairo's view of the pixels consistent.
void copy_pixels(cairo_surface_t* from, cairo_surface_t* to) {
  cairo_surface_flush(from);
  cairo_surface_flush(to);
  const auto bytes = static_cast<std::size_t>(cairo_image_surface_get_stride(from)) *
                     static_cast<std::size_t>(cairo_image_surface_get_height(from));
  std::memcpy(cairo_image_surface_get_data(to), cairo_image_surface_get_data(from), bytes);
  cairo_surface_mark_dirty(to);
}

// The smallest box holding every pixel that differs between two pictures
// of the same size.
PixelBox difference(cairo_surface_t* a, cairo_surface_t* b) {
  const int w = cairo_image_surface_get_width(a), h = cairo_image_surface_get_height(a);
  const auto stride = static_cast<std::size_t>(cairo_image_surface_get_stride(a));
  const unsigned char* pa = cairo_image_surface_get_data(a);
  const unsigned char* pb = cairo_image_surface_get_data(b);
  const auto row = [&](const unsigned char* p, int y) { return reinterpret_cast<const std::uint32_t*>(p + y * stride); };
  const auto row_bytes = static_cast<std::size_t>(w) * 4;
  // Rows are compared whole first. If no row differs the box is empty. Otherwise the bottom scan
  // cannot pass `top`, because that row is known to differ.
  int top = 0, bottom = h - 1;
  while (top < h && std::memcmp(row(pa, top), row(pb, top), row_bytes) == 0) ++top;
  if (top == h) return {};
  while (std::memcmp(row(pa, bottom), row(pb, bottom), row_bytes) == 0) --bottom;
  // `left` and `right` only widen across rows, and each scan stops at the bound found so far. They
  // end as the minimum first and maximum last differing column over rows top..bottom.
  int left = w, right = -1;
  for (int y = top; y <= bottom; ++y) {
    const std::uint32_t *ra = row(pa, y), *rb = row(pb, y);
    int x = 0;
    while (x < left && ra[x] == rb[x]) ++x;
    left = x;
    int r = w - 1;
    while (r > right && ra[r] == rb[r]) --r;
    right = r;
  }
  // Example: differences at (10..12, row 3) and (8..9, row 5) give left 8, right 12, top 3, bottom
  // 5, so the box is {8, 3, 5, 3}.
  return {left, top, right - left + 1, bottom - top + 1};
}

// Atomic and starting at 1, so each picture made in the process gets a distinct nonzero id, even
// across threads.
std::uint64_t next_picture_id() {
  static std::atomic<std::uint64_t> next{1};
  return next++;
}

void clear(cairo_surface_t* s) {
  cairo_surface_flush(s);
  const auto bytes =
      static_cast<std::size_t>(cairo_image_surface_get_stride(s)) * static_cast<std::size_t>(cairo_image_surface_get_height(s));
  std::memset(cairo_image_surface_get_data(s), 0, bytes);
  cairo_surface_mark_dirty(s);
}

}  // namespace

// Only axis-aligned, unflipped transforms with positive box and gauge sizes are accepted. Any
// shear or non-positive scale returns false.
bool device_placement(cairo_t* cr, double x, double y, double width, double height, int gauge_width,
                      int gauge_height, DevicePlacement& out) {
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  if (m.xy != 0 || m.yx != 0 || !(m.xx > 0) || !(m.yy > 0) || !(width > 0) || !(height > 0)) return false;
  if (gauge_width <= 0 || gauge_height <= 0) return false;
  const double left = m.xx * x + m.x0, top = m.yy * y + m.y0;
  const double right = left + m.xx * width, bottom = top + m.yy * height;
  // Boxes wider or taller than kLargest device pixels, or lying more than 1e9 away, are refused,
  // which also keeps the int casts below in range.
  constexpr double kLargest = 16384;  // device pixels a kept picture may span
  if (!std::isfinite(left) || !std::isfinite(top) || right - left > kLargest || bottom - top > kLargest ||
      std::abs(left) > 1e9 || std::abs(top) > 1e9)
    return false;
  // Example: xx 2, x0 0.5, x 10, width 30 gives left 20.5 and right 80.5, so out.left 20,
  // out.width 61, shift_x 0.5. With gauge_width 120, scale_x is 60 / 120 = 0.5.
  out.left = static_cast<int>(std::floor(left));
  out.top = static_cast<int>(std::floor(top));
  out.width = static_cast<int>(std::ceil(right)) - out.left;
  out.height = static_cast<int>(std::ceil(bottom)) - out.top;
  out.shift_x = left - out.left;
  out.shift_y = top - out.top;
  out.scale_x = m.xx * width / gauge_width;
  out.scale_y = m.yy * height / gauge_height;
  out.gauge_width = gauge_width;
  out.gauge_height = gauge_height;
  return out.width > 0 && out.height > 0;
}

// shown_ starts with default values, so the first comparison after drawing reflects real states.
// ever_changed_ starts all zero.
GaugePicture::GaugePicture(const DevicePlacement& place, std::span<const ElementState> elements,
                           const RenderOptions& options)
    : place_(place),
      options_(options),
      id_(next_picture_id()),
      picture_(new_picture(place)),
      shown_(elements.size()),
      ever_changed_(elements.size()) {
  // Each string element gets its own fixed slot of kHostTextCapacity chars in texts_. Every other
  // element keeps text -1 and never has its text compared.
  std::int32_t texts = 0;
  for (std::size_t i = 0; i < elements.size(); ++i)
    if (elements[i].element && elements[i].element->element_type == gauge::kString) {
      shown_[i].text = texts;
      texts += static_cast<std::int32_t>(gauge::kHostTextCapacity);
    }
  texts_.assign(static_cast<std::size_t>(texts), '\0');
}

GaugePicture::~GaugePicture() {
  cairo_surface_destroy(picture_);
  for (cairo_surface_t* layers : {previous_, static_layers_, recent_layers_})
    if (layers) cairo_surface_destroy(layers);
}

bool GaugePicture::differs(const ElementState& now, std::size_t i) const {
  const Shown& then = shown_[i];
  // An element with no definition counts as unchanged. Doubles are compared bit for bit through
  // same().
  if (!now.element) return false;
  if (now.element->image_flags != then.flags || now.evaluated != then.evaluated || !same(now.value, then.value) ||
      !same(now.x, then.x) || !same(now.y, then.y) || !same(now.rotation, then.rotation))
    return true;
  if (then.text >= 0) {
    const char* text = now.text();
    const char* kept = texts_.data() + then.text;
    // A null text matches only an empty kept slot. Otherwise at most kHostTextCapacity chars are
    // compared.
    if (text ? std::strncmp(text, kept, gauge::kHostTextCapacity) != 0 : kept[0] != '\0') return true;
  }
  return false;
}

// Returns the first differing index, or elements.size() when nothing differs.
std::size_t GaugePicture::lowest_change(std::span<const ElementState> elements) const {
  for (std::size_t i = 0; i < elements.size(); ++i)
    if (differs(elements[i], i)) return i;
  return elements.size();
}

void GaugePicture::remember(std::span<const ElementState> elements) {
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const ElementState& now = elements[i];
    Shown& then = shown_[i];
    if (!now.element) continue;
    then.flags = now.element->image_flags;
    then.evaluated = now.evaluated;
    then.value = now.value, then.x = now.x, then.y = now.y, then.rotation = now.rotation;
    if (then.text >= 0) {
      const char* text = now.text();
      char* kept = texts_.data() + then.text;
      if (text) {
        // Copies at most capacity - 1 chars and always terminates, so a long text is kept
        // truncated.
        std::strncpy(kept, text, gauge::kHostTextCapacity - 1);
        kept[gauge::kHostTextCapacity - 1] = '\0';
      } else {
        kept[0] = '\0';
      }
    }
  }
}

void GaugePicture::draw_layers(cairo_t* cr, std::span<const ElementState> elements, const ImageSet& images,
                               std::size_t from, std::size_t to) const {
  // Shifts by the sub-pixel offset and scales into gauge pixels, then clips to the gauge
  // rectangle. known_clip gives the same rectangle in the picture's device pixels.
  cairo_translate(cr, place_.shift_x, place_.shift_y);
  cairo_scale(cr, place_.scale_x, place_.scale_y);
  cairo_rectangle(cr, 0, 0, place_.gauge_width, place_.gauge_height);
  cairo_clip(cr);
  // The picture's own surface, clipped to the gauge and nothing else.
  const DeviceClip clip{place_.shift_x, place_.shift_y, place_.shift_x + place_.gauge_width * place_.scale_x,
                        place_.shift_y + place_.gauge_height * place_.scale_y};
  RenderOptions options = options_;
  options.known_clip = &clip;
  draw_elements(cr, elements, images, options, from, to);
}

void GaugePicture::redraw_whole(std::span<const ElementState> elements, const ImageSet& images) {
  // A blank surface is already clear, so clearing is skipped.
  if (!blank()) clear(picture_);
  cairo_t* cr = cairo_create(picture_);
  draw_layers(cr, elements, images, 0, elements.size());
  finish_drawing(cr);
  cairo_surface_flush(picture_);
  // The picture may show other states than those remembered.
  stale_ = true;
  // The surface is overwritten in place, so previous_ no longer holds the picture before.
  // changed() reports the whole picture.
  previous_is_before_ = false;
  changed_ = {0, 0, place_.width, place_.height};
  ++drawings_;
}

void GaugePicture::swap_surfaces() {
  // The older surface is created on the first change and then reused. picture_ becomes the one to
  // draw into, and previous_ keeps the last drawing to compare against.
  if (!previous_) previous_ = new_picture(place_);
  std::swap(picture_, previous_);
}

void GaugePicture::draw_onto(cairo_surface_t* target, std::span<const ElementState> elements, const ImageSet& images,
                             std::size_t from, std::size_t to) const {
  // An empty or reversed range creates no cairo context.
  if (from >= to) return;
  cairo_t* cr = cairo_create(target);
  draw_layers(cr, elements, images, from, to);
  finish_drawing(cr);
}

bool GaugePicture::update(std::span<const ElementState> elements, const ImageSet& images) {
  // Before the first drawing everything is drawn from element 0. After it, drawing starts at the
  // lowest element whose state differs.
  std::size_t changed = drawn_ ? lowest_change(elements) : 0;
  if (changed == elements.size() && drawn_) {
    if (!stale_) return false;
    // No element differs, but a whole redraw painted over the kept state. Redrawing starts above
    // the highest kept layers, so only the top part is drawn again.
    changed = std::max(static_count_, recent_count_);  // what the whole drawing painted over
  } else if (drawn_) {
    // Marks every element from the lowest change up that differs now. This narrows both the static
    // layers and the runs eligible for groups.
    for (std::size_t i = changed; i < elements.size(); ++i) ever_changed_[i] |= differs(elements[i], i);
  }
  const bool first = !drawn_;
  bool was_blank = blank();
  if (drawn_) {
    // After a swap the new picture_ is blank only if previous_ did not exist yet, i.e. the surface
    // is freshly created.
    was_blank = !previous_;  // a surface made just now is clear
    swap_surfaces();
  }
  stale_ = false;
  // The static layers are built at the first change and rebuilt only when a change reaches below
  // them. So static_count_ never grows and equals the lowest change index seen since then.
  if (drawn_ && (!static_layers_ || changed < static_count_)) {
    // Everything below the lowest change stays put from now on.
    if (!static_layers_) static_layers_ = new_picture(place_);
    clear(static_layers_);
    draw_onto(static_layers_, elements, images, 0, changed);
    static_count_ = changed;
  }
  // The recent layers: everything below this update's lowest change, made
  // from the static layers or grown from the last ones, so that a gauge
  // whose low elements rest for a while is not drawn whole each time its
  // upper ones change.
  if (changed < recent_count_) recent_count_ = 0;  // they hold an element that changed
  // Example: static_count_ 3, recent_count_ 7, change at 9: elements 7..8 are added to the recent
  // layers and drawing starts at 9. A later change at 5 resets them, and they are copied from
  // static and grown by 3..4.
  cairo_surface_t* base = nullptr;
  std::size_t from = 0;
  // Recent layers are used only when the change lies above the static layers. When it equals
  // static_count_, the static layers serve as the base directly.
  if (static_layers_ && changed > static_count_) {
    if (!recent_layers_) recent_layers_ = new_picture(place_);
    // A count below static_count_ (including 0 after a reset) means they must first be refilled
    // from the static layers.
    if (recent_count_ < static_count_) {
      copy_pixels(static_layers_, recent_layers_);
      recent_count_ = static_count_;
    }
    draw_onto(recent_layers_, elements, images, recent_count_, changed);
    recent_count_ = changed;
    base = recent_layers_, from = recent_count_;
  } else if (static_layers_) {
    base = static_layers_, from = static_count_;
  }
  // Without a base layer, a surface that already holds pixels is cleared before drawing from
  // element 0.
  if (base) {
    copy_pixels(base, picture_);
  } else if (!was_blank) {
    clear(picture_);
  }
  // Groups are revised only after the first drawing, since ever_changed_ is meaningless before it.
  // groups_ must be sorted by `from` for the loop below.
  if (drawn_) prepare_groups(elements, images, from);
  for (const KeptGroup& group : groups_) {
    // Groups starting below `from` are already contained in the base layers.
    if (group.from < from) continue;
    draw_onto(picture_, elements, images, from, group.from);
    // apply_group writes pixels directly, so cairo's drawing must be flushed first.
    cairo_surface_flush(picture_);
    apply_group(group);
    from = group.to;
  }
  draw_onto(picture_, elements, images, from, elements.size());
  cairo_surface_flush(picture_);
  remember(elements);
  drawn_ = true;
  // The first drawing reports the whole picture. Later ones report the box where picture_ differs
  // from previous_, which is the surface drawn just before.
  changed_ = first ? PixelBox{0, 0, place_.width, place_.height} : difference(picture_, previous_);
  previous_is_before_ = !first;
  ++drawings_;
  return true;
}

namespace {

// Drawn in one compositing pass (its own pixels OVER the picture), so that
// where it is neither opaque nor clear its pixels can be composited later.
bool drawn_in_one_pass(const ElementState& s, const RenderOptions& options) {
  // Elements that draw nothing never break a run.
  if (!s.element || s.hidden() || !s.evaluated) return true;  // draws nothing
  if (options.night) return false;  // unlit elements go through a group
  // Only these four types count as drawn in one pass. Every other type ends a run.
  switch (s.element->element_type) {
    case gauge::kStaticImage:
    case gauge::kNeedle:
    case gauge::kSlider:
    case gauge::kIcon:
      return true;
    default:
      return false;
  }
}

std::uint32_t* pixel_row(cairo_surface_t* s, int y) {
  return reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s) +
                                          static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(s));
}

}  // namespace

void GaugePicture::prepare_groups(std::span<const ElementState> elements, const ImageSet& images,
                                  std::size_t from) {
  // The runs wanted now: never changed, drawn in one pass, something shown.
  using Range = std::pair<std::size_t, std::size_t>;
  // Scans from `from` for maximal runs of never-changed, one-pass elements. A run is wanted only
  // if at least one element in it actually shows and it has not been refused before.
  std::vector<Range> wanted;
  for (std::size_t i = from; i < elements.size();) {
    std::size_t end = i;
    bool shows = false;
    while (end < elements.size() && !ever_changed_[end] && drawn_in_one_pass(elements[end], options_)) {
      shows |= elements[end].element && !elements[end].hidden() && elements[end].evaluated;
      ++end;
    }
    if (shows && std::find(refused_.begin(), refused_.end(), Range(i, end)) == refused_.end())
      wanted.emplace_back(i, end);
    // When element i itself ends the run, end equals i, and the scan moves on by one.
    i = std::max(end, i + 1);
  }
  const auto is_wanted = [&](const Range& r) { return std::find(wanted.begin(), wanted.end(), r) != wanted.end(); };
  // Groups below `from` lie in the kept layers, unused this time but still good.
  std::erase_if(groups_, [&](const KeptGroup& g) { return g.to > from && !is_wanted({g.from, g.to}); });
  // A run that stops being wanted, even for one update, loses its settling count and starts again
  // from zero.
  std::erase_if(settling_, [&](const auto& s) { return !is_wanted(s.first); });
  // A run is kept once it has lasted a few updates, so that the first
  // frames of a flight, in which runs split as more elements move, make
  // no groups soon dropped.
  constexpr int kSettled = 4;
  for (const Range& range : wanted) {
    // A run already kept as a group, identified by its start, is not counted again.
    if (std::any_of(groups_.begin(), groups_.end(), [&](const KeptGroup& g) { return g.from == range.first; }))
      continue;
    auto s = std::find_if(settling_.begin(), settling_.end(), [&](const auto& s) { return s.first == range; });
    if (s == settling_.end()) s = settling_.insert(settling_.end(), {range, 0});
    // Example: a run wanted in four consecutive updates reaches counts 1, 2, 3 and 4, and is built
    // on the fourth.
    if (++s->second < kSettled) continue;
    settling_.erase(s);
    KeptGroup group{.from = range.first, .to = range.second};
    // A run that fails to compose exactly is recorded in refused_ and is never wanted again.
    if (build_group(group, elements, images))
      groups_.push_back(std::move(group));
    else
      refused_.push_back(range);
  }
  std::sort(groups_.begin(), groups_.end(), [](const KeptGroup& a, const KeptGroup& b) { return a.from < b.from; });
}

// Draws the group's elements one by one and all together over a clear and
// over a white picture, sorts the pixels, and checks that composing each
// element's own pixels gives both drawings exactly.
bool GaugePicture::build_group(KeptGroup& group, std::span<const ElementState> elements,
                               const ImageSet& images) const {
  // Each element gets its own surface, and the whole run is drawn once over clear and once over
  // white. Composing the own pixels must reproduce both drawings exactly.
  std::vector<cairo_surface_t*> own;
  cairo_surface_t* on_clear = new_picture(place_);
  cairo_surface_t* on_white = new_picture(place_);
  const auto release = [&] {
    for (cairo_surface_t* s : own) cairo_surface_destroy(s);
    cairo_surface_destroy(on_clear);
    cairo_surface_destroy(on_white);
  };
  // If drawing throws, every surface made so far is destroyed before rethrowing.
  try {
    for (std::size_t i = group.from; i < group.to; ++i) {
      own.push_back(new_picture(place_));
      draw_onto(own.back(), elements, images, i, i + 1);
      cairo_surface_flush(own.back());
    }
    draw_onto(on_clear, elements, images, group.from, group.to);
    cairo_surface_flush(on_clear);
    cairo_surface_flush(on_white);
    // Filling every byte with 0xFF makes each premultiplied ARGB32 pixel opaque white.
    std::memset(cairo_image_surface_get_data(on_white), 0xFF,
                static_cast<std::size_t>(cairo_image_surface_get_stride(on_white)) * place_.height);
    cairo_surface_mark_dirty(on_white);
    draw_onto(on_white, elements, images, group.from, group.to);
    cairo_surface_flush(on_white);
  } catch (...) {
    release();
    throw;
  }
  std::vector<const std::uint32_t*> rows(own.size());
  bool exact = true;
  for (int y = 0; y < place_.height && exact; ++y) {
    for (std::size_t k = 0; k < own.size(); ++k) rows[k] = pixel_row(own[k], y);
    const std::uint32_t* clear_row = pixel_row(on_clear, y);
    const std::uint32_t* white_row = pixel_row(on_white, y);
    for (int x = 0; x < place_.width; ++x) {
      // Per pixel, each element's own pixel is composed with over(), lowest first, onto clear and
      // onto white. Zero pixels add nothing and are skipped.
      bool opaque = false, clear = true;
      std::uint32_t over_clear = 0, over_white = 0xFFFFFFFFu;
      for (const std::uint32_t* row : rows) {
        const std::uint32_t p = row[x];
        if (p == 0) continue;
        // Any fully opaque layer makes the result independent of what lies below. Such a pixel can
        // be stored as its drawing over clear.
        opaque |= (p >> 24) == 0xFF;
        clear = false;
        over_clear = over(p, over_clear), over_white = over(p, over_white);
      }
      // A single mismatch in either drawing stops the whole scan, and the group is refused.
      if (over_clear != clear_row[x] || over_white != white_row[x]) {
        exact = false;
        break;
      }
      // Pixels that every element leaves clear get no run, so whatever the picture holds below
      // stays.
      if (clear) continue;
      auto& runs = group.runs;
      // A new run starts on a new row, a change between opaque and blended, or a gap in x. Each
      // run starts at width 0 and grows one pixel at a time.
      if (runs.empty() || runs.back().y != y || runs.back().blended == opaque || runs.back().x + runs.back().width != x)
        runs.push_back({y, x, 0, !opaque});
      ++runs.back().width;
      // Opaque pixels store one value. Blended ones store every element's pixel in order, zeros
      // included, so apply_group can step by a fixed count per pixel.
      if (opaque)
        group.pixels.push_back(clear_row[x]);
      else
        for (const std::uint32_t* row : rows) group.pixels.push_back(row[x]);
    }
  }
  release();
  return exact;
}

void GaugePicture::apply_group(const KeptGroup& group) {
  // Reads group.pixels in the order build_group wrote them. Each opaque run consumes `width`
  // values, and each blended run consumes `width` times `layers` values.
  const std::size_t layers = group.to - group.from;
  const std::uint32_t* pixels = group.pixels.data();
  for (const KeptGroup::Run& run : group.runs) {
    std::uint32_t* out = pixel_row(picture_, run.y) + run.x;
    if (!run.blended) {
      std::memcpy(out, pixels, static_cast<std::size_t>(run.width) * 4);
      pixels += run.width;
      continue;
    }
    // Each stored layer pixel is composed with over() onto the pixel already in the picture, from
    // the lowest element up.
    for (int i = 0; i < run.width; ++i, pixels += layers) {
      std::uint32_t d = out[i];
      for (std::size_t k = 0; k < layers; ++k) d = over(pixels[k], d);
      out[i] = d;
    }
  }
  // The pixels were written directly, so cairo is told they changed.
  cairo_surface_mark_dirty(picture_);
}

}  // namespace host
