// The panel configuration reader and panel windows: which window, which
// gauges in which order, at what size, and a clear message for bad lines.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <span>

#include "files/error.h"
#include "core/panel.h"
#include "files/panel_config.h"
#include "drawing/renderer.h"
#include "drawing/panel_window.h"
#include "scenario/scenario.h"
#include "refusal.h"

namespace {

using host::parse_panel_config;

// A configuration text and what its refusal names.
struct RefusedText {
  // Configuration text fed to parse_panel_config.
  const char* text;
  // Text the refusal must name.
  const char* message;
};

// Each text is parsed with "." as its directory; a case fails unless refused_naming reports a
// refusal naming its message, and the failing text is printed.
void expect_refused(std::span<const RefusedText> cases) {
  for (const RefusedText& c : cases)
    EXPECT_TRUE(refused_naming([&] { parse_panel_config(c.text, "."); }, c.message)) << c.text;
}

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

// With no window named, the first window section is read, and file= is joined to the directory
// passed in.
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
  // Each gauge keeps its line number for later messages.
  EXPECT_EQ(main.gauges[1].line, 12);

  // A window can be named by its section, in any case, or by its title from [Window Titles].
  for (const char* name : {"Window01", "window01", "Standby"}) {
    const auto standby = parse_panel_config(kTwoWindows, ".", name);
    EXPECT_EQ(standby.section, "Window01") << name;
    ASSERT_EQ(standby.gauges.size(), 2u);
    EXPECT_EQ(standby.gauges[0].module, "Sellamoor");
    EXPECT_FALSE(standby.background);
  }
}

TEST(PanelConfig, MalformedLinesAreNamedByLine) {
  const RefusedText cases[] = {
      {"[Window00]\ngauge00=Halvenor, 1, 2, 3\n", "line 2: expected gauge00=Module!Gauge, x, y[, w[, h]]"},
      {"[Window00]\ngauge00=Halvenor!Halvenor, 1\n", "line 2: expected"},
      {"[Window00]\n\ngauge00=Halvenor!Halvenor, a, 2, 3\n", "line 3: x, y, w and h must be numbers"},
      {"[Window00]\ngauge00=Halvenor!Halvenor, 1, 2, -3\n", "line 2: gauge size must be positive"},
      {"[Window00]\ngauge00=!Halvenor, 1, 2, 3\n", "line 2: module or gauge name missing"},
      {"[Window00]\nsize_mm=1024\n", "line 2: size_mm takes two positive numbers"},
      {"[Window00\n", "line 1: section header without ']'"},
      {"[Panel]\nwhatever=1\n", "no [WindowNN] or [VCockpitNN] section"},
  };
  expect_refused(cases);
  // Naming a window the text lacks is refused too.
  EXPECT_THROW(parse_panel_config(kTwoWindows, ".", "Overhead"), host::Error);
}

// Parsing leaves module names unchecked; loading is where a missing module, or a gauge name its
// module does not hold, is refused with the line of the gauge entry.
TEST(PanelConfig, LoadingNamesTheLineOfAMissingModuleOrAWrongGauge) {
  host::Panel panel({.modules_dir = GAUGE_MODULES_DIR});
  const auto missing = parse_panel_config("[Window00]\ngauge00=Sellamoor!Sellamoor,0,0,10\ngauge01=Nowhere!Nowhere,0,0,10\n", ".");
  EXPECT_TRUE(refused_naming([&] { host::load_window_gauges(panel, missing); }, "line 3: unknown gauge 'Nowhere'"));
  const auto wrong = parse_panel_config("[Window00]\ngauge00=Orlenbay!Pellavine,0,0,10\n", ".");
  EXPECT_TRUE(refused_naming([&] { host::load_window_gauges(panel, wrong); },
                             "line 2: module Orlenbay holds the gauge 'Orlenbay', not 'Pellavine'"));
}

// Draws a window and reads pixels back.
struct WindowPicture {
  // Owns the image surface and destroys it with the picture.
  cairo_surface_t* surface = nullptr;
  WindowPicture(host::Panel& panel, const host::PanelWindow& window) {
    host::Renderer renderer;
    // The surface takes the size window_size reports, which the tests below check against the
    // gauge boxes.
    const auto [w, h] = host::window_size(renderer, panel, window);
    size = {w, h};
    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surface);
    host::draw_window(cr, renderer, panel, window);
    cairo_destroy(cr);
    // cairo requires a flush before the pixel data is read directly.
    cairo_surface_flush(surface);
  }
  ~WindowPicture() { cairo_surface_destroy(surface); }
  // No bounds check: x and y must lie inside size. Pixels are native-endian ARGB32 words, so
  // 0xFF0000FF is opaque blue and 0xFF000000 opaque black.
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
  // Width 200 + 200 = 400 and height 10 + 128 = 138: the plate is scaled to a 128 x 128 box and
  // the 2:1 light to 200 x 100.
  EXPECT_EQ(picture.size, (std::pair<int, int>{400, 138})) << "the window holds every gauge";
  // (5, 5) lies outside both boxes.
  const std::uint32_t background = picture.pixel(5, 5);
  EXPECT_NE(picture.pixel(10 + 64, 10 + 20), background) << "inside the plate's box";
  EXPECT_EQ(picture.pixel(10 + 130, 10 + 64), background) << "just right of the plate's 128-px box";
  EXPECT_EQ(picture.pixel(300, 10 + 105), background) << "below the light's 200x100 box";
}

