// The stand-in for the simulator's panel system: loads gauge modules, hands
// them its service table, feeds them simulator variables, runs their frames,
// keeps the shared names and takes their key events, sounds and clicks.
//
// A frame runs, for each loaded gauge in panel order: the pre-update service
// (variable refresh); the element callbacks in chain order, each exactly
// once (the older generation through its update routine, followed by its
// generate routine); the pre-draw service (first-draw latch); and, for the
// older generation, its draw routine.
//
// Loading runs: the query routine (older), pre-install, the install routine
// (older), pre-initialize, the initialize routine (older). Unloading runs
// pre-kill, then the kill routine (older), then releases the library.
//
// Every call into a module runs as a guarded call (modules/module_call.h):
// a gauge whose code faults (SIGSEGV, SIGBUS, SIGFPE, SIGILL, abort) is
// taken off the panel at once without another call into it, its names
// withdrawn, its library kept mapped and never closed; the call that was
// running throws ModuleFault naming it, after a frame has run the other
// gauges.
//
// Panels are independent: a process may hold several, each with its own
// variables, names, events and platform. The service table carries no
// context, so every call into a module runs inside a scope that makes its
// panel the calling panel of the thread; the table's entries and the
// platform stand-in act on that one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gauge/platform_standin.h"
#include "gauge/records.h"
#include "gauge/services.h"
#include "modules/gauge_module.h"
#include "modules/module_call.h"
#include "core/named_variables.h"
#include "core/sim_variables.h"

namespace host {

struct PanelOptions {
  std::filesystem::path modules_dir;
  bool sound_module = true;  // false: GaugeSound is absent, as if never installed
};

// The last callback results of one element.
struct ElementState {
  gauge::ELEMENT_HEADER* element = nullptr;
  double value = 0, x = 0, y = 0, rotation = 0;
  bool evaluated = false;

  bool hidden() const { return element->image_flags & gauge::kImageHidden; }
  bool bright() const { return element->image_flags & gauge::kImageBright; }
  const char* text() const;  // string elements: the host buffer
};

// Consecutive identical events (same gauge, event and value) fold into one
// record with their count, so a button held for millions of repeats stays small.
struct KeyEvent {
  std::string gauge;
  std::uint32_t event = 0;
  std::uint32_t value = 0;
  std::uint64_t count = 1;
};

struct SoundPlayed {
  std::string gauge;
  std::string file;
};

class LoadedGauge {
 public:
  const std::string& name() const { return module_->name(); }
  const GaugeModule& module() const { return *module_; }
  gauge::Generation generation() const { return module_->generation(); }
  const std::vector<ElementState>& elements() const { return elements_; }
  const ElementState& element(std::size_t index) const { return elements_.at(index); }
  // How often each older-generation routine reached the host's element-list services.
  const std::map<std::string, int>& element_list_calls() const { return element_list_calls_; }
  // Distinct for every load of any module in this process.
  std::uint64_t serial() const { return serial_; }

 private:
  friend class Panel;
  friend struct ServiceCalls;
  std::unique_ptr<GaugeModule> module_;
  std::vector<ElementState> elements_;
  std::vector<std::unique_ptr<char[]>> text_buffers_;
  std::map<std::string, int> element_list_calls_;
  std::uint64_t serial_ = 0;
};

// Bytes the host gives each string element; the gauges never write more
// than gauge::kHostTextCapacity of them, and the rest is a guard.
inline constexpr std::size_t kTextGuardBytes = 16;

class Panel {
 public:
  explicit Panel(PanelOptions options);
  ~Panel();
  Panel(const Panel&) = delete;
  Panel& operator=(const Panel&) = delete;

  LoadedGauge& load(const std::string& gauge_name);
  void unload(const std::string& gauge_name);
  // Unloads every gauge, the last loaded first; a fault in one does not stop
  // the others, and the first is thrown at the end.
  void unload_all();
  bool is_loaded(const std::string& gauge_name) const;
  LoadedGauge& gauge(const std::string& gauge_name);
  const std::vector<std::unique_ptr<LoadedGauge>>& gauges() const { return gauges_; }
  const std::filesystem::path& modules_dir() const { return options_.modules_dir; }

