// panel: the command line of the gauge host.
//   panel inspect GAUGE [--modules DIR]
//   panel run SCENARIO.json [--modules DIR]
#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>

#include "host/error.h"
#include "host/gauge_module.h"
#include "host/json_report.h"
#include "host/scenario.h"

namespace {

std::filesystem::path default_modules_dir() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path("gauges") : exe.parent_path().parent_path() / "gauges";
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Gauge host: load, inspect and drive panel gauge modules"};
  app.require_subcommand(1);
  std::string modules = default_modules_dir().string();

  auto* inspect = app.add_subcommand("inspect", "Print a module's records as JSON");
  std::string gauge_name;
  inspect->add_option("GAUGE", gauge_name, "Gauge name")->required();
  inspect->add_option("--modules", modules, "Directory of gauge modules");

  auto* run = app.add_subcommand("run", "Run a scenario; print one JSON line per dump step");
  std::string scenario_path;
  run->add_option("SCENARIO", scenario_path, "Scenario JSON file")->required();
  run->add_option("--modules", modules, "Directory of gauge modules");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e);
  }

  try {
    if (*inspect) {
      host::GaugeModule module(modules, gauge_name);
      std::cout << host::inspect_json(module).dump(2) << '\n';
    } else if (*run) {
      const host::Scenario scenario = host::read_scenario_file(scenario_path);
      host::run_scenario(scenario, modules, std::cout);
    }
  } catch (const host::Error& e) {
    std::cerr << "panel: " << e.what() << '\n';
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "panel: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
