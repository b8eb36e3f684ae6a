/*
 * Draws loaded gauges with cairo and encodes the results as PNG. Each gauge's ImageSet is built on
 * first use and kept by load serial. In fast mode, draw paints a GaugePicture that picture finds
 * or creates for the gauge's device placement and brings up to date; other cases draw the elements
 * straight through a clip. Pictures carry bits of scene tags, so refresh_scene can update just a
 * scene's pictures and report their changed boxes, and per-gauge generations count every redraw.
 */
#include "drawing/renderer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>
#include <memory>

#include "drawing/elements.h"
#include "drawing/gauge_picture.h"
#include "drawing/png_writer.h"
#include "files/error.h"
#include "files/input_files.h"

namespace host {

namespace {

[[noreturn]] void cannot_draw(const LoadedGauge& gauge, const char* why) {
  throw Error(gauge.name() + " could not be drawn: " + why);
}

}  // namespace

// by_gauge holds up to eight pictures for each load serial; generations counts how often any of a
// gauge's pictures was redrawn, read by picture_generation.
struct Renderer::Pictures {
  std::map<std::uint64_t, std::vector<std::unique_ptr<GaugePicture>>> by_gauge;  // by load serial
  std::map<std::uint64_t, std::uint64_t> generations;
};

Renderer::Renderer() : pictures_(std::make_unique<Pictures>()) { load_font_mapping(); }
Renderer::~Renderer() = default;

const ImageSet& Renderer::images(const LoadedGauge& gauge) {
  auto& slot = images_[gauge.serial()];
  if (!slot) slot = std::make_unique<ImageSet>(gauge.module().image().bitmaps().bitmaps);
  return *slot;
}

// The size is that of the bitmap named by the first element; without elements the id -1 is looked
// up. A missing bitmap is reported in hex, such as 0xFF for 255.
std::pair<int, int> Renderer::gauge_size(const LoadedGauge& gauge) {
  const auto& elements = gauge.elements();
  const std::int32_t root = elements.empty() ? -1 : elements.front().element->resource_id;
  const Bitmap* background = images(gauge).bitmap(root);
  if (!background) {
    char id[16];
    std::snprintf(id, sizeof id, "0x%X", static_cast<unsigned>(root));
    throw Error(gauge.name() + " has no background bitmap " + id);
  }
  return {background->width, background->height};
}

std::uint64_t Renderer::picture_generation(const LoadedGauge& gauge) const {
  auto it = pictures_->generations.find(gauge.serial());
  return it == pictures_->generations.end() ? 0 : it->second;
}

GaugePicture* Renderer::picture(cairo_t* cr, const LoadedGauge& gauge, double x, double y, double width,
                                double height, const RenderOptions& options) {
  const auto [w, h] = gauge_size(gauge);
  DevicePlacement place;
  // When no device placement can be found, null sends draw to the direct way.
  if (!device_placement(cr, x, y, width, height, w, h, place)) return nullptr;
  ++draws_;
  // Places not drawn for a while (a gauge unloaded, a window resized) are let go.
  constexpr std::size_t kPlacesKept = 8;
  constexpr long kUnusedDraws = 4096;
  // Pruning runs only above 64 gauges and drops a gauge whose every picture was last used more
  // than 4096 draws ago: at draws_ = 10000, last_used below 5904.
  if (pictures_->by_gauge.size() > 64)
    std::erase_if(pictures_->by_gauge, [&](const auto& entry) {
      return std::all_of(entry.second.begin(), entry.second.end(),
                         [&](const auto& p) { return p->last_used < draws_ - kUnusedDraws; });
    });
  auto& kept = pictures_->by_gauge[gauge.serial()];
  auto found = std::find_if(kept.begin(), kept.end(), [&](const auto& p) { return p->matches(place, options); });
  if (found == kept.end()) {
    // Full at eight places, the least recently used picture is dropped first.
    if (kept.size() >= kPlacesKept)
      kept.erase(std::min_element(kept.begin(), kept.end(),
                                  [](const auto& a, const auto& b) { return a->last_used < b->last_used; }));
    kept.push_back(std::make_unique<GaugePicture>(place, gauge.elements(), options));
    found = kept.end() - 1;
  }
  GaugePicture& picture = **found;
  picture.last_used = draws_;
  // The picture is marked with the current scene so refresh_scene finds it.
  picture.scenes |= scene_;
  try {
    // A full redraw always counts a generation; otherwise one is counted only when update reports
    // that something changed.
    if (!options.keep_pictures) {
      picture.redraw_whole(gauge.elements(), images(gauge));
      ++pictures_->generations[gauge.serial()];
    } else if (picture.update(gauge.elements(), images(gauge))) {
      ++pictures_->generations[gauge.serial()];
    }
  } catch (const DrawingFailed& failed) {
    // The half-drawn picture is dropped so it is never reused; found is still valid as kept has
    // not changed since it was found.
    kept.erase(found);  // half drawn
    cannot_draw(gauge, failed.what());
  }
  return &picture;
}

std::uint64_t Renderer::take_scene_tag() {
  // While a bit is free the lowest is taken: with 0b0111 in use, adding 1 gives 0b1000, and
  // ~0b0111 & 0b1000 is 0b1000. When all 64 are in use, bits are handed out again in turn and
  // their extra holders counted.
  if (~tags_in_use_ != 0) {
    const std::uint64_t tag = ~tags_in_use_ & (tags_in_use_ + 1);  // the lowest free bit
    tags_in_use_ |= tag;
    return tag;
  }
  const unsigned bit = next_shared_tag_++ % 64;
  ++tags_shared_[bit];
  return std::uint64_t{1} << bit;
}

void Renderer::give_back_scene_tag(std::uint64_t tag) {
  // A zero tag gives 64 trailing zeros, so the bit test also returns for it.
  const int bit = std::countr_zero(tag);
  if (tag == 0 || bit >= 64) return;
  if (tags_shared_[bit] > 0) {
    --tags_shared_[bit];  // another scene still holds the bit
    return;
  }
  // The last holder of the bit clears it from every kept picture as well as from the bits in use.
  tags_in_use_ &= ~tag;
  for (auto& [serial, pictures] : pictures_->by_gauge)
    for (auto& picture : pictures) picture->scenes &= ~tag;
}

void Renderer::refresh_scene(const LoadedGauge& gauge, std::uint64_t tag, std::vector<PixelBox>& changed) {
  auto kept = pictures_->by_gauge.find(gauge.serial());
  if (kept == pictures_->by_gauge.end()) return;
  try {
    for (const auto& picture : kept->second) {
      // Only pictures drawn in this scene are updated, and only those whose update changed
      // something are reported.
      if (!(picture->scenes & tag) || !picture->update(gauge.elements(), images(gauge))) continue;
      ++pictures_->generations[gauge.serial()];
      const DevicePlacement& p = picture->placement();
      changed.push_back({p.left, p.top, p.width, p.height});
    }
  } catch (const DrawingFailed& failed) {
    // All of the gauge's pictures are dropped, as one of them is half drawn.
    pictures_->by_gauge.erase(kept);
    cannot_draw(gauge, failed.what());
  }
}

void Renderer::draw(cairo_t* cr, const LoadedGauge& gauge, double x, double y, double width, double height,
                    const RenderOptions& options) {
  const auto [w, h] = gauge_size(gauge);
  // An overlay is drawn afresh each time, so such drawing is not kept.
  if (options.mode == DrawMode::fast && !options.overlay && cairo_get_operator(cr) == CAIRO_OPERATOR_OVER) {
    if (GaugePicture* kept = picture(cr, gauge, x, y, width, height, options)) {
      cairo_save(cr);
      // The kept picture is already in device pixels, so it is placed at its left and top with the
      // identity matrix.
      cairo_identity_matrix(cr);
      cairo_set_source_surface(cr, kept->surface(), kept->placement().left, kept->placement().top);
      cairo_paint(cr);
      cairo_restore(cr);
      return;
    }
  }
  // Remembered so a context already in error before this gauge is not reported as this gauge's
  // failure.
  const bool was_sound = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_save(cr);
  cairo_translate(cr, x, y);
  // Gauge pixels are mapped onto the box and drawing is clipped to the gauge's own rectangle.
  cairo_scale(cr, width / w, height / h);
  cairo_rectangle(cr, 0, 0, w, h);
  cairo_clip(cr);
  draw_elements(cr, gauge.elements(), images(gauge), options);
  if (options.overlay) options.overlay(cr, gauge);
  cairo_restore(cr);
  if (was_sound && cairo_status(cr) != CAIRO_STATUS_SUCCESS) cannot_draw(gauge, cairo_status_to_string(cairo_status(cr)));
}

std::string png_bytes(cairo_surface_t* surface) {
  // Flushed so that cairo's pending drawing is in the data the encoder reads.
  cairo_surface_flush(surface);
  // Every picture of the host is a cairo ARGB32 image; the one encoder takes it.
  if (cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE ||
      cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32)
    throw Error("cannot encode the picture as PNG: not a 32-bit image");
  return encode_png(cairo_image_surface_get_data(surface), cairo_image_surface_get_width(surface),
                    cairo_image_surface_get_height(surface), cairo_image_surface_get_stride(surface));
}

namespace {
// Owns a surface and its context and destroys both when it goes out of scope, also when drawing
// throws.
struct SurfaceOwner {
  cairo_surface_t* surface;
  cairo_t* cr;
  SurfaceOwner(int w, int h)
      : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)), cr(cairo_create(surface)) {}
  ~SurfaceOwner() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
};
}  // namespace

