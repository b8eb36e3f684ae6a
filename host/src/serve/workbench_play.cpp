// The workbench's panels: the served start, a scenario's start (as `panel
// run` starts it), a reset, and scenarios played on them.
#include <algorithm>

#include "core/presets.h"
#include "core/systems.h"
#include "files/code_page.h"
#include "files/error.h"
#include "files/input_files.h"
#include "files/json_input.h"
#include "scenario/scenario.h"
#include "serve/workbench.h"

namespace host::serve {
namespace {

constexpr std::uintmax_t kMaxScenarioBytes = 1 << 20;
// Every served gauge has its place on the page for the whole session.
constexpr const char* kFixedGauges = "the workbench keeps its panel's gauges (serve the panel the scenario is for)";

json preset_list() {
  json out = json::array();
  for (const Preset& p : all_presets()) out.push_back({{"name", p.name}, {"description", p.description}});
  return out;
}

}  // namespace

std::span<const PanelWindow> Workbench::scenario_windows() const {
  return from_panel_cfg_ ? std::span<const PanelWindow>(windows_) : std::span<const PanelWindow>();
}

std::unique_ptr<Panel> Workbench::make_panel(const Scenario* scenario, const std::string& preset) {
  auto panel = std::make_unique<Panel>(
      PanelOptions{.modules_dir = copies_.dir(), .sound_module = !scenario || scenario->sound_module});
  panel->add_key_event_observer([this](const KeyEvent& k) { fresh_events_.push_back(k); });
  panel->add_sound_observer([this](const SoundPlayed& s) { fresh_sounds_.push_back(s); });
  panel->add_frame_observer([this](long) { player_.frame_done(); });
  panel->add_fault_observer([this](const ModuleFault& f) { gauge_failed(f); });
  if (scenario) {
    start_scenario(*panel, *scenario, scenario_windows());
  } else {
    if (!preset.empty()) apply_preset(panel->sim(), find_preset(preset));
    connect_systems(*panel);
    for (const char* name : kOutsideNames) panel->add_outside_name(name, 0);
    if (from_panel_cfg_) load_panel_gauges(*panel, windows_);
    panel->set_follow(follow_);
  }
  // The served gauges a scenario does not name come after its own, as a
  // panel.cfg's would, so that the page shows every one.
  for (const std::string& g : served_)
    if (!panel->is_loaded(g)) panel->load(g);
  return panel;
}

void Workbench::install_panel(std::unique_ptr<Panel> panel) {
  player_.stop();
  holds_.clear();
  panel_ = std::move(panel);  // the one before unloads its gauges here
  std::erase_if(failed_, [&](const auto& failed) { return panel_->is_loaded(failed.first); });
  pictures_ = std::make_unique<PictureTracker>(placements_);
  sent_named_.clear();
  hello_.reset();
  fresh_panel_ = true;
  reads_stale_ = true;
  layout_changed_ = true;
  status_changed_ = true;
}

json Workbench::reset(const json& request) {
  allow_fields(require_object(request), {"preset"});
  refuse_while_recording("a reset");
  std::string preset = preset_;
  if (request.contains("preset")) {
    if (!request["preset"].is_string()) throw RequestError(400, "\"preset\" takes a preset name (\"\" for none)");
    preset = request["preset"].get<std::string>();
    try {
      if (!preset.empty()) preset = find_preset(preset).name;
    } catch (const Error& e) {
      throw RequestError(404, e.what());
    }
  }
  const std::size_t events_before = fresh_events_.size(), sounds_before = fresh_sounds_.size();
  std::unique_ptr<Panel> panel;
  try {
    panel = make_panel(nullptr, preset);
  } catch (const Error& e) {
    panel.reset();
    fresh_events_.resize(events_before);
    fresh_sounds_.resize(sounds_before);
    throw RequestError(409, std::string("the panel cannot start afresh: ") + e.what());
  }
  player_.forget();
  scenario_running_ = false;
  install_panel(std::move(panel));
  preset_ = preset;
  systems_ = sound_module_ = true;
  note("reset", preset.empty() ? "fresh panel" : "fresh panel, preset " + preset);
  return status_json();
}

json Workbench::scenarios() const {
  json out = json::array();
  if (!options_.examples_dir) return out;
  std::error_code ec;
  std::vector<std::string> files;
  const auto& root = *options_.examples_dir;
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec); !ec && it != std::filesystem::end(it);
       it.increment(ec)) {
    if (it.depth() > 1) it.disable_recursion_pending();
    // A name that is not UTF-8 could be neither listed nor asked for.
    if (it->is_regular_file(ec) && it->path().extension() == ".json") {
      std::string name = std::filesystem::relative(it->path(), root, ec).generic_string();
      if (!ec && is_utf8(name)) files.push_back(std::move(name));
    }
  }
  std::sort(files.begin(), files.end());
  for (const auto& f : files) out.push_back(f);
  return out;
}