TEST(PanelWindow, LaterLinesAreDrawnOverEarlierOnes) {
  const char* plate_first = "[Window00]\nsize_mm=256,256\ngauge00=Sellamoor!Sellamoor,0,0,256,256\ngauge01=Orlenbay!Orlenbay,0,0,256,256\n";
  const char* plate_last = "[Window00]\nsize_mm=256,256\ngauge00=Orlenbay!Orlenbay,0,0,256,256\ngauge01=Sellamoor!Sellamoor,0,0,256,256\n";
  std::uint32_t centre[2];
  // Each order gets a fresh panel, so nothing carries over between the two pictures.
  for (int i = 0; i < 2; ++i) {
    host::Panel panel({.modules_dir = GAUGE_MODULES_DIR});
    const auto window = parse_panel_config(i == 0 ? plate_first : plate_last, ".");
    host::load_window_gauges(panel, window);
    ASSERT_EQ(panel.gauges().front()->name(), window.gauges.front().module) << "loaded in file order";
    panel.frame();
    // Both gauges fill the same box, so the centre pixel comes from whichever was drawn last; the
    // two orders must differ there.
    centre[i] = WindowPicture(panel, window).pixel(126, 100);
  }
  EXPECT_NE(centre[0], centre[1]) << "the sphere shows over the plate, or the plate hides it";
}

TEST(PanelConfig, ReadsFilesAsTheSimulatorsUsersWriteThem) {
  // A byte-order mark, CRLF line ends, names in any case, a gauge line
  // without a size, backslashes in the picture's path.
  const auto w = parse_panel_config(
      "\xEF\xBB\xBF[WINDOW TITLES]\r\nwindow00=Main\r\n[WINDOW00]\r\nFILE=Art\\Back.bmp\r\n"
      "Gauge00=halvenor!HALVENOR, 10, 20\r\n",
      "/aircraft/panel");
  // The section keeps the case written in the file.
  EXPECT_EQ(w.section, "WINDOW00");
  EXPECT_EQ(w.title, "Main");
  // Backslashes in file= become path separators under the given directory.
  EXPECT_EQ(w.background, std::filesystem::path("/aircraft/panel/Art/Back.bmp"));
  ASSERT_EQ(w.gauges.size(), 1u);
  EXPECT_EQ(w.gauges[0].module, "halvenor");
  EXPECT_EQ(w.gauges[0].gauge, "HALVENOR");
  EXPECT_EQ(w.gauges[0].y, 20);
  EXPECT_FALSE(w.gauges[0].width) << "drawn at the gauge's own size";
  // same_name ignores case but compares the whole name.
  EXPECT_TRUE(host::same_name("Halvenor", "hALVENOR"));
  EXPECT_FALSE(host::same_name("Halvenor", "Halvenor2"));
}

TEST(PanelConfig, VirtualCockpitSectionsAreWindowsWithATexture) {
  constexpr const char* text = R"([Window Titles]
Window00=Main
[Window00]
size_mm=100,100
[VCockpit01]
size_mm=256,128
pixel_size=512,256
texture=$VC_PFD
background_color=10,20,30
gauge00=Ilvarett!Ilvarett, 0, 0, 256
)";
  // With none named, the first window, Window00, is read, not the virtual cockpit.
  EXPECT_FALSE(parse_panel_config(text, ".").virtual_cockpit) << "the first window when none is named";
  for (const char* name : {"VCockpit01", "vcockpit01"}) {
    const auto vc = parse_panel_config(text, ".", name);
    EXPECT_TRUE(vc.virtual_cockpit);
    EXPECT_EQ(vc.section, "VCockpit01");
    EXPECT_EQ(vc.size_mm, (std::pair<double, double>{256, 128}));
    EXPECT_EQ(vc.pixel_size, (std::pair<double, double>{512, 256}));
    EXPECT_EQ(vc.background_color, (std::array<int, 3>{10, 20, 30}));
    ASSERT_EQ(vc.gauges.size(), 1u);
  }
  // A numbered VCockpit section is a window even when it comes before [Window Titles].
  EXPECT_EQ(parse_panel_config("[VCockpit03]\n[Window Titles]\n", ".").section, "VCockpit03");
  EXPECT_THROW(parse_panel_config("[VCockpit]\n[Windows]\n", "."), host::Error) << "no number: not a window";
}

