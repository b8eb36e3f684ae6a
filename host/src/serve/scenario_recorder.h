// What a user does on the workbench page, kept as a scenario that
// `panel run` replays to the same state: the start (preset, systems,
// follower), then sets, writes, clicks by area name and holds, with the
// frames between them.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

namespace host::serve {

struct RecordingStart {
  std::vector<std::string> panel;  // gauges the scenario loads (none with a panel.cfg: its windows load them)
  std::string preset;
  bool systems = true, follow = false;
  std::vector<std::pair<std::string, std::int32_t>> outside;
};

// An area as a scenario names it: its name when it has one, else its number.
struct RecordedArea {
  std::string gauge;
  nlohmann::json area;
};

class ScenarioRecorder {
 public:
  void start(const RecordingStart& start);
  bool recording() const { return recording_; }
  // Frames recorded so far, for the page.
  long frames() const { return frames_; }

  void set(const nlohmann::json& values);    // {token: value}
  void write(const nlohmann::json& values);  // {name: value}
  void click(const RecordedArea& area);
  // A frame ran, with the areas held down clicked before it.
  void frame(const std::vector<RecordedArea>& held = {});

  // The scenario, ending with a dump of the last state; recording stops.
  nlohmann::json finish();

 private:
  void add(nlohmann::json step);

  bool recording_ = false;
  long frames_ = 0;
  nlohmann::json scenario_;
  nlohmann::json pending_ = nlohmann::json::array();  // done since the last frame
};

}  // namespace host::serve
