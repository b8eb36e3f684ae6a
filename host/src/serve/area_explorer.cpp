/*
 * Runs each gauge's exploring on its own std::async thread and collects results without blocking.
 * start numbers jobs from a shared counter, and finished keeps a result only if no newer job for
 * that gauge exists.
 */
#include "serve/area_explorer.h"

#include <algorithm>
#include <chrono>

#include "core/area_events.h"
#include "files/error.h"

namespace host::serve {

AreaExplorer::~AreaExplorer() {
  for (Job& job : jobs_) job.events.wait();
}

void AreaExplorer::start(const std::filesystem::path& modules_dir, const std::string& gauge) {
  auto explore = [modules_dir, gauge]() -> std::optional<AreaEventSets> {
    try {
      return explore_area_events(modules_dir, gauge);
    } catch (const std::exception&) {
      // Any exception becomes nullopt, so get() in finished never throws.
      return std::nullopt;
    }
  };
  jobs_.push_back({gauge, ++started_, std::async(std::launch::async, explore)});
}

std::vector<AreaExplorer::Result> AreaExplorer::finished() {
  std::vector<Result> results;
  for (auto it = jobs_.begin(); it != jobs_.end();) {
    if (it->events.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
      ++it;
      continue;
    }
    // A ready job is still removed when a newer job for its gauge exists, even one still running,
    // but its result is dropped.
    const bool latest = std::none_of(jobs_.begin(), jobs_.end(), [&](const Job& other) {
      return other.gauge == it->gauge && other.number > it->number;
    });
    auto events = it->events.get();
    if (latest) results.push_back({it->gauge, std::move(events)});
    it = jobs_.erase(it);
  }
  return results;
}

}  // namespace host::serve