  // Runs `code`, which calls into the gauge's module, as the panel's own
  // calls do: the services it reaches act on this panel (tests, tools).
  void run_as(LoadedGauge& gauge, const std::function<void()>& code);

  // Throws the first ModuleFault of the frame once every other gauge has run.
  void frame();
  void frames(int count);
  long frame_count() const { return frame_count_; }
  // Called after every frame (recording, progress).
  void add_frame_observer(std::function<void(long frame)> observer);
  // Called at the start of every frame, after the follower and before any
  // gauge runs (the systems stand-in's modes).
  void add_frame_start_observer(std::function<void()> observer);
  // The follower moves the aircraft at the start of every frame while on.
  void set_follow(bool on) { follow_ = on; }
  bool follows() const { return follow_; }

  // Most clicks one scenario step or workbench request makes: a held button
  // is a `hold` over frames, not millions of clicks between two frames.
  static constexpr int kMostRepeats = 1000;
  // Clicks child area `area` (counted from 1 in list order); an area that
  // repeats while held is called `repeat` times, any other once.
  void click_area(const std::string& gauge_name, int area, int repeat = 1);
  // Clicks a point in gauge pixels; returns false when no child area holds it.
  bool click_point(const std::string& gauge_name, int x, int y);

  SimVariables& sim() { return sim_; }
  NamedVariables& names() { return names_; }
  // A name owned by a gauge outside this system (ilsbtn, navgps, abr).
  void add_outside_name(const std::string& name, std::int32_t value);
  // Writes a registered name's word as another module would.
  void write_named(const std::string& name, std::int32_t value);

  std::vector<KeyEvent> take_key_events();
  // Called at every key event as it is sent (before folding); the systems
  // stand-in carries events out through this.
  void add_key_event_observer(std::function<void(const KeyEvent& sent)> observer);
  std::vector<SoundPlayed> take_sounds();
  // Called when a gauge's code faults, once the gauge is off the panel and
  // before the call that ran it throws the fault on.
  void add_fault_observer(std::function<void(const ModuleFault& fault)> observer);
  // Called at every sound as it is played.
  void add_sound_observer(std::function<void(const SoundPlayed& played)> observer);

  struct SoundModuleStatus {
    bool loaded = false;
    int load_count = 0;  // current reference count
    long terminate_calls = 0;
  };
  SoundModuleStatus sound_module() const;

  // Service-table entry points, reached through the calling panel.
  void on_key_event(std::uint32_t event, std::uint32_t value);
  void on_register(void* storage, const char* name);
  void on_bind(gauge::MODULE_VAR* record, const char* name);
  void on_lookup(gauge::MODULE_VAR* record);
  void on_unregister(const char* name);
  void on_element_list(const char* service, gauge::ELEMENT_HEADER* root);

 private:
  class CallScope;
  template <class Fn>
  void run_guarded(LoadedGauge& g, Fn&& calls);
  void stop_faulted(LoadedGauge& g, const ModuleFault& fault);
  void tell_fault(const ModuleFault& fault);
  void run_gauge_frame(LoadedGauge& g);
  void update_elements(LoadedGauge& g);
  void call_service(LoadedGauge& g, gauge::SINT32 id);
  LoadedGauge* find(const std::string& name);

  PanelOptions options_;
  platform_standin::Platform* platform_ = nullptr;  // its gauges' libraries and sounds
  gauge::PANEL_SERVICES services_{};
  SimVariables sim_;
  NamedVariables names_;
  std::vector<std::unique_ptr<LoadedGauge>> gauges_;
  std::vector<std::unique_ptr<std::uint32_t>> outside_words_;
  std::vector<KeyEvent> key_events_;
  std::vector<std::function<void(const KeyEvent&)>> key_event_observers_;
  std::vector<SoundPlayed> sounds_;
  std::vector<std::function<void(const SoundPlayed&)>> sound_observers_;
  std::vector<std::function<void(const ModuleFault&)>> fault_observers_;
  LoadedGauge* caller_ = nullptr;  // the gauge whose code is running
  long frame_count_ = 0;
  std::vector<std::function<void(long)>> frame_observers_;
  std::vector<std::function<void()>> frame_start_observers_;
  bool follow_ = false;
};

}  // namespace host
