// panel: the command line of the gauge host.
//   panel inspect GAUGE [--modules DIR]
//   panel run SCENARIO.json [--panel-cfg FILE [--window W]…] [--out DIR] [--modules DIR]
//   panel render GAUGE [--preset P] [--set TOKEN=VALUE …] [--frames N] [--scale S] [--night] [--areas] -o FILE.png [--modules DIR]
//   panel render --panel-cfg FILE [--window W]… [same options] (-o DIR/: one picture per window)
//   panel vars [--json]
//   panel serve (--panel-cfg FILE [--window W]… | GAUGE…) [--preset P] [--port P] [--host H] [--rate R] [--examples DIR]
//
// A --modules folder of Windows gauge modules (.gau) is run by the 32-bit
// build of this program (panel-win32, GAUGE_WINDOWS_MODULE_HOST) under
// qemu-i386; that build has no drawing and no workbench, and skips the
// drawing steps.
#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <set>

#include "core/area_events.h"
#include "modules/bitmap.h"
#include "core/catalogue_report.h"
#include "files/error.h"
#include "modules/gauge_module.h"
#include "files/input_files.h"
#include "core/json_report.h"
#include "files/panel_config.h"
#include "core/presets.h"
#include "files/safe_output.h"
#include "scenario/scenario.h"
#include "core/systems.h"
#ifdef GAUGE_WINDOWS_MODULE_HOST
#define GAUGE_HOST_DRAWS 0
#else
#define GAUGE_HOST_DRAWS 1
#include "core/area_names.h"
#include "drawing/area_overlay.h"
#include "scenario/render_steps.h"
#include "drawing/renderer.h"
#include "drawing/panel_window.h"
#include "modules/windows_modules.h"
#include "serve/serve_command.h"
#endif

namespace {

std::filesystem::path default_modules_dir() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path("gauges") : exe.parent_path().parent_path() / "gauges";
}

#if GAUGE_HOST_DRAWS
// TOKEN=VALUE: VALUE is read as JSON when it is a number or null, else as text.
void apply_setting(host::SimVariables& sim, const std::string& setting) {
  const auto eq = setting.find('=');
  if (eq == std::string::npos) throw host::Error("--set takes TOKEN=VALUE, not '" + setting + "'");
  const std::string value = setting.substr(eq + 1);
  auto parsed = nlohmann::json::parse(value, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded() || !(parsed.is_number() || parsed.is_null())) parsed = value;
  host::set_token(sim, setting.substr(0, eq), parsed);
}
#endif

// Files a run reads, which none of its outputs may replace.
void protect_window_inputs(host::OutputFolder& output, const std::string& panel_cfg,
                           const std::vector<host::PanelWindow>& windows) {
  if (!panel_cfg.empty()) output.protect(panel_cfg);
  for (const host::PanelWindow& w : windows)
    if (w.background) output.protect(host::find_ignoring_case(*w.background));
}

// Every window of the panel configuration, or those named; none without one.
std::vector<host::PanelWindow> panel_windows(const std::string& panel_cfg, const std::vector<std::string>& names) {
  if (panel_cfg.empty()) {
    if (!names.empty()) throw host::Error("--window names a window of --panel-cfg FILE");
    return {};
  }
  return host::read_panel_windows(panel_cfg, names);
}

#if GAUGE_HOST_DRAWS
// -o FILE: a .png file name, checked before anything is loaded or drawn.
void check_picture_output(const host::OutputFolder& output, const std::string& file) {
  output.check(file, /*confined=*/false);
  host::require_png_name(file, "-o");
}

