// The served panel's pictures: one PNG per placed gauge, made again only
// when what the gauge shows has changed, so an idle panel costs nothing and
// sends nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/panel.h"
#include "files/panel_config.h"
#include "drawing/renderer.h"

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

// A digest of everything drawing reads from a gauge: element values,
// positions, flags and texts, and which load of the module it is.
std::uint64_t picture_digest(const LoadedGauge& gauge, bool night);

std::string base64(const std::string& bytes);
std::string gauge_png(Renderer& renderer, const LoadedGauge& gauge, double width, double height,
                      const RenderOptions& options);

class PictureTracker {
 public:
  explicit PictureTracker(std::vector<Placement> placements) : placements_(std::move(placements)),
                                                                 digests_(placements_.size()), pngs_(placements_.size()) {}
  const std::vector<Placement>& placements() const { return placements_; }

  struct Changed {
    std::size_t placement;
    const std::string* png;
  };
  // The placements whose picture changed since the previous call, drawn anew.
  std::vector<Changed> update(Renderer& renderer, Panel& panel, const RenderOptions& options);
  // The latest picture of a placement (empty before the first update).
  const std::string& png(std::size_t placement) const { return pngs_.at(placement); }

 private:
  std::vector<Placement> placements_;
  std::vector<std::uint64_t> digests_;
  std::vector<std::string> pngs_;
};

}  // namespace host::serve
