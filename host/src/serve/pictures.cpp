/*
 * Serves a panel's gauges as pictures: the gauge boxes of a window, a PNG of a window drawn
 * without its gauges, a row layout of every gauge, and a PictureTracker that redraws each
 * placement and collects the rectangles that changed. The tracker keeps one Kept record per
 * placement, at the same index as the placement. draw refreshes each record from the renderer and
 * grows its changed box. take_changes copies out the clipped changed pixels and records what it
 * took, while whole and png copy entire pictures. All of these read through picture pointers saved
 * by the latest draw, so they are called after a draw.
 */
#include "serve/pictures.h"

#include <cairo.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "files/error.h"
#include "serve/request_fields.h"
#include "drawing/panel_window.h"

namespace host::serve {
namespace {

// Pixels left of the first gauge, above every gauge and between two neighbours in the side-by-side
// layout.
constexpr double kSideBySideGap = 8;

// The picture as PNG; the surface is freed whatever happens.
std::string png_and_free(cairo_surface_t* surface) {
  // The deleter destroys the surface when this function returns, and also when png_bytes throws.
  const std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> owner(surface, cairo_surface_destroy);
  return png_bytes(surface);
}

}  // namespace

std::vector<Placement> place_window(Renderer& renderer, Panel& panel, const PanelWindow& window) {
  std::vector<Placement> out;
  // A placement's position in this list is its index in PictureTracker and in the per-placement
  // calls.
  for (const WindowBox& b : window_boxes(renderer, panel, window)) out.push_back({b.gauge->name(), b.x, b.y, b.width, b.height});
  return out;
}

std::string background_png(Renderer& renderer, Panel& panel, const PanelWindow& window, bool night) {
  // The copy keeps everything but the gauges, so draw_window paints only the background. The size
  // is still taken from the full window, so the background lines up with the gauges placed on it.
  PanelWindow empty = window;
  empty.gauges.clear();
  const auto [w, h] = window_size(renderer, panel, window);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(surface);
  draw_window(cr, renderer, panel, empty, {.night = night});
  // The context is released before the surface is encoded and freed.
  cairo_destroy(cr);
  return png_and_free(surface);
}

PanelWindow side_by_side_window(Renderer& renderer, Panel& panel) {
  PanelWindow window;
  window.section = "Window00";
  // For gauges of 100x50 and 60x80, the first goes at x=8 and the second at x=8+100+8=116, both at
  // y=8. Each entry uses the gauge's name as both module and gauge.
  double x = kSideBySideGap;
  for (const auto& g : panel.gauges()) {
    const auto [w, h] = renderer.gauge_size(*g);
    window.gauges.push_back({.module = g->name(), .gauge = g->name(), .x = x, .y = kSideBySideGap,
                             .width = static_cast<double>(w), .height = static_cast<double>(h)});
    x += w + kSideBySideGap;
  }
  return window;
}

namespace {

int pixels_of(double length) { return std::max(1, static_cast<int>(std::lround(length))); }

std::vector<std::uint32_t> copy_pixels(cairo_surface_t* s, const PixelBox& box) {
  // Flushing makes any pending cairo drawing visible in the raw data read below.
  cairo_surface_flush(s);
  const auto stride = static_cast<std::size_t>(cairo_image_surface_get_stride(s));
  const unsigned char* data = cairo_image_surface_get_data(s);
  std::vector<std::uint32_t> out(static_cast<std::size_t>(box.width) * box.height);
  // Rows are copied one at a time because the stride may exceed width*4 (4 bytes per ARGB32
  // pixel). For a box {x=10, y=5, width=3, height=2}, row 5 gives 12 bytes starting at byte 40 of
  // that row, then row 6 gives the same. The box must lie inside the surface, so callers pass
  // boxes from whole_of or clipped.
  for (int y = 0; y < box.height; ++y)
    std::memcpy(out.data() + static_cast<std::size_t>(y) * box.width,
                data + (box.y + y) * stride + static_cast<std::size_t>(box.x) * 4, static_cast<std::size_t>(box.width) * 4);
  return out;
}

PictureCut copy_box(std::size_t placement, const GaugePicture& picture, const PixelBox& box) {
  return {placement, box, copy_pixels(picture.surface(), box)};
}

PixelBox whole_of(const GaugePicture& picture) {
  // The box at the origin with the size of the picture's placement.
  return {0, 0, picture.placement().width, picture.placement().height};
}

// The part of `box` inside the picture.
PixelBox clipped(const PixelBox& box, const GaugePicture& picture) {
  const PixelBox whole = whole_of(picture);
  // For a box {-5, 10, 20, 30} on a 100x50 picture: x=0, y=10, right=min(15,100)=15 and
  // bottom=min(40,50)=40, which gives {0, 10, 15, 30}. A box that misses the picture gives
  // PixelBox{}.
  const int x = std::max(box.x, 0), y = std::max(box.y, 0);
  const int right = std::min(box.x + box.width, whole.width), bottom = std::min(box.y + box.height, whole.height);
  return right > x && bottom > y ? PixelBox{x, y, right - x, bottom - y} : PixelBox{};
}

}  // namespace

// kept_ gets one record per placement, so index i means the same placement in both vectors. cr_
// draws into a 1x1 surface that exists only to hand the renderer a context.
PictureTracker::PictureTracker(std::vector<Placement> placements)
    : placements_(std::move(placements)),
      kept_(placements_.size()),
      target_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1)),
      cr_(cairo_create(target_)) {}