// The pictures `panel render` writes: -o FILE.png for a gauge or one
// window; -o DIR/ (a name ending in '/') for a panel configuration writes
// DIR/<section>.png for each of its windows.
std::vector<std::pair<const host::PanelWindow*, std::string>> render_outputs(
    const std::vector<host::PanelWindow>& windows, const std::string& output) {
  if (!output.ends_with('/')) {
    if (windows.size() > 1)
      throw host::Error("the panel configuration has " + std::to_string(windows.size()) +
                        " windows: write them with -o DIR/ (one picture per window) or choose one with --window");
    return {{windows.empty() ? nullptr : &windows.front(), output}};
  }
  if (windows.empty()) throw host::Error("-o DIR/ writes one picture per window of --panel-cfg FILE; name a .png file");
  std::vector<std::pair<const host::PanelWindow*, std::string>> outputs;
  for (const host::PanelWindow& w : windows) outputs.emplace_back(&w, output + w.section + ".png");
  return outputs;
}
#endif

void inspect(const std::string& modules, const std::string& gauge_name) {
  // Explored first, each click in a fresh load, before this load holds the module.
  const host::AreaEvents events = host::explore_area_events(modules, gauge_name);
  host::GaugeModule module(modules, gauge_name);
  auto report = host::inspect_json(module, &events);
  const host::ModuleBitmaps bitmaps = module.image().bitmaps();
  for (const auto& r : bitmaps.resources)
    report["resources"].push_back(
        {{"id", r.id}, {"width", r.facts.width}, {"height", r.facts.height}, {"bits", r.facts.bits}});
  std::cout << report.dump(2) << '\n';
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Gauge host: load, inspect, drive and draw panel gauge modules"};
  app.require_subcommand(1);
  std::string modules = default_modules_dir().string();

  auto* inspect_cmd = app.add_subcommand("inspect", "Print a module's records as JSON");
  std::string gauge_name;
  inspect_cmd->add_option("GAUGE", gauge_name, "Gauge name")->required();
  inspect_cmd->add_option("--modules", modules, "Directory of gauge modules");

  auto* run_cmd = app.add_subcommand("run", "Run a scenario; print one JSON line per dump step");
  std::string scenario_path;
  run_cmd->add_option("SCENARIO", scenario_path, "Scenario JSON file")->required();
  run_cmd->add_option("--modules", modules, "Directory of gauge modules");
  std::string panel_cfg;
  std::vector<std::string> window_names;
  run_cmd->add_option("--panel-cfg", panel_cfg, "Panel configuration whose windows' gauges are loaded and drawn");
  run_cmd->add_option("--window", window_names, "Only this window of the panel configuration (section or title; repeatable)");
  std::string out_dir;
  run_cmd->add_option("--out", out_dir, "Folder that render and record steps write into (default: the working folder)");
  bool no_drawing = !GAUGE_HOST_DRAWS;
  run_cmd->add_flag("--no-drawing", no_drawing, "Skip the render and record steps");

  auto* render_cmd = app.add_subcommand("render", "Draw one gauge to a PNG file");
  std::vector<std::string> settings;
  int frames = 1;
  double scale = 1.0;
  bool night = false;
  std::string output;
  render_cmd->add_option("GAUGE", gauge_name, "Gauge name (or --panel-cfg)");
  render_cmd->add_option("--panel-cfg", panel_cfg, "Draw the windows of a panel configuration instead");
  render_cmd->add_option("--window", window_names, "Only this window of the panel configuration (section or title; repeatable)");
  render_cmd->add_option("--set", settings, "TOKEN=VALUE or NAME=VALUE, a simulator variable (repeatable)");
  std::string preset_name;
  bool areas = false;
  render_cmd->add_option("--preset", preset_name, "Start state, set before --set: cold_and_dark, ready_for_takeoff, cruise, ils_approach");
  render_cmd->add_flag("--areas", areas, "Outline every mouse area with its number and name");
  render_cmd->add_option("--frames", frames, "Frames to run before drawing")->check(CLI::Range(1, 100000));
  render_cmd->add_option("--scale", scale, "Scale of the picture")->check(CLI::Range(0.05, 16.0));
  render_cmd->add_flag("--night", night, "Night lighting: only lit elements keep their brightness");
  render_cmd->add_option("-o,--output", output, "PNG file to write (DIR/: one per window)")->required()->check(
      [](const std::string& path) { return path.empty() ? std::string("-o takes a file name") : std::string(); });
  render_cmd->add_option("--modules", modules, "Directory of gauge modules");

  auto* vars_cmd = app.add_subcommand("vars", "List the simulator variables and key events the gauges use");
  bool vars_json = false;
  vars_cmd->add_flag("--json", vars_json, "As a JSON list");
  vars_cmd->add_option("--modules", modules, "Directory of gauge modules (unused)");

#if GAUGE_HOST_DRAWS
  host::serve::ServeCommand serve_command(app, modules);
#endif

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help prints its page; every other mistake is one line, like the rest.
    if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) return app.exit(e);
    std::cerr << "panel: " << e.what() << '\n';
    return 1;
  }

  try {
#if GAUGE_HOST_DRAWS
    if ((*inspect_cmd || *run_cmd) && host::holds_windows_modules(modules))
      host::exec_windows_module_host(argc, argv);
#endif
    if (*vars_cmd) {
      if (vars_json)
        std::cout << host::catalogue_json().dump(2) << '\n';
      else
        std::cout << host::catalogue_table();
    } else if (*inspect_cmd) {
      inspect(modules, gauge_name);
    } else if (*run_cmd) {
#if GAUGE_HOST_DRAWS
      if (!no_drawing) host::add_render_steps();
#endif
      if (no_drawing) host::skip_drawing_steps();
      const host::Scenario scenario = host::read_scenario_file(scenario_path);
      const auto windows = panel_windows(panel_cfg, window_names);
      host::OutputFolder output(out_dir);
      output.protect(scenario_path);
      protect_window_inputs(output, panel_cfg, windows);
      host::run_scenario(scenario, modules, std::cout, windows, output);
    }
#if GAUGE_HOST_DRAWS
    else if (serve_command.chosen()) {
      serve_command.run();
    } else if (*render_cmd) {
      if (gauge_name.empty() == panel_cfg.empty()) throw host::Error("render takes a GAUGE or --panel-cfg FILE");
      host::OutputFolder files;
      const auto windows = panel_windows(panel_cfg, window_names);
      protect_window_inputs(files, panel_cfg, windows);
      const auto outputs = render_outputs(windows, output);
      for (const auto& [window, file] : outputs) check_picture_output(files, file);
      host::Panel panel({.modules_dir = modules});
      if (!preset_name.empty()) host::apply_preset(panel.sim(), host::find_preset(preset_name));
      host::connect_systems(panel);
      for (const auto& s : settings) apply_setting(panel.sim(), s);
      host::Renderer renderer;
      host::RenderOptions options{.night = night};
      // Areas too crowded for their names show numbers; the legend names them.
      std::map<std::string, std::set<int>> numbered;
      if (areas)
        options.overlay = [&numbered](cairo_t* cr, const host::LoadedGauge& g) {
          for (const host::AreaLabel& l : host::draw_area_overlay(cr, g))
            if (!l.named && host::area_name(g.name(), l.area)) numbered[g.name()].insert(l.area);
        };
      if (!windows.empty()) {
        host::load_panel_gauges(panel, windows);
        panel.frames(frames);
        for (const auto& [window, file] : outputs)
          files.write(file, host::render_window_png(renderer, panel, *window, scale, options), /*confined=*/false);
      } else {
        auto& gauge = panel.load(gauge_name);
        panel.frames(frames);
        files.write(output, host::render_gauge_png(renderer, gauge, scale, options), /*confined=*/false);
      }
      for (const auto& [gauge, numbers] : numbered) {
        std::cout << gauge << " areas shown by number:\n";
        for (const int area : numbers) std::cout << "  " << area << "  " << host::area_name(gauge, area) << '\n';
      }
    }
#else
    else if (*render_cmd) {
      throw host::Error("Windows gauge modules (.gau) are not drawn; render the native modules instead");
    }
#endif
  } catch (const nlohmann::json::exception&) {
    // Values are checked by kind before they are read; should one slip
    // through, the user gets the host's words, not the library's.
    std::cerr << "panel: a JSON value of the wrong kind\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "panel: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
