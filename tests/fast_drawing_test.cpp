// The fast drawing (one-pass windows, kept pictures and static layers)
// against the reference drawing, rendered in the same run: every gauge, at
// several states one after another (so kept pictures are reused and redrawn),
// at full and half scale, by day and by night.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/panel.h"
#include "drawing/renderer.h"
#include "drawing/scene_picture.h"
#include "gauge_list.h"

namespace {

const std::vector<std::string> kGauges = gauge_list::names();

struct FlightState {
  const char* label;
  std::map<std::uint32_t, double> numbers;
};

// In order: each state changes some elements of the one before.
const std::vector<FlightState> kStates = {
    {"at rest", {}},
    {"cruise", {{74, 12000}, {61, 250}, {78, -5}, {80, 15}, {81, 123}, {107, 140}, {854, 100}, {626, 88},
                {645, 87}, {567, 600}, {328, 4096}, {39, 30}, {59, 200}, {550, 90}}},
    {"turning approach", {{74, 2500}, {61, 160}, {78, 3}, {80, -28}, {81, 266}, {614, 700}, {40, 60}, {41, -40},
                          {849, 0.4}, {850, 0.3}, {112, 1}, {328, 12288}, {331, 16384}, {323, 1}, {343, 20},
                          {344, 250}, {832, 80}, {556, -12}}},
    {"cruise again", {{74, 12000}, {61, 250}, {78, -5}, {80, 15}, {81, 123}, {614, 0}, {40, 0}, {41, 0},
                      {112, 0}, {328, 4096}, {331, 0}, {323, 0}}},
};

struct Picture {
  cairo_surface_t* surface;
  cairo_t* cr;
  Picture(int w, int h) : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)), cr(cairo_create(surface)) {
    cairo_set_source_rgb(cr, 0.16, 0.17, 0.19);
    cairo_paint(cr);
  }
  ~Picture() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  unsigned channel(int x, int y, int c) const {
    const auto* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    return (reinterpret_cast<const std::uint32_t*>(row)[x] >> (8 * c)) & 0xFF;
  }
};

// Pixels whose 3x3 neighbourhood in the reference spans more than this in
// some channel lie on an antialiased or filtered edge of the artwork.
constexpr unsigned kEdgeSpan = 96;
constexpr unsigned kTolerance = 4;

// Pixels that the border of a clipped box passes through (the gauge, each
// moving image's window, each text box): partly covered, so antialiased.
class BoxEdges {
 public:
  BoxEdges(int w, int h) : w_(w), h_(h), edge_(static_cast<std::size_t>(w) * h, false) {}
  void add(double left, double top, double right, double bottom) {
    mark_columns(left, top, bottom);
    mark_columns(right, top, bottom);
    mark_rows(top, left, right);
    mark_rows(bottom, left, right);
  }
  bool operator()(int x, int y) const { return edge_[static_cast<std::size_t>(y) * w_ + x]; }

 private:
  void mark(int x, int y) {
    if (x >= 0 && y >= 0 && x < w_ && y < h_) edge_[static_cast<std::size_t>(y) * w_ + x] = true;
  }
  void mark_columns(double at, double from, double to) {
    for (int y = static_cast<int>(from) - 1; y <= static_cast<int>(to) + 1; ++y)
      for (int x = static_cast<int>(at) - 1; x <= static_cast<int>(at) + 1; ++x) mark(x, y);
  }
  void mark_rows(double at, double from, double to) {
    for (int x = static_cast<int>(from) - 1; x <= static_cast<int>(to) + 1; ++x)
      for (int y = static_cast<int>(at) - 1; y <= static_cast<int>(at) + 1; ++y) mark(x, y);
  }
  int w_, h_;
  std::vector<bool> edge_;
};