PictureTracker::~PictureTracker() {
  // The context is destroyed before the surface it draws on.
  cairo_destroy(cr_);
  cairo_surface_destroy(target_);
}

void PictureTracker::draw(Renderer& renderer, Panel& panel, const RenderOptions& options) {
  for (std::size_t i = 0; i < placements_.size(); ++i) {
    const Placement& p = placements_[i];
    Kept& kept = kept_[i];
    // Cleared on every draw: a placement whose gauge is not loaded, or whose renderer returns no
    // picture, is skipped by take_changes and whole, and png refuses it until a later draw
    // succeeds.
    kept.picture = nullptr;
    if (!panel.is_loaded(p.gauge)) continue;  // a reload that failed: the page keeps the last picture
    const GaugePicture* picture =
        renderer.picture(cr_, panel.gauge(p.gauge), 0, 0, pixels_of(p.width), pixels_of(p.height), options);
    if (!picture) continue;
    kept.picture = picture;
    // Suppose drawings was 4 when last seen. The same id at 5 adds picture->changed() to the noted
    // box. The same id at 7 means drawings were missed, so the whole picture counts. A new id also
    // counts whole. Still at 4, nothing was redrawn and the noted box stays as it is.
    if (picture->id() != kept.id || picture->drawings() > kept.drawings + 1)
      kept.changed = whole_of(*picture);  // another picture, or drawings missed: all of it
    else if (picture->drawings() == kept.drawings + 1)
      kept.changed = box_union(kept.changed, picture->changed());
    // Kept as the reference for the next draw's comparison.
    kept.id = picture->id();
    kept.drawings = picture->drawings();
  }
}

std::vector<PictureCut> PictureTracker::take_changes() {
  std::vector<PictureCut> out;
  for (std::size_t i = 0; i < kept_.size(); ++i) {
    Kept& kept = kept_[i];
    if (!kept.picture) continue;
    const GaugePicture& picture = *kept.picture;
    // std::exchange empties the noted box, so each change is handed out only once. Clipping keeps
    // the copy inside the picture.
    const PixelBox box = clipped(std::exchange(kept.changed, {}), picture);
    // Clients hold the picture as the last take left it; with one drawing
    // since, that is the picture the drawing found.
    const bool one_drawing = picture.id() == kept.taken_id && picture.drawings() == kept.taken_drawings + 1;
    if (box.width > 0) {
      out.push_back(copy_box(i, picture, box));
      // Old pixels go with the cut only when exactly one drawing separates this take from the last
      // one, since only then does before() match what clients hold.
      if (one_drawing && picture.before()) out.back().before = copy_pixels(picture.before(), box);
    }
    // Recorded even when no cut was made, so the next take's one-drawing test counts from this
    // take.
    kept.taken_id = picture.id();
    kept.taken_drawings = picture.drawings();
  }
  return out;
}

void PictureTracker::forget_changes() {
  for (Kept& kept : kept_) {
    kept.changed = {};
    // Marks the current pictures as already taken, so a following take_changes sends nothing until
    // a new drawing is made.
    if (kept.picture) kept.taken_id = kept.picture->id(), kept.taken_drawings = kept.picture->drawings();
  }
}

std::vector<PictureCut> PictureTracker::whole() const {
  std::vector<PictureCut> out;
  for (std::size_t i = 0; i < kept_.size(); ++i)
    if (auto cut = whole(i)) out.push_back(std::move(*cut));
  return out;
}

std::optional<PictureCut> PictureTracker::whole(std::size_t placement) const {
  // at() throws std::out_of_range for an index past the last placement.
  const Kept& kept = kept_.at(placement);
  if (!kept.picture) return std::nullopt;
  return copy_box(placement, *kept.picture, whole_of(*kept.picture));
}

std::string PictureTracker::png(std::size_t placement) const {
  const Kept& kept = kept_.at(placement);
  // Same refusal as whole(placement) gives nullopt: the gauge was not loaded at the latest draw,
  // or it gave no picture.
  if (!kept.picture)
    throw RequestError(404, "placement " + std::to_string(placement) + " (" + placements_[placement].gauge +
                                ") has no picture: its gauge is not loaded");
  return png_bytes(kept.picture->surface());
}

}  // namespace host::serve