TEST(PanelConfig, ThePictureMadeForTheWindowsWidthIsChosen) {
  struct Case {
    const char* lines;
    const char* chosen;
  };
  // Any file_N line wins over plain file=; among them the smallest width at least the window's
  // size_mm width is taken (800 and 1024 both give 1024, and 640 takes 1024 over file=), otherwise
  // the widest available (2000 gives 1024); without size_mm the widest is taken as well.
  const Case cases[] = {
      {"file=plain.bmp\n", "plain.bmp"},
      {"file=plain.bmp\nfile_1024=big.bmp\n", "big.bmp"},
      {"size_mm=800,600\nfile_640=small.bmp\nfile_1024=big.bmp\nfile_1600=huge.bmp\n", "big.bmp"},
      {"size_mm=1024,768\nfile_1600=huge.bmp\nfile_1024=big.bmp\n", "big.bmp"},
      {"size_mm=2000,1000\nfile_640=small.bmp\nfile_1024=big.bmp\n", "big.bmp"},
      {"file_640=small.bmp\nfile_1024=big.bmp\n", "big.bmp"},
      {"size_mm=640,480\nfile=plain.bmp\nfile_1024=big.bmp\n", "big.bmp"},
  };
  for (const Case& c : cases) {
    const auto w = parse_panel_config(std::string("[Window00]\n") + c.lines, "/p");
    ASSERT_TRUE(w.background) << c.lines;
    EXPECT_EQ(*w.background, std::filesystem::path("/p") / c.chosen) << c.lines;
  }
  // An empty value names no picture at all rather than the directory.
  EXPECT_FALSE(parse_panel_config("[Window00]\nfile=\n", ".").background) << "an empty file= names nothing";
}

TEST(PanelConfig, NumbersOutsideWhatCanBeDrawnAreRefusedByLine) {
  // Each number is checked against what can be drawn: a pixel_size of 20000 is refused, gauge
  // coordinates and sizes must lie within 16384, a colour needs three components in 0..255, and a
  // file_ width too large to read as a number is refused by its key.
  const RefusedText cases[] = {
      {"[Window00]\nsize_mm=1e300,5\n", "line 2: size_mm: a picture of 1e+300 x 5 pixels is larger than the host draws"},
      {"[VCockpit00]\npixel_size=20000,10\n", "line 2: pixel_size: a picture of 20000 x 10 pixels"},
      {"[Window00]\ngauge00=A!A, 0, 1e300\n", "line 2: x, y, w and h must lie within 16384"},
      {"[Window00]\ngauge00=A!A, 0, 0, 20000\n", "line 2: x, y, w and h must lie within 16384"},
      {"[Window00]\nbackground_color=1,2\n", "line 2: background_color takes three numbers from 0 to 255"},
      {"[Window00]\nbackground_color=-1,2,3\n", "line 2: background_color takes three numbers"},
      {"[Window00]\nfile_99999999999999999999=a.bmp\n", "line 2: file_99999999999999999999 names no picture width"},
  };
  expect_refused(cases);
}

// size_mm 128 x 64 maps onto 256 x 128 pixels, a scale of 2, so the 64 x 64 gauge covers 128 x 128
// pixels from the origin, and the picture takes the texture's pixel_size.
TEST(PanelWindow, AVirtualCockpitTextureMapsItsSizeOntoItsPixels) {
  host::Panel panel({.modules_dir = GAUGE_MODULES_DIR});
  // The plate fills the left half of a 128 x 64 space, drawn on a 256 x 128 texture.
  const auto window = parse_panel_config(
      "[VCockpit01]\nsize_mm=128,64\npixel_size=256,128\nbackground_color=0,0,255\n"
      "gauge00=SELLAMOOR!sellamoor, 0, 0, 64, 64\n",
      ".");
  // Module and gauge names written in a different case still load.
  host::load_window_gauges(panel, window);
  panel.frame();
  const WindowPicture picture(panel, window);
  EXPECT_EQ(picture.size, (std::pair<int, int>{256, 128}));
  // (200, 64) is in the right half, which only the blue background_color fills.
  EXPECT_EQ(picture.pixel(200, 64), 0xFF0000FFu) << "the background colour";
  EXPECT_NE(picture.pixel(64, 40), 0xFF0000FFu) << "the plate, scaled up twice";
  EXPECT_EQ(picture.pixel(130, 64), 0xFF0000FFu) << "right of the plate's 128-pixel box";
}

