// Plays a scenario on the served panel at the panel's own pace: its steps
// run on a thread of their own that hands the panel back after every frame,
// so the workbench keeps serving (and can pause, step or stop) between any
// two frames of a long profile. Only one side touches the panel at a time.
// The steps run through the same engine as `panel run`.
#pragma once

#include <condition_variable>
#include <mutex>
#include <span>
#include <sstream>
#include <string>
#include <thread>

#include "core/panel.h"
#include "scenario/scenario.h"

namespace host::serve {

class ScenarioPlayer {
 public:
  ScenarioPlayer() = default;
  ~ScenarioPlayer();
  ScenarioPlayer(const ScenarioPlayer&) = delete;
  ScenarioPlayer& operator=(const ScenarioPlayer&) = delete;

  // Starts `scenario` on `panel` (stopping any other); nothing runs until
  // advance(). Every panel it plays on calls frame_done() after each frame.
  void start(Panel& panel, std::string name, Scenario scenario, std::span<const PanelWindow> windows);
  // Runs the scenario up to and including its next frame, or to its end.
  void advance();
  void stop();
  // Stops it and forgets it: the status shows no scenario.
  void forget();
  // A frame of a panel has ended: on the player's thread, the panel is
  // handed back until the next advance().
  void frame_done();

  bool active() const { return thread_.joinable(); }
  struct Progress {
    std::string name;
    long frames_done = 0, frames_total = 0;
    std::size_t step = 0, steps = 0;
    bool finished = false;
    std::string error;  // why it stopped early
  };
  Progress progress() const;
  // What its dump steps printed since the last call, one JSON object a line.
  std::string take_output();

 private:
  struct Cancelled {};
  void run();

  Panel* panel_ = nullptr;
  Scenario scenario_;
  std::string name_;
  std::span<const PanelWindow> windows_;
  std::ostringstream out_;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::condition_variable turn_changed_;
  bool player_turn_ = false, cancelled_ = false, finished_ = false;
  long frames_done_ = 0;
  std::size_t step_ = 0;
  std::string error_;
};

}  // namespace host::serve
