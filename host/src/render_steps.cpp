/*
 * Registers the "render" and "record" scenario steps, which draw the run's panel to PNG files.
 * Each parser checks its JSON argument when the scenario is read and returns a Step whose action
 * runs later against a ScenarioContext. render draws one picture at once. record attaches a frame
 * observer that draws every K-th frame to numbered files and, through an at_end action, joins them
 * into an animated PNG. Both steps share one renderer through a shared slot, and that renderer is
 * built only when something is first drawn.
 */
#include "host/render_steps.h"

#include <cstdio>
#include <memory>

#include "host/animation.h"
#include "host/error.h"
#include "host/renderer.h"
#include "host/scenario.h"

namespace host {
namespace {

// The simulator runs its gauges at 18 frames a second.
constexpr double kSecondsPerFrame = 1.0 / 18.0;

using SharedRenderer = std::shared_ptr<std::unique_ptr<Renderer>>;

// The slot is shared by both step kinds, and the Renderer is made on first use, so parsing a
// scenario never loads fonts or bitmaps.
Renderer& renderer_of(const SharedRenderer& shared) {
  if (!*shared) *shared = std::make_unique<Renderer>();
  return **shared;
}

// The panel window when the run has one, else every gauge side by side.
void render_to(Renderer& renderer, ScenarioContext& c, double scale, const RenderOptions& options,
               const std::filesystem::path& file) {
  // A run without a configured window gets the strip of all loaded gauges instead.
  if (c.window)
    render_window_png(renderer, c.panel, *c.window, scale, options, file);
  else
    render_panel_png(renderer, c.panel, scale, options, file);
}

// "scale": a number above 0 and at most 16 (default 1).
double read_scale(const nlohmann::json& arg, const std::string& what) {
  // The negated comparison also refuses NaN, which a plain "v <= 0" test would let through.
  if (!arg.contains("scale")) return 1.0;
  const auto& v = arg["scale"];
  if (!v.is_number() || !(v.get<double>() > 0) || v.get<double>() > 16)
    throw Error(what + ": \"scale\" takes a number above 0 and at most 16");
  return v.get<double>();
}

Step parse_render(const SharedRenderer& renderer, const nlohmann::json& arg, const std::string& where) {
  std::string file;
  RenderOptions options;
  double scale = 1.0;
  // A bare string is taken as the file name with default options; the object form is checked field
  // by field.
  if (arg.is_string()) {
    file = arg.get<std::string>();
  } else if (arg.is_object() && arg.contains("file") && arg["file"].is_string()) {
    for (const auto& [key, value] : arg.items())
      if (key != "file" && key != "night" && key != "scale")
        throw Error(where + " (render): unknown field '" + key + "'");
    file = arg["file"].get<std::string>();
    scale = read_scale(arg, where + " (render)");
    if (arg.contains("night")) {
      if (!arg["night"].is_boolean()) throw Error(where + " (render): \"night\" takes true or false");
      options.night = arg["night"].get<bool>();
    }
  } else {
    throw Error(where + " (render) takes a file name or {\"file\": …, \"night\": …}");
  }
  if (file.empty()) throw Error(where + " (render) takes a file name");
  // Everything is captured by value, including the shared renderer slot, so the step can outlive
  // the parser's arguments.
  return Step([=](ScenarioContext& c) { render_to(renderer_of(renderer), c, scale, options, file); });
}

// From this step on, every K-th frame is drawn to <dir>/frame_NNNNN.png; at
// the end of the run the frames are joined into an animated PNG.
Step parse_record(const SharedRenderer& renderer, const nlohmann::json& arg, const std::string& where) {
  const std::string what = where + " (record)";
  if (!arg.is_object() || !arg.contains("dir") || !arg["dir"].is_string() || arg["dir"].get<std::string>().empty())
    throw Error(what + " takes {\"dir\": \"frames/\", \"every\": K}");
  for (const auto& [key, value] : arg.items())
    if (key != "dir" && key != "every" && key != "animation" && key != "night" && key != "scale")
      throw Error(what + ": unknown field '" + key + "'");
  int every = 1;
  if (arg.contains("every")) {
    const auto& e = arg["every"];
    if (!e.is_number_integer() || e.get<long long>() < 1 || e.get<long long>() > 100000)
      throw Error(what + ": \"every\" takes a whole number from 1 to 100000");
    every = e.get<int>();
  }
  const std::filesystem::path dir = arg["dir"].get<std::string>();
  std::filesystem::path animation = dir / "animation.png";
  if (arg.contains("animation")) {
    if (!arg["animation"].is_string()) throw Error(what + ": \"animation\" takes a file name");
    animation = arg["animation"].get<std::string>();
  }
  RenderOptions options;
  if (arg.contains("night")) options.night = arg["night"].is_boolean() && arg["night"].get<bool>();
  const double scale = read_scale(arg, what);
  // The folder is made when the step runs, not when the scenario is parsed; create_directories
  // errors are ignored and judged by the is_directory check that follows.
  return Step([=](ScenarioContext& c) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (!std::filesystem::is_directory(dir)) throw Error("cannot make the folder " + dir.string());
    // Shared by the observer and the at_end action, so both see the same list of written frames.
    auto frames = std::make_shared<std::vector<std::filesystem::path>>();
    // Frames are counted from the moment this step runs, so earlier frames never affect which ones
    // are drawn.
    const long start = c.panel.frame_count();
    // The observer keeps a reference to the context, which must therefore live until the run's
    // frames stop.
    c.panel.add_frame_observer([=, &c](long frame) {
      // With every=3 and start=10, frames 10, 13, 16 and so on are drawn.
      if ((frame - start) % every != 0) return;
      char name[32];
      // Files are numbered by frames drawn, not by simulator frame: the first drawn frame is
      // frame_00000.png, the next frame_00001.png.
      std::snprintf(name, sizeof name, "frame_%05zu.png", frames->size());
      frames->push_back(dir / name);
      render_to(renderer_of(renderer), c, scale, options, frames->back());
    });
    c.at_end.push_back([=] {
      // Each animation frame lasts every/18 seconds, so every=3 gives 1/6 s. Nothing is written if
      // no frame was drawn.
      if (!frames->empty()) write_animated_png(*frames, every * kSecondsPerFrame, animation);
    });
  });
}

}  // namespace

// Both lambdas hold the same shared slot, so one renderer and its cached images serve every render
// and record step of the run.
void add_render_steps() {
  // One renderer for all drawing steps of a run, so bitmaps are read once.
  auto renderer = std::make_shared<std::unique_ptr<Renderer>>();
  add_scenario_step("render", [renderer](const nlohmann::json& arg, const std::string& where) {
    return parse_render(renderer, arg, where);
  });
  add_scenario_step("record", [renderer](const nlohmann::json& arg, const std::string& where) {
    return parse_record(renderer, arg, where);
  });
}

}  // namespace host
