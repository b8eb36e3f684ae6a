// The panel configuration reader and panel windows: which window, which
// gauges in which order, at what size, and a clear message for bad lines.
#include <gtest/gtest.h>

#include "host/error.h"
#include "host/panel.h"
#include "host/panel_config.h"
#include "host/renderer.h"
#include "host/scenario.h"

namespace {

using host::parse_panel_config;

constexpr const char* kTwoWindows = R"(// an aircraft panel
[Window Titles]
Window00=Main Panel
Window01=Standby

[Window00]
file=main_background.bmp
size_mm=1024,768
visible=1
ident=MAIN_PANEL
gauge00=Halvenor!Halvenor, 10, 20, 250, 181
gauge01=Kestrovel!Kestrovel, 270,20,293 ; odd spacing, no height
unknown_key=whatever

[Window01]
gauge00=Sellamoor!Sellamoor,0,0,128,128
gauge01=Orlenbay!Orlenbay,0,0,128,128
)";

TEST(PanelConfig, ReadsTheWindowNamedBySectionOrTitleWithGaugesInFileOrder) {
  const auto main = parse_panel_config(kTwoWindows, "/aircraft/panel");
  EXPECT_EQ(main.section, "Window00");
  EXPECT_EQ(main.title, "Main Panel");
  ASSERT_TRUE(main.background);
  EXPECT_EQ(*main.background, "/aircraft/panel/main_background.bmp");
  EXPECT_EQ(main.size_mm, (std::pair<double, double>{1024, 768}));
  ASSERT_EQ(main.gauges.size(), 2u);
  EXPECT_EQ(main.gauges[0].module, "Halvenor");
  EXPECT_EQ(main.gauges[0].height, 181);
  EXPECT_EQ(main.gauges[1].module, "Kestrovel");
  EXPECT_EQ(main.gauges[1].x, 270);
  EXPECT_FALSE(main.gauges[1].height) << "no height: the gauge keeps its proportions";
  EXPECT_EQ(main.gauges[1].line, 12);

  for (const char* name : {"Window01", "window01", "Standby"}) {
    const auto standby = parse_panel_config(kTwoWindows, ".", name);
    EXPECT_EQ(standby.section, "Window01") << name;
    ASSERT_EQ(standby.gauges.size(), 2u);
    EXPECT_EQ(standby.gauges[0].module, "Sellamoor");
    EXPECT_FALSE(standby.background);
  }
}

TEST(PanelConfig, MalformedLinesAreNamedByLine) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"[Window00]\ngauge00=Halvenor, 1, 2, 3\n", "line 2: expected gauge00=Module!Gauge, x, y[, w[, h]]"},
      {"[Window00]\ngauge00=Halvenor!Halvenor, 1\n", "line 2: expected"},
      {"[Window00]\n\ngauge00=Halvenor!Halvenor, a, 2, 3\n", "line 3: x, y, w and h must be numbers"},
      {"[Window00]\ngauge00=Halvenor!Halvenor, 1, 2, -3\n", "line 2: gauge size must be positive"},
      {"[Window00]\ngauge00=!Halvenor, 1, 2, 3\n", "line 2: module or gauge name missing"},
      {"[Window00]\nsize_mm=1024\n", "line 2: size_mm takes two positive numbers"},
      {"[Window00\n", "line 1: section header without ']'"},
      {"[Panel]\nwhatever=1\n", "no [WindowNN] or [VCockpitNN] section"},
  };
  for (const Case& c : cases) {
    try {
      parse_panel_config(c.text, ".");
      ADD_FAILURE() << c.text;
    } catch (const host::Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW(parse_panel_config(kTwoWindows, ".", "Overhead"), host::Error);
}

TEST(PanelConfig, LoadingNamesTheLineOfAMissingModuleOrAWrongGauge) {
  host::Panel panel({.modules_dir = GAUGE_MODULES_DIR});
  const auto missing = parse_panel_config("[Window00]\ngauge00=Sellamoor!Sellamoor,0,0,10\ngauge01=Nowhere!Nowhere,0,0,10\n", ".");
  try {
    host::load_window_gauges(panel, missing);
    ADD_FAILURE();
  } catch (const host::Error& e) {
    EXPECT_NE(std::string(e.what()).find("line 3: unknown gauge 'Nowhere'"), std::string::npos) << e.what();
  }
  const auto wrong = parse_panel_config("[Window00]\ngauge00=Orlenbay!Pellavine,0,0,10\n", ".");
  try {
    host::load_window_gauges(panel, wrong);
    ADD_FAILURE();
  } catch (const host::Error& e) {
    EXPECT_NE(std::string(e.what()).find("line 2: module Orlenbay holds the gauge 'Orlenbay', not 'Pellavine'"),
              std::string::npos)
        << e.what();
  }
}

// Draws a window and reads pixels back.
struct WindowPicture {
  cairo_surface_t* surface = nullptr;
  WindowPicture(host::Panel& panel, const host::PanelWindow& window) {
    host::Renderer renderer;
    const auto [w, h] = host::window_size(renderer, panel, window);
    size = {w, h};
    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surface);
    host::draw_window(cr, renderer, panel, window);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
  }
  ~WindowPicture() { cairo_surface_destroy(surface); }
  std::uint32_t pixel(int x, int y) const {
    auto* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    return reinterpret_cast<const std::uint32_t*>(row)[x];
  }
  std::pair<int, int> size;
};

TEST(PanelWindow, GaugesAreScaledToTheirBoxesAndDrawnInFileOrder) {
  host::Panel panel({.modules_dir = GAUGE_MODULES_DIR});
  // The plate alone at half size, and a 2:1 alert light given only a width.
  const auto window = parse_panel_config(
      "[Window00]\ngauge00=Sellamoor!Sellamoor, 10, 10, 128\ngauge01=Brimlow!Brimlow, 200, 10, 200\n", ".");
  host::load_window_gauges(panel, window);
  panel.frame();
  const WindowPicture picture(panel, window);
  EXPECT_EQ(picture.size, (std::pair<int, int>{400, 138})) << "the window holds every gauge";
  const std::uint32_t background = picture.pixel(5, 5);
  EXPECT_NE(picture.pixel(10 + 64, 10 + 20), background) << "inside the plate's box";
  EXPECT_EQ(picture.pixel(10 + 130, 10 + 64), background) << "just right of the plate's 128-px box";
  EXPECT_EQ(picture.pixel(300, 10 + 105), background) << "below the light's 200x100 box";
}

TEST(PanelWindow, LaterLinesAreDrawnOverEarlierOnes) {
  const char* plate_first = "[Window00]\nsize_mm=256,256\ngauge00=Sellamoor!Sellamoor,0,0,256,256\ngauge01=Orlenbay!Orlenbay,0,0,256,256\n";
  const char* plate_last = "[Window00]\nsize_mm=256,256\ngauge00=Orlenbay!Orlenbay,0,0,256,256\ngauge01=Sellamoor!Sellamoor,0,0,256,256\n";
  std::uint32_t centre[2];
  for (int i = 0; i < 2; ++i) {
    host::Panel panel({.modules_dir = GAUGE_MODULES_DIR});
    const auto window = parse_panel_config(i == 0 ? plate_first : plate_last, ".");
    host::load_window_gauges(panel, window);
    ASSERT_EQ(panel.gauges().front()->name(), window.gauges.front().module) << "loaded in file order";
    panel.frame();
    centre[i] = WindowPicture(panel, window).pixel(126, 100);
  }
  EXPECT_NE(centre[0], centre[1]) << "the sphere shows over the plate, or the plate hides it";
}

}  // namespace
