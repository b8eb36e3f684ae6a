// A gauge drawn at one place on the device, kept between frames.
//
// The picture is drawn again only when some element shows something else
// (value, position, turn, flags, text). The elements below the lowest one
// that has ever changed are the gauge's static layers: they are drawn once
// into a picture of their own and copied under the changing ones. The
// elements below the last update's lowest change are kept the same way
// (the recent layers), for as long as none of them changes. Above the
// lowest change, each run of elements that have never changed and are drawn
// in one pass (images, icons, sliders and needles, by day) is kept as a
// group: a frame in which a card turns under fixed needles draws the card
// and copies the needles' pixels.
//
// Each drawing also tells which rectangle of the picture it changed: the
// picture is drawn into the older of two surfaces and compared with the
// one before, so that a picture sent elsewhere can go out as its changed
// part only.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <span>
#include <vector>

#include "core/panel.h"
#include "drawing/image_set.h"
#include "drawing/render_options.h"

namespace host {

// Where a gauge's pixel space lands on the device: the picture's top-left
// device pixel and the scale and sub-pixel shift of the gauge inside it.
struct DevicePlacement {
  int left = 0, top = 0, width = 0, height = 0;  // device pixels of the picture
  double shift_x = 0, shift_y = 0;               // gauge origin inside the picture
  double scale_x = 1, scale_y = 1;
  int gauge_width = 0, gauge_height = 0;         // the gauge's own pixels

  bool operator==(const DevicePlacement&) const = default;
};

class GaugePicture {
 public:
  GaugePicture(const DevicePlacement& place, std::span<const ElementState> elements, const RenderOptions& options);
  ~GaugePicture();
  GaugePicture(const GaugePicture&) = delete;
  GaugePicture& operator=(const GaugePicture&) = delete;

  // Brings the picture up to the elements' states; true when it was drawn again.
  bool update(std::span<const ElementState> elements, const ImageSet& images);
  // Draws every element again, using nothing kept (a full redraw); the
  // next update draws again too.
  void redraw_whole(std::span<const ElementState> elements, const ImageSet& images);
  cairo_surface_t* surface() const { return picture_; }
  // The pixels the latest drawing changed: empty when it drew the same
  // pixels again, the whole picture after the first drawing or a whole
  // redraw. An update that draws nothing leaves it as it was.
  const PixelBox& changed() const { return changed_; }
  // The picture as the latest drawing found it, when that drawing kept it
  // (an update does; a whole redraw, or the first drawing, does not).
  cairo_surface_t* before() const { return previous_is_before_ ? previous_ : nullptr; }
  // Goes up with each drawing, so that a reader can tell whether it missed one.
  std::uint64_t drawings() const { return drawings_; }
  // Tells this picture from any other kept before or after it.
  std::uint64_t id() const { return id_; }
  const DevicePlacement& placement() const { return place_; }
  bool matches(const DevicePlacement& place, const RenderOptions& options) const {
    return place == place_ && options.night == options_.night;
  }
  long last_used = 0;
  std::uint64_t scenes = 0;  // tags of the scenes it was drawn in

 private:
  // What an element showed when the picture was drawn.
  struct Shown {
    std::uint32_t flags = 0;
    bool evaluated = false;
    double value = 0, x = 0, y = 0, rotation = 0;
    std::int32_t text = -1;  // start of its text in texts_, for strings
  };

  // The picture's surface is as made: clear.
  bool blank() const { return !drawn_ && !stale_; }
  bool differs(const ElementState& now, std::size_t i) const;
  std::size_t lowest_change(std::span<const ElementState> elements) const;
  // A run of unchanged elements kept as one group: where one of them is
  // opaque the picture is their drawing over a clear picture; where all
  // are clear, what lies below; elsewhere (blended) each element's own
  // pixel composited in turn, as cairo composites it.
  struct KeptGroup {
    struct Run {
      int y, x, width;
      bool blended;
    };
    std::size_t from = 0, to = 0;  // elements [from, to)
    std::vector<Run> runs;
    // In run order: an opaque run's pixels; a blended run's, each
    // element's own pixel in turn.
    std::vector<std::uint32_t> pixels;
  };
  // Brings the groups above element `from` in line with the elements that
  // have ever changed.
  void prepare_groups(std::span<const ElementState> elements, const ImageSet& images, std::size_t from);
  bool build_group(KeptGroup& group, std::span<const ElementState> elements, const ImageSet& images) const;
  void apply_group(const KeptGroup& group);
  void remember(std::span<const ElementState> elements);
  void draw_layers(cairo_t* cr, std::span<const ElementState> elements, const ImageSet& images, std::size_t from,
                   std::size_t to) const;
  void draw_onto(cairo_surface_t* target, std::span<const ElementState> elements, const ImageSet& images,
                 std::size_t from, std::size_t to) const;

  // Draws into the older surface, so that the picture before stays to compare with.
  void swap_surfaces();

  DevicePlacement place_;
  RenderOptions options_;
  std::uint64_t id_;
  cairo_surface_t* picture_ = nullptr;
  cairo_surface_t* previous_ = nullptr;  // the picture before the latest drawing; made at the first change
  bool previous_is_before_ = false;      // false after a whole redraw, which draws over the picture in place
  PixelBox changed_;
  std::uint64_t drawings_ = 0;
  cairo_surface_t* static_layers_ = nullptr;  // made at the first change
  std::size_t static_count_ = 0;              // elements in static_layers_
  cairo_surface_t* recent_layers_ = nullptr;  // the elements below the last update's lowest change
  std::size_t recent_count_ = 0;              // elements in recent_layers_ (0: none held)
  std::vector<KeptGroup> groups_;
  // Runs of elements waiting to settle before they are kept, with the
  // updates they have lasted; runs that did not compose exactly.
  std::vector<std::pair<std::pair<std::size_t, std::size_t>, int>> settling_;
  std::vector<std::pair<std::size_t, std::size_t>> refused_;
  bool drawn_ = false;
  bool stale_ = false;  // drawn whole since the last update
  std::vector<Shown> shown_;
  std::vector<char> ever_changed_;  // per element: changed since the picture was first drawn
  std::vector<char> texts_;
};

// Where `gauge_width` x `gauge_height` gauge pixels land when drawn into the
// box (x, y, width, height) of user space under `cr`'s transform; false when
// the transform turns or flips (such drawing is not kept).
bool device_placement(cairo_t* cr, double x, double y, double width, double height, int gauge_width,
                      int gauge_height, DevicePlacement& out);

}  // namespace host
