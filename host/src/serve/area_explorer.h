// Finds again which key events each area of a reloaded gauge sends. Finding
// them clicks the gauge in fresh loads, which needs a panel of its own, and
// a process holds one panel: so `panel inspect` does it in a child process
// while the workbench keeps running.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace host::serve {

using AreaEventSets = std::vector<std::set<std::uint32_t>>;

class AreaExplorer {
 public:
  // `panel_program`: the panel program to run; empty turns exploring off.
  explicit AreaExplorer(std::filesystem::path panel_program) : program_(std::move(panel_program)) {}
  ~AreaExplorer();
  AreaExplorer(const AreaExplorer&) = delete;
  AreaExplorer& operator=(const AreaExplorer&) = delete;

  bool enabled() const { return !program_.empty(); }
  // Starts exploring `gauge` as found in `modules_dir`, dropping an earlier
  // exploring of it. Throws host::Error when the program cannot start.
  void start(const std::filesystem::path& modules_dir, const std::string& gauge);

  struct Result {
    std::string gauge;
    std::optional<AreaEventSets> events;  // nullopt: the module could not be explored
  };
  // The explorings that ended since the last call; never waits.
  std::vector<Result> finished();

 private:
  struct Job {
    pid_t pid = -1;
    int output = -1;  // read end of the child's standard output
    std::string text;
  };
  static void end(Job& job);

  std::filesystem::path program_;
  std::map<std::string, Job> jobs_;
};

// The events of each child area in the report of `panel inspect`.
std::optional<AreaEventSets> area_events_of_report(const std::string& report);

}  // namespace host::serve