TEST(PanelWindow, AGaugeLineWithoutASizeDrawsTheGaugeAtItsOwnSize) {
  host::Panel panel({.modules_dir = GAUGE_MODULES_DIR});
  const auto window = parse_panel_config("[Window00]\ngauge00=Brimlow!Brimlow, 5, 7\n", ".");
  host::load_window_gauges(panel, window);
  panel.frame();
  host::Renderer renderer;
  const auto [w, h] = renderer.gauge_size(panel.gauge("Brimlow"));
  // Without a width, the box is the renderer's own gauge size, so the window reaches the offset
  // plus that size.
  EXPECT_EQ(host::window_size(renderer, panel, window), (std::pair<int, int>{5 + w, 7 + h}));
}

TEST(PanelWindow, ABackgroundIsFoundWithBackslashesAndWithoutRegardToCase) {
  // One directory per process, so parallel runs do not share it.
  const auto dir = std::filesystem::temp_directory_path() / ("panel_window_bg_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "Art");
  // A 3 x 2 picture of a single blue.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 3, 2);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 0, 0, 1);
  cairo_paint(cr);
  cairo_destroy(cr);
  // The picture is stored as Art/Back.PNG while the file names art\back.png, so lookup must
  // convert the backslash and ignore case.
  cairo_surface_write_to_png(s, (dir / "Art" / "Back.PNG").c_str());
  cairo_surface_destroy(s);
  std::ofstream(dir / "panel.cfg") << "[Window00]\r\nfile=art\\back.png\r\n";

  host::Panel panel({.modules_dir = GAUGE_MODULES_DIR});
  // read_panel_config resolves file= against the configuration file's own directory.
  const auto window = host::read_panel_config(dir / "panel.cfg");
  const WindowPicture picture(panel, window);
  // With no size_mm and no gauges, the window takes the background's 3 x 2 size.
  EXPECT_EQ(picture.size, (std::pair<int, int>{3, 2}));
  EXPECT_EQ(picture.pixel(2, 1), 0xFF0000FFu);
  // Removed only when the test reaches this line.
  std::filesystem::remove_all(dir);
}

std::string read_text(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The first ini block of docs/install.md must equal the shipped sample byte for byte, and each
// listed window must load, draw at its size_mm and show something in every gauge box.
TEST(SamplePanel, TheInstallGuidesSampleIsShippedAndEveryWindowLoadsAndDraws) {
  const std::filesystem::path examples = EXAMPLES_DIR;
  const std::string guide = read_text(examples.parent_path() / "docs" / "install.md");
  const auto start = guide.find("```ini\n");
  ASSERT_NE(start, std::string::npos);
  // start + 7 skips the seven characters of the opening fence and its line end; if the closing
  // fence is missing, end is npos and substr takes the rest of the guide.
  const auto end = guide.find("```", start + 7);
  const std::string shipped = read_text(examples / "sample_panel" / "panel.cfg");
  EXPECT_EQ(shipped, guide.substr(start + 7, end - start - 7)) << "the file and the guide differ";

  // Windows are named by title, except VCockpit01, which is named by section.
  const std::vector<std::string> windows = {"Main Panel", "Glareshield", "Overhead", "Standby Attitude",
                                            "First Officer Standby", "Pedestal", "Virtual-Cockpit Displays",
                                            "VCockpit01"};
  std::set<std::string> modules;
  for (const std::string& name : windows) {
    const auto window = host::read_panel_config(examples / "sample_panel" / "panel.cfg", name);
    ASSERT_TRUE(window.size_mm) << name;
    // A fresh panel per window, run for two frames before drawing.
    host::Panel panel({.modules_dir = GAUGE_MODULES_DIR});
    host::load_window_gauges(panel, window);
    panel.frames(2);
    for (const auto& g : panel.gauges()) modules.insert(g->name());
    const WindowPicture picture(panel, window);
    // size_mm values are truncated to int for this comparison.
    EXPECT_EQ(picture.size, (std::pair<int, int>(window.size_mm->first, window.size_mm->second))) << name;
    // Every gauge shows something other than the black background in its box.
    for (const auto& g : window.gauges) {
      bool drawn = false;
      // Each gauge's box is scanned until one pixel differs from opaque black; width and height
      // are dereferenced, so every gauge line in the sample must give both.
      for (int y = static_cast<int>(g.y); y < g.y + *g.height && !drawn; ++y)
        for (int x = static_cast<int>(g.x); x < g.x + *g.width && !drawn; ++x)
          drawn = picture.pixel(x, y) != 0xFF000000u;
      EXPECT_TRUE(drawn) << name << ": " << g.module;
    }
  }
  // Modules are gathered across all windows as distinct names, so twenty different gauges must
  // appear somewhere in the sample.
  EXPECT_EQ(modules.size(), 20u) << "all twenty gauges";
}

}  // namespace
