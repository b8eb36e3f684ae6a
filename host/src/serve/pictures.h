// The served panel's pictures: where each gauge is placed, the windows'
// backgrounds, and the gauges' pictures as the stream sends them.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/panel.h"
#include "drawing/gauge_picture.h"
#include "drawing/renderer.h"
#include "files/panel_config.h"
#include "serve/stream_update.h"

namespace host::serve {

struct Placement {
  std::string gauge;
  double x = 0, y = 0, width = 0, height = 0;  // window pixels
};

// The boxes of a window's gauges (a box without a height keeps the gauge's
// proportions).
std::vector<Placement> place_window(Renderer& renderer, Panel& panel, const PanelWindow& window);
// The window without its gauges, dimmed at night as `render --night` dims it.
std::string background_png(Renderer& renderer, Panel& panel, const PanelWindow& window, bool night = false);
// Gauges side by side at their own sizes, for a panel given by gauge names.
PanelWindow side_by_side_window(Renderer& renderer, Panel& panel);

// Each placement's kept picture (drawing/gauge_picture.h) brought up to
// date with the panel, and the rectangles that changed since they were
// last taken, from the pictures' own change tracking: an idle panel costs
// nothing and sends nothing.
class PictureTracker {
 public:
  explicit PictureTracker(std::vector<Placement> placements);
  ~PictureTracker();
  PictureTracker(const PictureTracker&) = delete;
  PictureTracker& operator=(const PictureTracker&) = delete;
  const std::vector<Placement>& placements() const { return placements_; }

  // Brings every placement's picture up to the panel; what changed is
  // noted until taken. The cuts and the picture below read the pictures
  // as the latest draw left them, so they follow a draw.
  void draw(Renderer& renderer, Panel& panel, const RenderOptions& options);
  // Copies of the rectangles changed since the last take, each with the
  // same rectangle as the last take left it when one drawing lies between.
  std::vector<PictureCut> take_changes();
  void forget_changes();
  // Copies of every drawn picture whole.
  std::vector<PictureCut> whole() const;
  // A copy of a placement's picture whole; nothing before it is first drawn.
  std::optional<PictureCut> whole(std::size_t placement) const;
  // A placement's whole picture as a PNG file; throws RequestError 404
  // when the placement has no picture (its gauge failed to load).
  std::string png(std::size_t placement) const;

 private:
  struct Kept {
    const GaugePicture* picture = nullptr;  // as of the latest draw
    std::uint64_t id = 0, drawings = 0;     // the picture's, when last seen
    PixelBox changed;                       // not yet taken
    std::uint64_t taken_id = 0, taken_drawings = 0;  // the picture's, when its changes were last taken
  };
  std::vector<Placement> placements_;
  std::vector<Kept> kept_;
  cairo_surface_t* target_;  // gives the kept pictures their place: device pixels are picture pixels
  cairo_t* cr_;
};

}  // namespace host::serve
