// A rebuilt module is first loaded and unloaded in a process of its own
// (the panel program, run with a hidden subcommand), so that one whose
// constructors or destructors fault, or never return, does so there: a
// fault inside the system loader leaves the loader's lock held, and the
// workbench would go on with it.
#pragma once

#include <CLI/CLI.hpp>
#include <chrono>
#include <filesystem>
#include <string>

namespace host::serve {

// The panel program that runs trial loads: the running one if it is the
// panel, else the panel beside it (a test program in the same folder).
std::filesystem::path trial_load_program();

// Loads and unloads <dir>/<gauge>.so in a child process, waiting at most
// `limit`; throws host::Error beginning with `file` (the file as the user
// knows it) and saying what happened: the child's own one-line message
// (a fault names the call and the signal), a signal, or the time limit.
void trial_load(const std::filesystem::path& dir, const std::string& gauge, const std::filesystem::path& file,
                std::chrono::milliseconds limit = std::chrono::seconds(20));

// The child's side: `panel trial-load GAUGE --modules DIR`, not listed in
// the help. Prints nothing when the module loads and unloads cleanly.
class TrialLoadCommand {
 public:
  TrialLoadCommand(CLI::App& app, std::string& modules);
  bool chosen() const { return command_->parsed(); }
  void run();

 private:
  CLI::App* command_;
  std::string& modules_;
  std::string gauge_;
};

}  // namespace host::serve
