/*
 * Adds the `vars` subcommand, which prints the catalogue of simulator variables and key events as
 * an indented JSON list with --json or as a table otherwise.
 */
#include "commands/vars_command.h"

#include <iostream>

#include "core/catalogue_report.h"

namespace host::commands {

VarsCommand::VarsCommand(CLI::App& app, std::string& modules)
    : command_(app.add_subcommand("vars", "List the simulator variables and key events the gauges use")) {
  command_->add_flag("--json", json_, "As a JSON list");
  command_->add_option("--modules", modules, "Directory of gauge modules (unused)");
}

void VarsCommand::run() const {
  // dump(2) indents the JSON by two spaces per level.
  if (json_)
    std::cout << catalogue_json().dump(2) << '\n';
  else
    std::cout << catalogue_table();
}

}  // namespace host::commands
