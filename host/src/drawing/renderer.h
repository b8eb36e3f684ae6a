// Draws gauges from their own bitmaps and the last callback results, as the
// simulator's panel system would, with cairo.
//
// How each element is drawn:
// - static image: its bitmap at its position; pure black is transparent.
// - needle: the bitmap turned about `offset` (inside the bitmap) placed at
//   `position`, so that its longest arm (the opaque pixel farthest from the
//   pivot) points at the table point of the value. Between table entries the
//   angle is interpolated by value, whatever the stored order, turning
//   clockwise as the value rises (as dials do). A dial's needle rests at the
//   stop of its table's lowest or highest value; only a compass needle (every
//   segment one degree per unit) goes on round beyond its table.
// - string: the text buffer in the named face (fontconfig maps the
//   simulator's faces to free ones), in its colour, sized and placed in its
//   box as host/text_layout.h tells, clipped to the box.
// - slider: the bitmap moved by (x × scale_x, y × scale_y).
// - icon: image resource_id + index (index = the value truncated); a value
//   that selects no existing image (outside 0 .. image_count − 1, not a
//   number, or an image the module lacks) shows image 0.
// - moving image: the strip behind its window (resource_id + 1). At the
//   range start the strip's top/left edge meets the window's; at the range
//   end its bottom/right edge does; values in between map linearly (the
//   start may exceed the end) and values beyond are held at the ends; an
//   axis with equal ends does not move.
// - sprite: the texture, its centre (`offset`) placed at position + offset,
//   turned by rotation × scale_0 degrees (clockwise on screen for positive
//   values) and shifted by (x × scale_x, y × scale_y) along its own turned
//   axes, shown only through the window's near-black (1,1,1) area, with the
//   window's other marks on top.
// Hidden elements and elements whose value is not finite are not drawn.
// Flag 0x80 selects bilinear filtering, otherwise nearest pixel. At night
// only lit elements (luminous 0x4000 or bright 0x4) keep their brightness;
// the rest, and the panel's own background, are drawn at a fifth of it.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <functional>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "modules/bitmap.h"
#include "core/panel.h"
#include "files/error.h"
#include "files/panel_config.h"
#include "drawing/element_geometry.h"
#include "drawing/text_layout.h"

namespace host {

// fast: each sprite and moving image composited in one pass, cropped to
// what its window shows, and pictures kept between frames (Renderer).
// reference: the plain way, through intermediate groups, nothing kept; the
// fast drawing is checked against it.
enum class DrawMode { fast, reference };

// A rectangle of device pixels with fractional edges.
struct DeviceClip {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct RenderOptions {
  bool night = false;
  // Drawn over each gauge, in the gauge's pixel space (e.g. its mouse areas).
  std::function<void(cairo_t*, const LoadedGauge&)> overlay;
  DrawMode mode = DrawMode::fast;
  // False: every element is drawn again now, nothing kept used (a full redraw).
  bool keep_pictures = true;
  // Set by the drawing of a kept picture: the one rectangle its elements
  // are clipped to, which lets sprites be composited without cairo.
  const DeviceClip* known_clip = nullptr;
};

// A box of bitmap pixels; empty when width is 0.
struct PixelBox {
  int x = 0, y = 0, width = 0, height = 0;
};

// The bitmaps of one module, with what drawing derives from them (cairo
// surfaces, window masks), made once.
class ImageSet {
 public:
  explicit ImageSet(std::map<std::uint32_t, Bitmap> bitmaps);
  ~ImageSet();
  ImageSet(const ImageSet&) = delete;
  ImageSet& operator=(const ImageSet&) = delete;

  const Bitmap* bitmap(std::int32_t id) const;
  cairo_surface_t* surface(std::int32_t id) const;      // nullptr when absent
  cairo_surface_t* window_mask(std::int32_t id) const;  // A8: where the window is (1,1,1)
  cairo_surface_t* window_marks(std::int32_t id) const; // the window's other opaque pixels
  PixelBox window_box(std::int32_t id) const;            // where the near-black area lies
  PixelBox marks_box(std::int32_t id) const;             // where the marks lie
  // Direction (degrees, screen coordinates) of a needle bitmap's longest arm from `pivot`.
  double needle_rest_angle(std::int32_t id, gauge::PIXPOINT pivot) const;
  // The window's near-black area as cairo samples it when it lies at `at`
  // in gauge space drawn through `gauge_to_device` (which only scales and
  // shifts): an A8 picture of device pixels whose top-left pixel is (left,
  // top), covering the area's box and two gauge pixels round it. Made once
  // per place; alpha is null when the window has no such area.
  struct DeviceMask {
    cairo_surface_t* alpha = nullptr;
    int left = 0, top = 0;
  };
  DeviceMask window_mask_on_device(std::int32_t id, const cairo_matrix_t& gauge_to_device, gauge::PIXPOINT at) const;
  // Where the module's strings are drawn (host/text_layout.h), kept with its bitmaps.
  TextLayouts& text_layouts() const;

 private:
  struct Derived;
  struct Window;
  const Window& window(std::int32_t id) const;
  std::map<std::uint32_t, Bitmap> bitmaps_;
  std::unique_ptr<Derived> derived_;
};

// The panel's own surface (a window's picture, or its plain colour): at
// night it is unlit, dimmed like an unlit element.
void dim_at_night(cairo_t* cr, const RenderOptions& options);
void paint_panel_colour(cairo_t* cr, const RenderOptions& options);

// Draws the gauge's elements [from, to) in chain order in its pixel space
// (the whole chain gives the gauge's frame, so a part draws as in the whole).
void draw_elements(cairo_t* cr, std::span<const ElementState> elements, const ImageSet& images,
                   const RenderOptions& options, std::size_t from = 0, std::size_t to = SIZE_MAX);

// A drawing whose cairo context ended in an error state: cairo draws
// nothing after the error, so the picture would be silently short of
// elements. Renderer turns it into an Error naming the gauge.
struct DrawingFailed : Error {
  explicit DrawingFailed(cairo_status_t status);
};

// Destroys the context; throws DrawingFailed when it ended in an error state.
void finish_drawing(cairo_t* cr);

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
};

// The bytes of a PNG file of the surface (written by host::OutputFolder).
std::string png_bytes(cairo_surface_t* surface);

// One gauge at a scale, as PNG bytes.
std::string render_gauge_png(Renderer& renderer, const LoadedGauge& gauge, double scale, const RenderOptions& options);
// Every loaded gauge side by side, at their own sizes times `scale`, as PNG bytes.
std::string render_panel_png(Renderer& renderer, const Panel& panel, double scale, const RenderOptions& options);

}  // namespace host

namespace host {

// A panel window of the simulator's panel configuration: its background
// (background_color, then its picture over it; a plain dark colour when it
// names neither) and every gauge at its box, scaled from the gauge's own
// pixel size. A 2D window's gauges stand in its picture's pixels, else in
// size_mm units, else the window holds every gauge; a virtual-cockpit
// texture maps its size_mm onto pixel_size. Sizes past the picture limits
// (host/input_files.h) are refused before anything is allocated.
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

// Every loaded gauge side by side with a gap around each: the strip's size
// in gauge pixels, and its drawing at that size.
std::pair<int, int> panel_strip_size(Renderer& renderer, const Panel& panel);
void draw_panel_strip(cairo_t* cr, Renderer& renderer, const Panel& panel, const RenderOptions& options);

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