BoxEdges box_edges(host::Renderer& renderer, const host::LoadedGauge& gauge, double offset, double scale, int w,
                   int h) {
  BoxEdges edges(w, h);
  const auto [gw, gh] = renderer.gauge_size(gauge);
  auto add = [&](double x, double y, double bw, double bh) {
    edges.add(offset + x * scale, offset + y * scale, offset + (x + bw) * scale, offset + (y + bh) * scale);
  };
  add(0, 0, gw, gh);
  for (const host::ElementState& s : gauge.elements()) {
    const gauge::ELEMENT_HEADER* e = s.element;
    if (e->element_type == gauge::kString) {
      auto* text = reinterpret_cast<const gauge::ELEMENT_STRING*>(e);
      add(e->position.x, e->position.y, text->box_width, text->box_height);
    } else if (e->element_type == gauge::kMovingImage) {
      if (const host::Bitmap* window = renderer.images(gauge).bitmap(e->resource_id + 1))
        add(e->position.x, e->position.y, window->width, window->height);
    }
  }
  return edges;
}

bool on_edge(const Picture& p, int x, int y, int w, int h) {
  for (int c = 0; c < 4; ++c) {
    unsigned low = 255, high = 0;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const int nx = std::clamp(x + dx, 0, w - 1), ny = std::clamp(y + dy, 0, h - 1);
        low = std::min(low, p.channel(nx, ny, c));
        high = std::max(high, p.channel(nx, ny, c));
      }
    if (high - low > kEdgeSpan) return true;
  }
  return false;
}

// The number of pixels away from edges that differ by more than the tolerance.
int differing_pixels(const Picture& fast, const Picture& reference, const BoxEdges& boxes, int w, int h,
                     unsigned& largest) {
  cairo_surface_flush(fast.surface);
  cairo_surface_flush(reference.surface);
  int count = 0;
  largest = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 4; ++c) {
        const unsigned a = fast.channel(x, y, c), b = reference.channel(x, y, c);
        const unsigned d = a > b ? a - b : b - a;
        if (d <= kTolerance || boxes(x, y) || on_edge(reference, x, y, w, h)) continue;
        largest = std::max(largest, d);
        ++count;
        break;
      }
  return count;
}

class FastDrawing : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    panel_ = std::make_unique<host::Panel>(host::PanelOptions{.modules_dir = GAUGE_MODULES_DIR});
    for (const auto& g : kGauges) panel_->load(g);
  }
  static void TearDownTestSuite() { panel_.reset(); }
  static std::unique_ptr<host::Panel> panel_;
};
std::unique_ptr<host::Panel> FastDrawing::panel_;

TEST_F(FastDrawing, MatchesTheReferenceForEveryGaugeAtSeveralStates) {
  host::Renderer fast_renderer, reference_renderer;
  struct Way {
    double scale, offset;
    bool night;
  };
  // Half scale at a fractional offset puts the gauge off the pixel grid.
  const std::vector<Way> ways = {{1.0, 0.0, false}, {0.5, 3.25, false}, {1.0, 0.0, true}};
  for (const FlightState& state : kStates) {
    for (const auto& [token, value] : state.numbers) panel_->sim().set_number(token, value);
    panel_->frames(2);
    for (const auto& name : kGauges) {
      const host::LoadedGauge& gauge = panel_->gauge(name);
      const auto [gw, gh] = fast_renderer.gauge_size(gauge);
      for (const Way& way : ways) {
        const int w = static_cast<int>(gw * way.scale + 8), h = static_cast<int>(gh * way.scale + 8);
        Picture fast(w, h), reference(w, h);
        host::RenderOptions options{.night = way.night};
        fast_renderer.draw(fast.cr, gauge, way.offset, way.offset, gw * way.scale, gh * way.scale, options);
        options.mode = host::DrawMode::reference;
        reference_renderer.draw(reference.cr, gauge, way.offset, way.offset, gw * way.scale, gh * way.scale, options);
        unsigned largest = 0;
        const BoxEdges boxes = box_edges(fast_renderer, gauge, way.offset, way.scale, w, h);
        EXPECT_EQ(differing_pixels(fast, reference, boxes, w, h, largest), 0)
            << name << " " << state.label << " scale " << way.scale << (way.night ? " night" : "")
            << ": largest difference " << largest;
      }
    }
  }
}

