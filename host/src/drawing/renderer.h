// The renderer: draws loaded gauges with cairo, keeping each gauge's picture
// between frames (drawing/gauge_picture.h); how each element is drawn is in
// drawing/elements.h.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/panel.h"
#include "drawing/elements.h"
#include "drawing/image_set.h"
#include "drawing/render_options.h"

namespace host {

class GaugePicture;
struct DevicePlacement;

class Renderer {
 public:
  Renderer();
  ~Renderer();

  // The gauge's own pixel size: that of its background bitmap.
  std::pair<int, int> gauge_size(const LoadedGauge& gauge);
  // Draws the gauge with its pixel space mapped onto the box. In fast mode
  // the gauge's picture at that place is kept and drawn again only when
  // one of its elements shows something else.
  void draw(cairo_t* cr, const LoadedGauge& gauge, double x, double y, double width, double height,
            const RenderOptions& options = {});
  // The module's bitmaps, read once per load.
  const ImageSet& images(const LoadedGauge& gauge);
  // Goes up each time a kept picture of this gauge is drawn anew; stays the
  // same while the gauge shows the same (0 before its first drawing).
  std::uint64_t picture_generation(const LoadedGauge& gauge) const;
  // The kept picture of the gauge at a device place, brought up to date;
  // nullptr when the place cannot be kept (a turned transform).
  GaugePicture* picture(cairo_t* cr, const LoadedGauge& gauge, double x, double y, double width, double height,
                        const RenderOptions& options);
  // A scene (drawing/scene_picture.h) marks the kept pictures drawn in it
  // with a bit of its own, taken here and given back when it ends, so that
  // it never brings up to date the pictures of a scene gone before it. Past
  // 64 scenes alive at once, later ones share bits: still correct, slower.
  std::uint64_t take_scene_tag();
  void give_back_scene_tag(std::uint64_t tag);
  // While a scene tag is set, every kept picture drawn is marked with it.
  void set_scene(std::uint64_t tag) { scene_ = tag; }
  // Brings the gauge's kept pictures marked with `tag` up to date and adds
  // the device boxes of those that changed.
  void refresh_scene(const LoadedGauge& gauge, std::uint64_t tag, std::vector<PixelBox>& changed);

 private:
  std::map<std::uint64_t, std::unique_ptr<ImageSet>> images_;  // by load serial
  struct Pictures;
  std::unique_ptr<Pictures> pictures_;
  long draws_ = 0;
  std::uint64_t scene_ = 0;
  std::uint64_t tags_in_use_ = 0;
  std::uint32_t tags_shared_[64] = {};  // scenes beyond the first holding each bit
  unsigned next_shared_tag_ = 0;
};

// The bytes of a PNG file of the surface (written by host::OutputFolder).
std::string png_bytes(cairo_surface_t* surface);

// One gauge at a scale, as PNG bytes.
std::string render_gauge_png(Renderer& renderer, const LoadedGauge& gauge, double scale, const RenderOptions& options);
// Every loaded gauge side by side, at their own sizes times `scale`, as PNG bytes.
std::string render_panel_png(Renderer& renderer, const Panel& panel, double scale, const RenderOptions& options);

// Every loaded gauge side by side with a gap around each: the strip's size
// in gauge pixels, and its drawing at that size.
std::pair<int, int> panel_strip_size(Renderer& renderer, const Panel& panel);
void draw_panel_strip(cairo_t* cr, Renderer& renderer, const Panel& panel, const RenderOptions& options);

}  // namespace host
