/*
 * Registers the serve subcommand's options with CLI11. When the subcommand runs, it checks that
 * exactly one of gauge names or a panel configuration was given, builds WorkbenchOptions from the
 * parsed values and hands a Workbench to serve, whose callback prints the URL. The modules
 * directory is held by reference, so run reads it after parsing has filled it.
 */
#include "serve/serve_command.h"

#include <iostream>

#include "files/error.h"
#include "serve/http_server.h"
#include "serve/workbench.h"

namespace host::serve {
namespace {

// The examples offered for playing: --examples, else an examples folder in
// the current directory, else the panel configuration's own folder.
std::optional<std::filesystem::path> examples_folder(const std::string& given, const std::string& panel_cfg) {
  // An explicit --examples must be an existing folder; if it is not, this throws rather than
  // falling back to the other choices.
  if (!given.empty()) {
    if (!std::filesystem::is_directory(given)) throw Error("--examples " + given + " is not a folder");
    return std::filesystem::absolute(given);
  }
  if (std::filesystem::is_directory("examples")) return std::filesystem::absolute("examples");
  // With no examples folder in the current directory and no panel configuration, nothing is
  // offered and the result is nullopt.
  if (!panel_cfg.empty()) return std::filesystem::absolute(panel_cfg).parent_path();
  return std::nullopt;
}

}  // namespace

ServeCommand::ServeCommand(CLI::App& app, std::string& modules) : modules_(modules) {
  command_ = app.add_subcommand("serve", "Run a panel live and serve it to a browser (the workbench)");
  command_->add_option("GAUGE", gauges_, "Gauges to serve side by side (or --panel-cfg)");
  command_->add_option("--panel-cfg", panel_cfg_, "Panel configuration whose windows are served");
  command_->add_option("--window", windows_,
                       "A window of the panel configuration to serve (section or title; repeatable; default: all)");
  command_->add_option("--preset", preset_, "Start state of the panel (and of a Reset)");
  // Port 0 passes the range check and leaves the choice of port to serve. Because the range stops
  // at 65535, the unsigned short cast in run cannot truncate.
  command_->add_option("--port", port_, "Port to listen on (0: any free port)")->check(CLI::Range(0, 65535));
  command_->add_option("--host", host_, "Address to listen on");
  command_->add_option("--allow-host", allowed_hosts_, "Further host name clients use to reach it (repeatable)");
  command_->add_option("--rate", rate_, "Frames per second")->check(CLI::Range(1.0, 200.0));
  command_->add_option("--examples", examples_, "Folder of scenarios offered for playing");
  command_->add_option("--modules", modules_, "Directory of gauge modules");
}

void ServeCommand::run() {
  // Equal emptiness means both or neither were given: gauge names and --panel-cfg exclude each
  // other, and one of them is required.
  if (gauges_.empty() == panel_cfg_.empty()) throw Error("serve takes gauge names or --panel-cfg FILE");
  if (!windows_.empty() && panel_cfg_.empty()) throw Error("--window names a window of --panel-cfg FILE");
  WorkbenchOptions options{.modules_dir = modules_,
                           .panel_cfg = panel_cfg_.empty() ? std::nullopt : std::optional<std::filesystem::path>(panel_cfg_),
                           .windows = windows_,
                           .gauges = gauges_,
                           .examples_dir = examples_folder(examples_, panel_cfg_),
                           .rate = rate_,
                           .preset = preset_};
  // The Workbench constructor loads the gauges and runs a first frame, so load errors surface here
  // before serve starts.
  Workbench workbench(options);
  serve(workbench, {.host = host_, .port = static_cast<unsigned short>(port_), .allowed_hosts = allowed_hosts_},
        [](const std::string& url) { std::cout << url << std::endl; });
}

}  // namespace host::serve