std::string render_gauge_png(Renderer& renderer, const LoadedGauge& gauge, double scale, const RenderOptions& options) {
  if (!(scale > 0) || scale > 16) throw Error("scale must be above 0 and at most 16");
  const auto [w, h] = renderer.gauge_size(gauge);
  // The scaled size is checked before the surface is allocated.
  check_picture_size(w * scale, h * scale, gauge.name());
  SurfaceOwner out(static_cast<int>(std::ceil(w * scale)), static_cast<int>(std::ceil(h * scale)));
  renderer.draw(out.cr, gauge, 0, 0, w * scale, h * scale, options);
  return png_bytes(out.surface);
}

constexpr int kStripGap = 8;

// Gauges of 100 by 50 and 200 by 80 give a width of 8 + 108 + 208 = 324 and a height of 80 + 16 =
// 96.
std::pair<int, int> panel_strip_size(Renderer& renderer, const Panel& panel) {
  int width = kStripGap, height = 0;
  for (const auto& g : panel.gauges()) {
    const auto [w, h] = renderer.gauge_size(*g);
    width += w + kStripGap;
    height = std::max(height, h);
  }
  return {width, height + 2 * kStripGap};
}

void draw_panel_strip(cairo_t* cr, Renderer& renderer, const Panel& panel, const RenderOptions& options) {
  paint_panel_colour(cr, options);
  int x = kStripGap;
  // Gauges are drawn left to right at their own pixel size, each kStripGap after the last and
  // below the top.
  for (const auto& g : panel.gauges()) {
    const auto [w, h] = renderer.gauge_size(*g);
    renderer.draw(cr, *g, x, kStripGap, w, h, options);
    x += w + kStripGap;
  }
}

std::string render_panel_png(Renderer& renderer, const Panel& panel, double scale, const RenderOptions& options) {
  if (!(scale > 0) || scale > 16) throw Error("scale must be above 0 and at most 16");
  // An empty panel is refused rather than drawn as gaps alone.
  if (panel.gauges().empty()) throw Error("no gauge is loaded to render");
  const auto [width, height] = panel_strip_size(renderer, panel);
  check_picture_size(width * scale, height * scale, "panel");
  SurfaceOwner out(static_cast<int>(std::ceil(width * scale)), static_cast<int>(std::ceil(height * scale)));
  // The strip is laid out in gauge pixels and the whole of it scaled.
  cairo_scale(out.cr, scale, scale);
  draw_panel_strip(out.cr, renderer, panel, options);
  return png_bytes(out.surface);
}

}  // namespace host
