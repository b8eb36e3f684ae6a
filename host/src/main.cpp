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
#include <iostream>
#include <nlohmann/json.hpp>

#include "commands/command_inputs.h"
#include "commands/inspect_command.h"
#include "commands/run_command.h"
#include "commands/vars_command.h"
#ifdef GAUGE_WINDOWS_MODULE_HOST
#define GAUGE_HOST_DRAWS 0
#else
#define GAUGE_HOST_DRAWS 1
#include "commands/render_command.h"
#include "modules/windows_modules.h"
#include "scenario/render_steps.h"
#include "serve/module_trial.h"
#include "serve/serve_command.h"
#endif

int main(int argc, char** argv) {
  CLI::App app{"Gauge host: load, inspect, drive and draw panel gauge modules"};
  app.require_subcommand(1);
  std::string modules = host::commands::default_modules_dir().string();
  host::commands::InspectCommand inspect(app, modules);
  host::commands::RunCommand run(app, modules, GAUGE_HOST_DRAWS);
#if GAUGE_HOST_DRAWS
  host::commands::RenderCommand render(app, modules);
#else
  auto* render_cmd = app.add_subcommand("render", "Draw one gauge to a PNG file (not in this build)");
  render_cmd->allow_extras();
#endif
  host::commands::VarsCommand vars(app, modules);
#if GAUGE_HOST_DRAWS
  host::serve::ServeCommand serve(app, modules);
  host::serve::TrialLoadCommand trial_load(app, modules);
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
    // Windows modules are run by the 32-bit build, which replaces this process.
    if ((inspect.chosen() || run.chosen()) && host::holds_windows_modules(modules))
      host::exec_windows_module_host(argc, argv);
    if (run.chosen() && run.draws_pictures()) host::add_render_steps();
    if (render.chosen()) render.run();
    if (serve.chosen()) serve.run();
    if (trial_load.chosen()) trial_load.run();
#else
    if (render_cmd->parsed())
      throw std::runtime_error("Windows gauge modules (.gau) are not drawn; render the native modules instead");
#endif
    if (vars.chosen()) vars.run();
    if (inspect.chosen()) inspect.run();
    if (run.chosen()) run.run();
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
