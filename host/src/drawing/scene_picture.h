// A picture of many gauges kept between frames.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "drawing/renderer.h"

namespace host {

// A picture of many gauges (a window, the strip) kept between frames: each
// update draws again only inside the boxes of gauges whose kept picture
// changed, and an update in which nothing changed draws nothing at all.
class ScenePicture {
 public:
  using Draw = std::function<void(cairo_t*)>;
  explicit ScenePicture(Renderer& renderer);
  ~ScenePicture();
  ScenePicture(const ScenePicture&) = delete;
  ScenePicture& operator=(const ScenePicture&) = delete;

  // `draw` draws the whole scene (background and gauges through the
  // renderer) on a surface of width x height device pixels. Returns the
  // picture, owned here and valid until the next update.
  cairo_surface_t* update(const Panel& panel, int width, int height, const RenderOptions& options, const Draw& draw);
  // Device boxes drawn again by the last update: none when nothing changed,
  // the whole picture after a change of size, options or loaded gauges.
  const std::vector<PixelBox>& redrawn() const { return redrawn_; }

 private:
  Renderer& renderer_;
  std::uint64_t tag_;
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
  RenderOptions drawn_options_;
  std::vector<std::uint64_t> drawn_gauges_;  // load serials
  std::vector<PixelBox> redrawn_;
};

}  // namespace host
