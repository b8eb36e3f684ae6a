// The live workbench: one panel run at the simulator's frame rate, which
// clients watch and drive. Everything here runs on the server's one thread;
// requests and frames never overlap.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/panel.h"
#include "files/panel_config.h"
#include "drawing/renderer.h"
#include "serve/area_explorer.h"
#include "serve/module_watcher.h"
#include "serve/pictures.h"
#include "serve/scenario_player.h"

namespace host::serve {

using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

// A request that cannot be carried out; nothing has changed.
struct RequestError : std::runtime_error {
  RequestError(int status, const std::string& message);
  int status;
};

struct WorkbenchOptions {
  std::filesystem::path modules_dir;
  std::optional<std::filesystem::path> panel_cfg;
  std::string window;               // of the panel configuration
  std::vector<std::string> gauges;  // without a panel configuration
  std::optional<std::filesystem::path> examples_dir;  // scenarios offered by name
  double rate = 18;                 // frames per second
};

// How long a press holds an area without being renewed.
inline constexpr auto kPressLease = std::chrono::milliseconds(500);
// How often module files are looked at.
inline constexpr auto kReloadPoll = std::chrono::milliseconds(200);

class Workbench {
 public:
  explicit Workbench(const WorkbenchOptions& options);
  ~Workbench();

  // One frame period has passed. Returns the update for every client, or
  // nothing when nothing a client shows has changed.
  std::optional<json> tick(Clock::time_point now);

  json hello();    // all a new client needs: layout, pictures, values, status
  json layout();   // window, gauges with their boxes and areas, variables
  json state();    // the dump of `panel run`
  json set(const json& request);
  json write(const json& request);
  json click(const json& request);
  json press(const json& request, Clock::time_point now);
  json release(const json& request);
  json frames(const json& request);
  json control(const json& request);
  json scenarios() const;
  json play_scenario(const json& request);
  json stop_scenario();

  const std::string& background() const { return background_; }  // PNG
  long key_event_total() const { return key_event_total_; }
  double rate() const { return rate_; }

 private:
  struct Hold {
    std::string gauge;
    int area = 0;
    Clock::time_point until;
  };
  struct Target {
    std::string gauge;
    int area = 0;
  };
  Target target_of(const json& request);
  // A frame of the panel, or of the scenario playing on it.
  void run_frame();
  void drain_events();
  void reload(const std::string& gauge);
  void gauge_failed(const ModuleFault& fault);
  void take_explored();
  // What changed since the last update sent to every client.
  json changed_variables();
  json changed_named();
  json status_json();
  void note(const std::string& kind, const std::string& text);

  WorkbenchOptions options_;
  double rate_;
  ModuleCopies copies_;  // before the panel: it loads from them
  // The events each area can send, found by clicking in panels of their own.
  std::map<std::string, AreaEventSets> area_events_;
  AreaExplorer explorer_;
  // Events and sounds as they happen, until drain_events() logs them; they
  // outlive the panel, whose gauges may still send some as they unload.
  std::vector<KeyEvent> fresh_events_;
  std::vector<SoundPlayed> fresh_sounds_;
  Panel panel_;
  Renderer renderer_;
  PanelWindow window_;
  std::unique_ptr<PictureTracker> pictures_;
  std::pair<int, int> window_pixels_{};
  std::string background_;
  ModuleWatcher watcher_;
  ScenarioPlayer player_;
  bool playing_ = true, night_ = false, status_changed_ = true, layout_changed_ = false, scenario_running_ = false;
  bool follow_ = true;  // the page's setting; a playing scenario uses its own
  std::vector<Hold> holds_;
  // Gauges taken off the panel by a fault in their code, with its message,
  // until their module is rebuilt.
  std::map<std::string, std::string> failed_;
  // The tokens the loaded gauges read, noted at the next frame when stale.
  std::set<std::uint32_t> read_tokens_;
  bool reads_stale_ = true;
  Clock::time_point next_poll_{};
  json pending_events_ = json::array();
  json events_since_state_ = json::array();
  json sounds_since_state_ = json::array();
  json notices_ = json::array();
  std::string scenario_output_;
  long key_event_total_ = 0;
  long last_sent_frame_ = -1;
  Clock::time_point last_status_sent_{};
  std::map<std::uint32_t, json> sent_values_;
  std::map<std::string, std::int32_t> sent_named_;
};

}  // namespace host::serve
