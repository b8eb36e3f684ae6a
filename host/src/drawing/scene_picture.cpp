/*
 * Keeps one ARGB32 picture of a whole scene between frames and redraws as little of it as it can.
 * Each update either draws everything again or asks the renderer to refresh this scene's tagged
 * gauge pictures, then reruns the caller's draw clipped to the boxes that changed. The tag is set
 * on the renderer only while draw runs, so only pictures drawn for this scene carry it.
 */
#include "drawing/scene_picture.h"

#include <algorithm>

namespace host {

ScenePicture::ScenePicture(Renderer& renderer) : renderer_(renderer), tag_(renderer.take_scene_tag()) {}

ScenePicture::~ScenePicture() {
  renderer_.give_back_scene_tag(tag_);
  if (cr_) cairo_destroy(cr_);
  if (surface_) cairo_surface_destroy(surface_);
}

cairo_surface_t* ScenePicture::update(const Panel& panel, int width, int height, const RenderOptions& options,
                                      const Draw& draw) {
  redrawn_.clear();
  // Reference mode is drawn whole on every update; otherwise only a change of night or mode forces
  // it.
  bool whole = options.mode == DrawMode::reference || options.night != drawn_options_.night ||
               options.mode != drawn_options_.mode;
  if (!surface_ || cairo_image_surface_get_width(surface_) != width ||
      cairo_image_surface_get_height(surface_) != height) {
    if (cr_) cairo_destroy(cr_);
    if (surface_) cairo_surface_destroy(surface_);
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cr_ = cairo_create(surface_);
    whole = true;
  }
  // A gauge loaded or unloaded since: everything again.
  const auto& gauges = panel.gauges();
  whole = whole || gauges.size() != drawn_gauges_.size() ||
          !std::equal(gauges.begin(), gauges.end(), drawn_gauges_.begin(),
                      [](const auto& g, std::uint64_t serial) { return g->serial() == serial; });
  if (!whole) {
    for (const auto& g : gauges) renderer_.refresh_scene(*g, tag_, redrawn_);
    // Nothing changed: the picture is returned as it stands and redrawn_ stays empty.
    if (redrawn_.empty()) return surface_;
  }
  cairo_save(cr_);
  if (!whole) {
    // Background and every gauge again, but only inside the changed boxes,
    // so that gauges overlapping them keep their order.
    for (const PixelBox& box : redrawn_) cairo_rectangle(cr_, box.x, box.y, box.width, box.height);
    cairo_clip(cr_);
  }
  renderer_.set_scene(tag_);
  try {
    draw(cr_);
  } catch (...) {
    renderer_.set_scene(0);
    cairo_restore(cr_);
    drawn_gauges_.clear();  // drawn in part: all again next time
    throw;
  }
  renderer_.set_scene(0);
  cairo_restore(cr_);
  cairo_surface_flush(surface_);
  if (whole) {
    // Options and load serials are recorded only after a whole drawing succeeds, so the next
    // update compares against a complete picture.
    redrawn_.assign(1, {0, 0, width, height});
    drawn_options_ = options;
    drawn_gauges_.clear();
    for (const auto& g : gauges) drawn_gauges_.push_back(g->serial());
  }
  return surface_;
}

}  // namespace host