// Kept pictures are layered (static, recent, changing) and the layers are
// made, grown and dropped as different elements change from frame to frame;
// the picture must still be exactly what drawing it whole gives.
TEST_F(FastDrawing, KeptPicturesEqualAWholeDrawingFrameAfterFrame) {
  host::Renderer kept, whole;
  // One quantity at a time, so that the lowest changing element of each
  // gauge moves up and down its chain: heading, speed, altitude, bank,
  // pitch, a radio, then rest.
  const std::vector<std::pair<std::uint32_t, double>> steps = {
      {81, 100}, {61, 180}, {61, 190}, {74, 5000}, {81, 104}, {80, 12}, {61, 200}, {78, 4},
      {81, 104}, {614, 500}, {74, 5200}, {80, -6}, {61, 210}, {81, 110}, {61, 220}};
  for (const auto& [token, value] : steps) {
    panel_->sim().set_number(token, value);
    panel_->frames(1);
    for (const auto& name : kGauges) {
      const host::LoadedGauge& gauge = panel_->gauge(name);
      const auto [w, h] = kept.gauge_size(gauge);
      Picture a(w, h), b(w, h);
      kept.draw(a.cr, gauge, 0.5, 0.25, w * 0.75, h * 0.75);
      whole.draw(b.cr, gauge, 0.5, 0.25, w * 0.75, h * 0.75, {.keep_pictures = false});
      cairo_surface_flush(a.surface);
      cairo_surface_flush(b.surface);
      const auto bytes = static_cast<std::size_t>(cairo_image_surface_get_stride(a.surface)) * h;
      EXPECT_EQ(std::memcmp(cairo_image_surface_get_data(a.surface), cairo_image_surface_get_data(b.surface), bytes), 0)
          << name << " after token " << token << " = " << value;
    }
  }
}

// The compass gauges keep the needles and images above their turning cards
// as groups once these have rested a few frames, and drop and make them
// again as other elements start to move: frame after frame, on and off the
// pixel grid, the picture is what drawing it whole gives.
TEST_F(FastDrawing, KeptGroupsAboveATurningCardEqualAWholeDrawing) {
  const std::vector<std::string> compasses = {"Quennaby", "Kestrovel", "Tovarine", "Rastovel"};
  struct Place {
    double x, y, scale;
  };
  const std::vector<Place> places = {{0, 0, 1.0}, {0.5, 0.25, 0.75}};
  host::Renderer kept, whole;
  for (int frame = 0; frame < 24; ++frame) {
    panel_->sim().set_number(81, 40 + 7.5 * frame);  // the cards turn every frame
    if (frame >= 12) panel_->sim().set_number(61, 150 + 4 * frame);  // then the speed moves too
    if (frame == 18) panel_->sim().set_number(614, 900);              // and a radio
    panel_->frames(1);
    for (const auto& name : compasses) {
      const host::LoadedGauge& gauge = panel_->gauge(name);
      const auto [w, h] = kept.gauge_size(gauge);
      for (const Place& p : places) {
        Picture a(w, h), b(w, h);
        kept.draw(a.cr, gauge, p.x, p.y, w * p.scale, h * p.scale);
        whole.draw(b.cr, gauge, p.x, p.y, w * p.scale, h * p.scale, {.keep_pictures = false});
        cairo_surface_flush(a.surface);
        cairo_surface_flush(b.surface);
        const auto bytes = static_cast<std::size_t>(cairo_image_surface_get_stride(a.surface)) * h;
        ASSERT_EQ(std::memcmp(cairo_image_surface_get_data(a.surface), cairo_image_surface_get_data(b.surface), bytes), 0)
            << name << " frame " << frame << " scale " << p.scale;
      }
    }
  }
}

