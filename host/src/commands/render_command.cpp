/*
 * Adds the `render` subcommand to the CLI11 app and, when it is chosen, draws one gauge or the
 * windows of a panel configuration to PNG files. run() checks the arguments and every output name
 * first, then builds a Panel, applies the preset, connects the systems and applies each --set
 * value, in that order. It then runs the requested frames and writes the pictures. With --areas,
 * the overlay callback collects the areas that were labelled only by number, and a legend for them
 * is printed once every file is written.
 */
#include "commands/render_command.h"

#include <iostream>
#include <map>
#include <set>

#include "commands/command_inputs.h"
#include "core/area_names.h"
#include "core/presets.h"
#include "core/systems.h"
#include "scenario/scenario.h"
#include "core/token_values.h"
#include "drawing/area_overlay.h"
#include "drawing/panel_window.h"
#include "drawing/renderer.h"
#include "files/error.h"
#include "files/safe_output.h"

namespace host::commands {
namespace {

// TOKEN=VALUE: VALUE is read as JSON when it is a number or null, else as text.
void apply_setting(SimVariables& sim, const std::string& setting) {
  // Only the first '=' splits: "a=b=c" sets token "a" to "b=c".
  const auto eq = setting.find('=');
  if (eq == std::string::npos) throw Error("--set takes TOKEN=VALUE, not '" + setting + "'");
  const std::string value = setting.substr(eq + 1);
  auto parsed = nlohmann::json::parse(value, nullptr, /*allow_exceptions=*/false);
  // "altitude=3000" sets the number 3000, while "nav1_identifier=ABC" fails to parse and is kept
  // as text. "x=true" parses as a boolean, which is neither a number nor null, so it also becomes
  // the text "true".
  if (parsed.is_discarded() || !(parsed.is_number() || parsed.is_null())) parsed = value;
  set_token(sim, setting.substr(0, eq), parsed);
}

// -o FILE: a .png file name, checked before anything is loaded or drawn.
void check_picture_output(const OutputFolder& output, const std::string& file) {
  // Called for every output before the Panel is built, so a bad name fails before any module is
  // loaded.
  output.check(file, /*confined=*/false);
  require_png_name(file, "-o");
}

// -o FILE.png for a gauge or one window; -o DIR/ (a name ending in '/') for
// a panel configuration writes DIR/<section>.png for each of its windows.
std::vector<std::pair<const PanelWindow*, std::string>> render_outputs(const std::vector<PanelWindow>& windows,
                                                                       const std::string& output) {
  // A plain file name fits at most one window. With no windows (the GAUGE case) it is paired with
  // a null window, which run() never dereferences.
  if (!output.ends_with('/')) {
    if (windows.size() > 1)
      throw Error("the panel configuration has " + std::to_string(windows.size()) +
                  " windows: write them with -o DIR/ (one picture per window) or choose one with --window");
    return {{windows.empty() ? nullptr : &windows.front(), output}};
  }
  if (windows.empty()) throw Error("-o DIR/ writes one picture per window of --panel-cfg FILE; name a .png file");
  std::vector<std::pair<const PanelWindow*, std::string>> outputs;
  // With "out/" and sections "main" and "radio", this gives out/main.png and out/radio.png. The
  // pointers point into `windows`, so that vector must outlive the result.
  for (const PanelWindow& w : windows) outputs.emplace_back(&w, output + w.section + ".png");
  return outputs;
}

}  // namespace

// modules_ refers to a string shared with the other commands, so --modules given after `render`
// fills the same value they read.
RenderCommand::RenderCommand(CLI::App& app, std::string& modules)
    : command_(app.add_subcommand("render", "Draw one gauge to a PNG file")), modules_(modules) {
  command_->add_option("GAUGE", gauge_, "Gauge name (or --panel-cfg)");
  command_->add_option("--panel-cfg", panel_cfg_, "Draw the windows of a panel configuration instead");
  command_->add_option("--window", windows_, "Only this window of the panel configuration (section or title; repeatable)");
  command_->add_option("--set", settings_, "TOKEN=VALUE or NAME=VALUE, a simulator variable (repeatable)");
  command_->add_option("--preset", preset_, "Start state, set before --set: cold_and_dark, ready_for_takeoff, cruise, ils_approach");
  command_->add_flag("--areas", areas_, "Outline every mouse area with its number and name");
  command_->add_option("--frames", frames_, "Frames to run before drawing")->check(CLI::Range(1, 100000));
  command_->add_option("--scale", scale_, "Scale of the picture")->check(CLI::Range(0.05, 16.0));
  command_->add_flag("--night", night_, "Night lighting: only lit elements keep their brightness");
  // The check returns an empty string to accept a path and a message to reject it, so only an
  // empty name is refused here; the .png rule is checked in run().
  command_->add_option("-o,--output", output_, "PNG file to write (DIR/: one per window)")->required()->check(
      [](const std::string& path) { return path.empty() ? std::string("-o takes a file name") : std::string(); });
  command_->add_option("--modules", modules_, "Directory of gauge modules");
}

void RenderCommand::run() {
  // Both empty or both given compare equal, so exactly one of GAUGE and --panel-cfg is accepted.
  if (gauge_.empty() == panel_cfg_.empty()) throw Error("render takes a GAUGE or --panel-cfg FILE");
  OutputFolder files;
  const auto windows = panel_windows(panel_cfg_, windows_);
  protect_window_inputs(files, panel_cfg_, windows);
  const auto outputs = render_outputs(windows, output_);
  for (const auto& [window, file] : outputs) check_picture_output(files, file);
  Panel panel({.modules_dir = modules_});
  // The preset is applied before connect_systems and --set, so each --set value overrides what the
  // preset chose.
  if (!preset_.empty()) apply_preset(panel.sim(), find_preset(preset_));
  connect_systems(panel);
  for (const auto& s : settings_) apply_setting(panel.sim(), s);
  Renderer renderer;
  RenderOptions options{.night = night_};
  // Areas too crowded for their names show numbers; the legend names them.
  std::map<std::string, std::set<int>> numbered;
  // The lambda holds `numbered` by reference and is called while each gauge is drawn. The set
  // ignores an area drawn twice, and the map keeps the legend sorted by gauge name.
  if (areas_)
    options.overlay = [&numbered](cairo_t* cr, const LoadedGauge& g) {
      for (const AreaLabel& l : draw_area_overlay(cr, g))
        if (!l.named && area_name(g.name(), l.area)) numbered[g.name()].insert(l.area);
    };
  // An empty window list is taken as the single-gauge case.
  if (!windows.empty()) {
    load_panel_gauges(panel, windows);
    panel.frames(frames_);
    for (const auto& [window, file] : outputs)
      files.write(file, render_window_png(renderer, panel, *window, scale_, options), /*confined=*/false);
  } else {
    auto& gauge = panel.load(gauge_);
    panel.frames(frames_);
    // In this case outputs holds the single pair {nullptr, output_}, so output_ is the file that
    // was checked.
    files.write(output_, render_gauge_png(renderer, gauge, scale_, options), /*confined=*/false);
  }
  // Printed only after all pictures are written, so a failed write leaves no legend.
  for (const auto& [gauge, numbers] : numbered) {
    std::cout << gauge << " areas shown by number:\n";
    for (const int area : numbers) std::cout << "  " << area << "  " << area_name(gauge, area) << '\n';
  }
}

}  // namespace host::commands
