// Plays a scenario on the served panel at the panel's own pace: its steps
// run on a thread of their own that hands the panel back after every frame,
// so the workbench keeps serving (and can pause, step or stop) between any
// two frames of a long profile. Only one side touches the panel at a time.
#pragma once

#include <condition_variable>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "core/panel.h"
#include "scenario/scenario.h"

namespace host::serve {

class ScenarioPlayer {
 public:
  explicit ScenarioPlayer(Panel& panel);
  ~ScenarioPlayer();
  ScenarioPlayer(const ScenarioPlayer&) = delete;
  ScenarioPlayer& operator=(const ScenarioPlayer&) = delete;

  // Starts `scenario` (stopping any other); nothing runs until advance().
  void start(std::string name, Scenario scenario, std::span<const PanelWindow> windows);
  // Runs the scenario up to and including its next frame, or to its end.
  void advance();
  void stop();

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
  void hand_back_and_wait();  // on the player's thread

  Panel& panel_;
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