// A full redraw in between (a benchmark's, the workbench's whole picture)
// leaves the kept picture stale: the next update, changed or not, draws it
// again from its layers and groups.
TEST_F(FastDrawing, AKeptPictureDrawnWholeInBetweenComesBackExact) {
  host::Renderer kept, whole;
  const host::LoadedGauge& gauge = panel_->gauge("Rastovel");
  const auto [w, h] = kept.gauge_size(gauge);
  const auto same_as_whole = [&](const char* when) {
    Picture a(w, h), b(w, h);
    kept.draw(a.cr, gauge, 0, 0, w, h);
    whole.draw(b.cr, gauge, 0, 0, w, h, {.keep_pictures = false});
    cairo_surface_flush(a.surface);
    cairo_surface_flush(b.surface);
    const auto bytes = static_cast<std::size_t>(cairo_image_surface_get_stride(a.surface)) * h;
    EXPECT_EQ(std::memcmp(cairo_image_surface_get_data(a.surface), cairo_image_surface_get_data(b.surface), bytes), 0)
        << when;
  };
  Picture scratch(w, h);
  for (int frame = 0; frame < 8; ++frame) {
    panel_->sim().set_number(81, 200 + 5 * frame);
    panel_->frames(1);
    if (frame == 6) kept.draw(scratch.cr, gauge, 0, 0, w, h, {.keep_pictures = false});
    same_as_whole(("frame " + std::to_string(frame)).c_str());
    if (frame == 0 || frame == 6) {
      kept.draw(scratch.cr, gauge, 0, 0, w, h, {.keep_pictures = false});
      same_as_whole("drawn whole, then nothing changed");
    }
  }
}

TEST_F(FastDrawing, PictureGenerationMovesOnlyWhenTheGaugeShowsSomethingElse) {
  host::Renderer renderer;
  const host::LoadedGauge& gauge = panel_->gauge("Orlenbay");
  const auto [w, h] = renderer.gauge_size(gauge);
  Picture out(w, h);
  EXPECT_EQ(renderer.picture_generation(gauge), 0u);
  panel_->sim().set_number(80, 10);
  panel_->frames(1);
  renderer.draw(out.cr, gauge, 0, 0, w, h);
  const auto first = renderer.picture_generation(gauge);
  EXPECT_GT(first, 0u);
  panel_->frames(1);
  renderer.draw(out.cr, gauge, 0, 0, w, h);
  EXPECT_EQ(renderer.picture_generation(gauge), first) << "nothing changed";
  panel_->sim().set_number(80, 11);
  panel_->frames(1);
  renderer.draw(out.cr, gauge, 0, 0, w, h);
  EXPECT_GT(renderer.picture_generation(gauge), first) << "the bank changed";
}

// A scene brings up to date only the kept pictures drawn in it, however
// many scenes came and went before it: the pictures of ended scenes stay as
// they are (a changed frame costs the same whatever ran before it).
TEST_F(FastDrawing, AScenePicturesOnlyTheGaugesItDrew) {
  host::Renderer renderer;
  const host::LoadedGauge& gauge = panel_->gauge("Orlenbay");
  const auto [w, h] = renderer.gauge_size(gauge);
  const std::vector<const host::LoadedGauge*> one = {&gauge};
  const auto drawing_at = [&](double scale) {
    return [&renderer, &gauge, w, h, scale](cairo_t* cr) { renderer.draw(cr, gauge, 0, 0, w * scale, h * scale); };
  };
  panel_->sim().set_number(80, 20);
  panel_->frames(1);
  {
    host::ScenePicture ended(renderer);
    ended.update(*panel_, w, h, {}, drawing_at(1.0));
  }
  // As many scenes as make 64 with the ended one (each ended at once): bits
  // handed out in turn would give the next scene the ended one's bit.
  for (int i = 0; i < 63; ++i) host::ScenePicture(renderer).update(*panel_, 8, 8, {}, [](cairo_t*) {});
  host::ScenePicture scene(renderer);
  scene.update(*panel_, w / 2, h / 2, {}, drawing_at(0.5));
  const auto before = renderer.picture_generation(gauge);
  panel_->sim().set_number(80, 21);
  panel_->frames(1);
  scene.update(*panel_, w / 2, h / 2, {}, drawing_at(0.5));
  EXPECT_EQ(renderer.picture_generation(gauge), before + 1) << "only the scene's own picture is drawn again";
}

}  // namespace
