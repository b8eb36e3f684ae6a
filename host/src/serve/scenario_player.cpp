/*
 * Plays a scenario on its own thread in lockstep with the serving thread. player_turn_, guarded by
 * mutex_ and announced on turn_changed_, says which side may touch the panel. advance hands the
 * turn to the player and waits until frame_done or the end of run hands it back. stop sets
 * cancelled_ and hands over the turn so the player wakes, throws Cancelled out of frame_done,
 * ends, and is joined.
 */
#include "serve/scenario_player.h"

#include "files/error.h"

namespace host::serve {
namespace {
// Set only inside run, so frame_done called on any other thread returns at once.
thread_local bool on_player_thread = false;
}

ScenarioPlayer::~ScenarioPlayer() { stop(); }

void ScenarioPlayer::start(Panel& panel, std::string name, Scenario scenario, std::span<const PanelWindow> windows) {
  // The old thread is joined before the fields it reads are overwritten.
  stop();
  panel_ = &panel;
  name_ = std::move(name);
  scenario_ = std::move(scenario);
  windows_ = windows;
  out_.str({});
  frames_done_ = 0;
  step_ = 0;
  error_.clear();
  finished_ = false;
  cancelled_ = false;
  player_turn_ = false;
  // The new thread waits in run until the first advance gives it the turn.
  thread_ = std::thread([this] { run(); });
}

void ScenarioPlayer::advance() {
  if (!active()) return;
  std::unique_lock lock(mutex_);
  player_turn_ = true;
  turn_changed_.notify_all();
  turn_changed_.wait(lock, [this] { return !player_turn_; });
  // A finished player is joined here, so active() turns false once the scenario ends.
  if (finished_) {
    lock.unlock();
    thread_.join();
  }
}

void ScenarioPlayer::stop() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
    // Giving the turn wakes a player waiting in run or in frame_done, and cancelled_ makes it end.
    player_turn_ = true;
  }
  turn_changed_.notify_all();
  thread_.join();
}

void ScenarioPlayer::forget() {
  stop();
  std::lock_guard lock(mutex_);
  name_.clear();
}

void ScenarioPlayer::frame_done() {
  if (!on_player_thread) return;
  std::unique_lock lock(mutex_);
  ++frames_done_;
  player_turn_ = false;
  turn_changed_.notify_all();
  turn_changed_.wait(lock, [this] { return player_turn_; });
  // Thrown through the scenario steps and caught in run, which then finishes normally.
  if (cancelled_) throw Cancelled{};
}

void ScenarioPlayer::run() {
  on_player_thread = true;
  {
    std::unique_lock lock(mutex_);
    turn_changed_.wait(lock, [this] { return player_turn_; });
  }
  ScenarioContext context{*panel_, out_, windows_, OutputFolder(), {}};
  std::string error;
  try {
    // Stopped before its first turn: no step runs.
    if (!cancelled_) {
      run_scenario_steps(scenario_, context, [this](std::size_t step) {
        std::lock_guard lock(mutex_);
        step_ = step;
      });
      for (const auto& finish : context.at_end) finish();
    }
  } catch (const Cancelled&) {
  } catch (const Error& e) {
    error = Error::one_line(e.what());  // names its step
  } catch (const std::exception& e) {
    error = "step " + std::to_string(step_) + ": " + Error::one_line(e.what());
  }
  // The end is always reported and the turn handed back, even after an error, so a waiting advance
  // returns and joins.
  std::lock_guard lock(mutex_);
  error_ = error;
  finished_ = true;
  player_turn_ = false;
  turn_changed_.notify_all();
}

ScenarioPlayer::Progress ScenarioPlayer::progress() const {
  std::lock_guard lock(mutex_);
  return {name_, frames_done_, scenario_.total_frames(), step_, scenario_.steps.size(), finished_, error_};
}

std::string ScenarioPlayer::take_output() {
  std::string text = out_.str();
  // Clearing after reading makes each call return only text printed since the previous one.
  out_.str({});
  return text;
}

}  // namespace host::serve
