// The live workbench: one panel (every served window of a panel.cfg, or
// gauges side by side) run at the simulator's frame rate, which clients
// watch and drive. A reset or a scenario's start serves a new panel in its
// place. Everything here runs on the server's one thread; requests and
// frames never overlap.
#pragma once

#include <array>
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
#include "files/panel_config_file.h"
#include "drawing/renderer.h"
#include "serve/area_explorer.h"
#include "serve/event_log.h"
#include "serve/module_watcher.h"
#include "serve/pictures.h"
#include "serve/request_fields.h"
#include "serve/scenario_player.h"
#include "serve/scenario_recorder.h"
#include "serve/stream_update.h"

namespace host::serve {

using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

// A value as the text that goes out (answers, stream messages). Texts are
// made UTF-8 where they enter; a byte that slipped through becomes U+FFFD
// here rather than ending the server.
inline std::string json_text(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

struct WorkbenchOptions {
  std::filesystem::path modules_dir;
  std::optional<std::filesystem::path> panel_cfg;
  std::vector<std::string> windows;  // of the panel configuration; none: every window
  std::vector<std::string> gauges;   // without a panel configuration
  std::optional<std::filesystem::path> examples_dir;  // scenarios offered by name
  double rate = 18;                  // frames per second
  std::string preset;                // the start state of a fresh panel; empty: every variable 0
};

// Names that gauges outside this system own on a real panel; on the served
// panel anyone may write them. A scenario registers only its own.
inline constexpr const char* kOutsideNames[] = {"ilsbtn", "navgps", "abr"};

// How long a press holds an area without being renewed.
inline constexpr auto kPressLease = std::chrono::milliseconds(500);
// How often module files are looked at.
inline constexpr auto kReloadPoll = std::chrono::milliseconds(200);

class Workbench {
 public:
  explicit Workbench(const WorkbenchOptions& options);
  ~Workbench();

  // Who a frame's changes are for: the clients now; the clients later (the
  // updates before are still being encoded: they go out with the next
  // frame's); nobody (no client: nothing is drawn, and a client that comes
  // gets the state in its hello).
  enum class Watching { now, later, nobody };
  // One frame period has passed. Returns the update for every client, its
  // pictures not yet encoded, or nothing when nothing a client shows has
  // changed.
  std::optional<FrameUpdate> tick(Clock::time_point now, Watching watching = Watching::now);

  // All a new client needs (layout, whole pictures, values, status, the
  // event log's `next`), its pictures not yet encoded.
  FrameUpdate hello_frame();
  // The hello encoded, made once and shared by every client until
  // something changes: hello_message() makes it here when it is not kept;
  // keep_hello() keeps one made elsewhere from hello_frame() while nothing
  // has changed since (its `generation` is still hello_generation()).
  std::shared_ptr<const std::string> hello_message();
  std::shared_ptr<const std::string> kept_hello() const { return hello_; }
  std::uint64_t hello_generation() const { return hello_generation_; }
  void keep_hello(std::uint64_t generation, std::shared_ptr<const std::string> text);
  json hello();  // the hello as JSON
  // A placement's whole current picture, for a client that missed the
  // frames that drew it.
  std::optional<PictureCut> whole_picture(std::size_t placement);
  // A placement's whole current picture as a PNG file, drawn on demand.
  std::string picture_png(std::size_t placement);
  json layout();   // windows with their placements, gauges with their areas, variables
  // The dump of `panel run`, with the key events and sounds after `since`
  // (every one still kept for 0) and the `next` to ask with. Changes nothing.
  json state(std::uint64_t since = 0);
  json set(const json& request);
  json write(const json& request);
  json click(const json& request);
  json press(const json& request, Clock::time_point now);
  json release(const json& request);
  json frames(const json& request);
  json control(const json& request);
  json scenarios() const;
  json presets() const;  // [{name, description}]
  // Starts a scenario as `panel run` starts it, on a fresh panel, or with
  // "continue" on the panel as it is; play pauses when it ends.
  json play_scenario(const json& request);
  json stop_scenario();
  // A fresh panel: every gauge unloaded and loaded again, every variable at
  // the preset's value (the request's, else the served one).
  json reset(const json& request);
  // Layout editing of the served panel.cfg (one request form each; see
  // docs/serve.md): move or resize a placement, add or remove one, a
  // window's own keys, undo, redo, reload from disk. Refused requests
  // change nothing.
  json edit_layout(const json& request);
  // Writes the edited panel.cfg where it was read from.
  json save_layout(const json& request);
  // {"start": true} on a fresh panel, {"stop": true} answers the scenario.
  json recording(const json& request);

  // The picture of a window without its gauges (PNG) that a request path
  // asks for: /api/background.png for the first window,
  // /api/background/N.png for window N of the layout; null for another path.
  const std::string* background_at(const std::string& path) const;
  long key_event_total() const { return static_cast<long>(log_.key_event_total()); }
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
  // A panel as the workbench starts it (scenario null, with `preset`), or
  // as `scenario` starts; the served panel is not touched.
  std::unique_ptr<Panel> make_panel(const Scenario* scenario, const std::string& preset);
  // Serves `panel` from now on; the one before is unloaded.
  void install_panel(std::unique_ptr<Panel> panel);
  Scenario parse_requested_scenario(const json& request, std::string& name) const;
  void start_fresh(const std::string& name, Scenario scenario);
  void start_continuing(const std::string& name, Scenario scenario);
  std::span<const PanelWindow> scenario_windows() const;
  // A frame of the panel, or of the scenario playing on it.
  void run_frame();
  void drain_events();
  // A scenario that was running has ended: play pauses. True when it just did.
  bool note_scenario_end();
  void reload(const std::string& gauge);
  std::string served_name(const std::string& module) const;
  void gauge_failed(const ModuleFault& fault);
  void take_explored();
  // What changed since the last update sent to every client.
  json changed_variables();
  json changed_named();
  // Nobody watched this frame: what it changed is in the next hello.
  void forget_unsent();
  json hello_rest();
  json status_json();
  json window_layouts();
  void note(const std::string& kind, const std::string& text);
  // The panel's windows laid out in pixels; throws host::Error.
  struct WindowPixels {
    std::vector<Placement> placements;
    std::vector<std::size_t> placement_windows;
    std::vector<std::pair<int, int>> sizes;
    std::vector<std::array<std::string, 2>> backgrounds;  // by day and at night
  };
  WindowPixels lay_out(const std::vector<PanelWindow>& windows);
  void install_layout(std::vector<PanelWindow> windows, WindowPixels pixels);
  // The windows `bytes` describe, every gauge they place loaded; throws
  // RequestError and leaves the panel as it was.
  std::vector<PanelWindow> windows_of(const std::string& bytes, WindowPixels& pixels);
  void apply_layout_text(const std::string& bytes);
  void poll_layout_file();
  json layout_file_status();
  json module_names() const;  // the modules a window can place
  RecordedArea recorded_area(const std::string& gauge, int area);
  void refuse_while_recording(const std::string& what) const;

  WorkbenchOptions options_;
  double rate_;
  ModuleCopies copies_;  // before the panel: it loads from them
  // The served windows: the panel configuration's, or one of the gauges side by side.
  std::vector<PanelWindow> windows_;
  bool from_panel_cfg_ = false;
  std::vector<std::string> served_;  // the served gauges' modules, in load order
  std::string preset_;               // the start state of the latest fresh panel
  bool systems_ = true;              // whether the panel's systems stand-in runs
  bool sound_module_ = true;         // whether the panel has the sound module
  // The events each area can send, found by clicking in panels of their own.
  std::map<std::string, AreaEventSets> area_events_;
  AreaExplorer explorer_;
  // Events and sounds as they happen, until drain_events() logs them; they
  // outlive the panel, whose gauges may still send some as they unload.
  std::vector<KeyEvent> fresh_events_;
  std::vector<SoundPlayed> fresh_sounds_;
  ScenarioPlayer player_;  // before the panel: the panel's frames call it
  std::unique_ptr<Panel> panel_;
  Renderer renderer_;
  std::vector<Placement> placements_;  // every window's, in window order
  std::vector<std::size_t> placement_windows_;  // the window of each placement
  std::unique_ptr<PictureTracker> pictures_;
  std::vector<std::array<std::string, 2>> backgrounds_;  // by day and at night
  std::vector<std::pair<int, int>> window_sizes_;
  ModuleWatcher watcher_;
  std::optional<PanelConfigFile> layout_file_;   // with a panel.cfg
  std::vector<std::string> layout_history_;      // texts before each edit, for undo
  std::vector<std::string> layout_future_;       // texts undone, for redo
  bool disk_change_announced_ = false;
  int layout_generation_ = 0;                    // backgrounds change with it
  ScenarioRecorder recorder_;
  bool playing_ = true, night_ = false, status_changed_ = true, layout_changed_ = false, scenario_running_ = false;
  bool follow_ = true;  // the page's setting; a playing scenario uses its own
  bool fresh_panel_ = false;  // a new panel is served since the last update
  std::vector<Hold> holds_;
  // Gauges taken off the panel by a fault in their code, with its message,
  // until their module is rebuilt.
  std::map<std::string, std::string> failed_;
  // The tokens the loaded gauges read, noted at the next frame when stale.
  std::set<std::uint32_t> read_tokens_;
  bool reads_stale_ = true;
  Clock::time_point next_poll_{};
  EventLog log_;  // outlives every panel: its numbers go on
  std::uint64_t log_sent_ = 0;  // what the stream has carried
  std::shared_ptr<const std::string> hello_;
  std::uint64_t hello_generation_ = 0;
  bool unwatched_ = true;  // nobody watched the latest frame
  json notices_ = json::array();
  std::string scenario_output_;
  long last_sent_frame_ = -1;
  Clock::time_point last_status_sent_{};
  std::map<std::uint32_t, json> sent_values_;
  std::map<std::string, std::int32_t> sent_named_;
};

}  // namespace host::serve
