// A window of the panel configuration drawn: its background and its gauges.
#pragma once

#include <cairo.h>

#include <string>
#include <utility>
#include <vector>

#include "drawing/renderer.h"
#include "files/panel_config.h"

namespace host {

// A panel window of the simulator's panel configuration: its background
// (background_color, then its picture over it; a plain dark colour when it
// names neither) and every gauge at its box, scaled from the gauge's own
// pixel size. A 2D window's gauges stand in its picture's pixels, else in
// size_mm units, else the window holds every gauge; a virtual-cockpit
// texture maps its size_mm onto pixel_size. Sizes past the picture limits
// (files/input_files.h) are refused before anything is allocated.
std::pair<int, int> window_size(Renderer& renderer, const Panel& panel, const PanelWindow& window);
// Where each of the window's gauges is drawn, in the window's pixels, in file order.
struct WindowBox {
  const LoadedGauge* gauge;
  double x, y, width, height;
};
std::vector<WindowBox> window_boxes(Renderer& renderer, const Panel& panel, const PanelWindow& window);
void draw_window(cairo_t* cr, Renderer& renderer, Panel& panel, const PanelWindow& window,
                 const RenderOptions& options = {});
std::string render_window_png(Renderer& renderer, Panel& panel, const PanelWindow& window, double scale,
                              const RenderOptions& options);

}  // namespace host