json Workbench::presets() const { return preset_list(); }

Scenario Workbench::parse_requested_scenario(const json& request, std::string& name) const {
  json document;
  if (request.contains("file")) {
    // Only files the listing offers: a request names one, never a path.
    const json listed = scenarios();
    if (!request["file"].is_string() || std::find(listed.begin(), listed.end(), request["file"]) == listed.end())
      throw RequestError(404, "no scenario " + describe(request["file"]) + " in the examples folder");
    name = request["file"].get<std::string>();
    try {
      document = parse_json_document(read_input_file(*options_.examples_dir / name, kMaxScenarioBytes, "scenario"),
                                     "scenario " + name);
    } catch (const Error& e) {
      throw RequestError(400, e.what());
    }
  } else if (request.contains("scenario")) {
    document = request["scenario"];
    name = request.contains("name") && request["name"].is_string() ? request["name"].get<std::string>() : "dropped scenario";
  } else {
    throw RequestError(400, "a \"file\" from the examples or a \"scenario\" is needed");
  }
  check_step_work(document, "scenario " + name, kMaxRepeat);
  try {
    return parse_scenario(document);
  } catch (const Error& e) {
    throw RequestError(400, "scenario " + name + ": " + e.what());
  }
}

json Workbench::play_scenario(const json& request) {
  allow_fields(require_object(request), {"file", "scenario", "name", "continue"});
  refuse_while_recording("playing a scenario");
  const bool continuing = request.contains("continue") && flag(request, "continue");
  std::string name;
  Scenario scenario = parse_requested_scenario(request, name);
  for (const std::string& g : scenario.panel)
    if (std::find(served_.begin(), served_.end(), g) == served_.end())
      throw RequestError(409, "scenario " + name + " is for another panel: " + g + " is not on the served one");
  if (continuing)
    start_continuing(name, std::move(scenario));
  else
    start_fresh(name, std::move(scenario));
  scenario_running_ = true;
  playing_ = true;
  status_changed_ = true;
  note("scenario", "playing " + name);
  return status_json();
}

// As `panel run` starts it: a new panel with the scenario's preset,
// systems setting and outside names, checked before it replaces the
// served one.
void Workbench::start_fresh(const std::string& name, Scenario scenario) {
  const std::size_t events_before = fresh_events_.size(), sounds_before = fresh_sounds_.size();
  std::unique_ptr<Panel> panel;
  try {
    panel = make_panel(&scenario, {});
    check_scenario_plan(scenario, *panel, scenario_windows(), OutputFolder(), kFixedGauges);
  } catch (const Error& e) {
    panel.reset();  // its gauges' unloading is no part of the served panel's log
    fresh_events_.resize(events_before);
    fresh_sounds_.resize(sounds_before);
    throw RequestError(409, "scenario " + name + ": " + e.what());
  }
  install_panel(std::move(panel));
  systems_ = scenario.systems;
  sound_module_ = scenario.sound_module;
  player_.start(*panel_, name, std::move(scenario), scenario_windows());
}

// On the panel as it is: its preset, if it names one, is applied first.
void Workbench::start_continuing(const std::string& name, Scenario scenario) {
  if (scenario.systems != systems_)
    throw RequestError(409, "scenario " + name + " runs with the systems stand-in " +
                                (scenario.systems ? "on" : "off") + " and the panel runs with it " +
                                (systems_ ? "on" : "off") + "; play it without \"continue\"");
  if (scenario.sound_module != sound_module_)
    throw RequestError(409, "scenario " + name + " needs a panel " + (scenario.sound_module ? "with" : "without") +
                                " the sound module; play it without \"continue\"");
  try {
    check_scenario_plan(scenario, *panel_, scenario_windows(), OutputFolder(), kFixedGauges);
  } catch (const Error& e) {
    throw RequestError(409, "scenario " + name + ": " + e.what());
  }
  player_.stop();
  if (!scenario.preset.empty()) apply_preset(panel_->sim(), find_preset(scenario.preset));
  for (const auto& [outside, value] : scenario.outside) {
    if (panel_->names().storage(outside))
      panel_->write_named(outside, value);
    else
      panel_->add_outside_name(outside, value);
  }
  // Its first dump sees the events from its start on.
  drain_events();
  panel_->take_key_events();
  panel_->take_sounds();
  panel_->set_follow(scenario.follow);
  player_.start(*panel_, name, std::move(scenario), scenario_windows());
}

json Workbench::stop_scenario() {
  player_.stop();
  scenario_running_ = false;
  panel_->set_follow(follow_);
  status_changed_ = true;
  return status_json();
}

}  // namespace host::serve
