/*
 * The inspect subcommand: it loads one gauge module and builds its JSON report. The report adds
 * the events found for each mouse area and every bitmap resource's size and bit depth, then prints
 * it.
 */
#include "commands/inspect_command.h"

#include <iostream>

#include "core/area_events.h"
#include "core/json_report.h"
#include "modules/bitmap.h"
#include "modules/gauge_module.h"

namespace host::commands {

InspectCommand::InspectCommand(CLI::App& app, std::string& modules)
    : command_(app.add_subcommand("inspect", "Print a module's records as JSON")), modules_(modules) {
  command_->add_option("GAUGE", gauge_, "Gauge name")->required();
  command_->add_option("--modules", modules_, "Directory of gauge modules");
}

void InspectCommand::run() {
  // Explored first, each click in a fresh load, before this load holds the module.
  const AreaEvents events = explore_area_events(modules_, gauge_);
  GaugeModule module(modules_, gauge_);
  auto report = inspect_json(module, &events);
  // Each resource becomes one entry under "resources", in the order `bitmaps` lists them.
  const ModuleBitmaps bitmaps = module.image().bitmaps();
  for (const auto& r : bitmaps.resources)
    report["resources"].push_back(
        {{"id", r.id}, {"width", r.facts.width}, {"height", r.facts.height}, {"bits", r.facts.bits}});
  // The report is printed indented by two spaces, with a newline after it.
  std::cout << report.dump(2) << '\n';
}

}  // namespace host::commands
