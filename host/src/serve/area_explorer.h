// Finds again which key events each area of a reloaded gauge sends. Finding
// them clicks the gauge in fresh loads of panels of their own; they run on
// a thread beside the served panel (each panel keeps to itself), so the
// workbench keeps serving meanwhile.
#pragma once

#include <cstdint>
#include <filesystem>
#include <future>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace host::serve {

using AreaEventSets = std::vector<std::set<std::uint32_t>>;

class AreaExplorer {
 public:
  AreaExplorer() = default;
  ~AreaExplorer();  // waits for the explorings still running
  AreaExplorer(const AreaExplorer&) = delete;
  AreaExplorer& operator=(const AreaExplorer&) = delete;

  // Starts exploring `gauge` as found in `modules_dir`; an earlier exploring
  // of it still running is superseded (its result is dropped).
  void start(const std::filesystem::path& modules_dir, const std::string& gauge);

  struct Result {
    std::string gauge;
    std::optional<AreaEventSets> events;  // nullopt: the module could not be explored
  };
  // The explorings that ended since the last call; never waits.
  std::vector<Result> finished();

 private:
  struct Job {
    std::string gauge;
    unsigned long number = 0;  // the latest job of a gauge counts
    std::future<std::optional<AreaEventSets>> events;
  };
  std::vector<Job> jobs_;
  unsigned long started_ = 0;
};

}  // namespace host::serve
