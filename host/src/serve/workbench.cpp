/*
 * Runs a live panel for the browser workbench and answers its requests. The constructor finds the
 * gauges from a panel configuration or from names, loads them, lays out the windows and runs one
 * frame. tick is then called repeatedly: it polls module reloads and the layout file, runs a frame
 * while playing, and builds a FrameUpdate holding only what changed since the last one sent.
 * Requests act on the panel directly, feed the scenario recorder, and raise flags such as
 * status_changed_ and layout_changed_ for the next tick; the cached hello is dropped whenever an
 * update is built or unsent changes are forgotten.
 */
#include "serve/workbench.h"

#include <cairo.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "files/error.h"
#include "core/json_report.h"
#include "core/area_events.h"
#include "core/presets.h"
#include "files/code_page.h"
#include "files/panel_config.h"
#include "scenario/scenario.h"
#include "serve/catalogue_view.h"
#include "drawing/panel_window.h"

namespace host::serve {
namespace {

// Upper bound on the count of a frames request.
constexpr int kMaxFrames = 10000;
// With nothing else changing, status goes out at most once per this interval while the frame count
// moves.
constexpr auto kKeepAlive = std::chrono::seconds(1);

// A text from a file the workbench reads (panel.cfg): UTF-8 as it is,
// anything else read as the simulator's code page.
std::string text_of_file(const std::string& text) { return is_utf8(text) ? text : utf8_from_cp1252(text); }

// A shared name as the gauges hold it (their code page), from a request.
std::string name_for_gauges(const std::string& name) {
  // A name with no form in the gauges' code page cannot have been registered, hence the 404.
  auto bytes = cp1252_from_utf8(name);
  if (!bytes) throw RequestError(404, "no gauge has registered the name '" + name + "'");
  return *bytes;
}

json named_values(const NamedVariables& names) {
  json named = json::object();
  for (const auto& [name, value] : names.snapshot()) named[utf8_from_cp1252(name)] = value;
  return named;
}

json variable_value(const VariableView& v, const SimVariables& sim) {
  // refresh fills var with the token's current value, which the switch then shapes by the token's
  // form.
  gauge::MODULE_VAR var{.id = v.token};
  sim.refresh(var);
  switch (v.form) {
    case TokenForm::number:
      return number_json(var.value);
    case TokenForm::integer: {
      // For the integer form, the first four bytes of value are taken as an unsigned 32-bit
      // pattern and printed as hex with at least four digits; for example, bits 0x1A2 give
      // "0x01A2".
      std::uint32_t bits = 0;
      std::memcpy(&bits, &var.value, sizeof bits);
      char text[16];
      std::snprintf(text, sizeof text, "0x%04X", bits);
      return text;
    }
    case TokenForm::text: {
      const char* text = nullptr;
      // For the text form, value's bytes hold a pointer; a null pointer gives JSON null.
      std::memcpy(&text, &var.value, sizeof text);
      return text ? json(utf8_from_cp1252(text)) : json();
    }
  }
  // Reached only for a form outside the three cases handled above.
  return nullptr;
}

std::string editor_kind(TokenForm form) {
  switch (form) {
    case TokenForm::integer:
      return "frequency";
    case TokenForm::text:
      return "text";
    default:
      return "number";
  }
}

std::map<std::string, AreaEventSets> explore_events(const std::vector<std::string>& gauges,
                                                    const std::filesystem::path& modules) {
  std::map<std::string, AreaEventSets> events;
  for (const std::string& g : gauges) {
    try {
      // Exploring one gauge may throw; that gauge gets an empty event set and the other gauges are
      // still explored.
      events[g] = explore_area_events(modules, g);
    } catch (const Error&) {
      events[g] = {};  // loading it will say what is wrong
    }
  }
  return events;
}

// Pixels per panel.cfg unit: a cockpit texture maps size_mm onto pixel_size.
json window_scale(const PanelWindow& w) {
  // Only a virtual cockpit window with both sizes set is scaled; for example, 512 pixels over 256
  // units gives a scale of 2.
  if (w.virtual_cockpit && w.size_mm && w.pixel_size)
    return {w.pixel_size->first / w.size_mm->first, w.pixel_size->second / w.size_mm->second};
  return {1.0, 1.0};
}

}  // namespace

Workbench::Workbench(const WorkbenchOptions& options)
    : options_(options), rate_(options.rate), copies_(options.modules_dir), watcher_(options.modules_dir) {
  skip_drawing_steps();  // nothing is drawn to files here
  if (!options.preset.empty()) preset_ = find_preset(options.preset).name;
  const auto serve = [this](const std::string& module) {
    // Each module is served once even when several placements use it, and modules keep their
    // first-seen order.
    if (std::find(served_.begin(), served_.end(), module) == served_.end()) served_.push_back(module);
  };
  if (options.panel_cfg) {
    layout_file_.emplace(*options.panel_cfg);
    windows_ = parse_panel_windows(layout_file_->bytes(), options.panel_cfg->parent_path(), options.windows,
                                   options.panel_cfg->filename().string());
    from_panel_cfg_ = true;
    for (const PanelWindow& w : windows_)
      for (const GaugePlacement& g : w.gauges) serve(find_module_name(copies_.dir(), g.module));
  } else {
    for (const std::string& g : options.gauges) serve(g);
  }
  if (served_.empty()) throw Error("serve needs --panel-cfg FILE with gauges placed, or gauge names");
  area_events_ = explore_events(served_, copies_.dir());
  install_panel(make_panel(nullptr, preset_));
  // Without a panel configuration, the single window is sized from the panel's loaded gauges, so
  // it can only be made after install_panel.
  if (!from_panel_cfg_) windows_ = {side_by_side_window(renderer_, *panel_)};
  install_layout(windows_, lay_out(windows_));
  for (const std::string& g : served_) watcher_.watch(g);
  // One frame runs so that pictures and values exist before the first client's hello.
  run_frame();
  layout_changed_ = false;  // the first layout goes out with hello()
  // Marks the first frame's changes as sent, so the first tick reports only later changes while a
  // new client gets the full state through hello.
  forget_unsent();
}

// The player is stopped in the destructor body, before any member is destroyed.
Workbench::~Workbench() { player_.stop(); }

void Workbench::note(const std::string& kind, const std::string& text) {
  // Each notice records the frame count current when it was raised.
  notices_.push_back({{"kind", kind}, {"text", printable_utf8(Error::one_line(text))}, {"frame", panel_->frame_count()}});
}

const std::string* Workbench::background_at(const std::string& path) const {
  // The plain path serves the first window's background, in its day or night version as night_
  // selects.
  if (path == "/api/background.png") return &backgrounds_.front()[night_];
  // /api/background/N.png: window N of the layout's `windows`
  constexpr std::string_view prefix = "/api/background/", suffix = ".png";
  if (!path.starts_with(prefix) || !path.ends_with(suffix)) return nullptr;
  const std::string number = path.substr(prefix.size(), path.size() - prefix.size() - suffix.size());
  const auto digit = [](unsigned char c) { return std::isdigit(c) != 0; };
  // Allowing at most four digits means stoul cannot throw. For example, /api/background/2.png
  // gives window 2, and a number past the last window gives nullptr.
  if (number.empty() || number.size() > 4 || !std::all_of(number.begin(), number.end(), digit)) return nullptr;
  const std::size_t window = std::stoul(number);
  return window < backgrounds_.size() ? &backgrounds_[window][night_] : nullptr;
}

void Workbench::run_frame() {
  // Reads are noted only while reads_stale_ is set, which happens after a gauge loads or fails, to
  // learn which variables the gauges read.
  const bool noting = reads_stale_;
  const long before = panel_->frame_count();
  if (noting) {
    read_tokens_.clear();
    panel_->sim().note_reads(&read_tokens_);
  }
  // Held areas repeat once a frame, so not while paused, and once a Step.
  std::vector<RecordedArea> held;
  // Each held area is clicked before the frame, but only if its gauge is still loaded. A fault
  // from one click leaves the loop going on to the remaining holds.
  for (const Hold& h : holds_) {
    try {
      if (panel_->is_loaded(h.gauge)) panel_->click_area(h.gauge, h.area);
    } catch (const ModuleFault&) {  // gauge_failed has it
    }
    if (recorder_.recording()) held.push_back(recorded_area(h.gauge, h.area));
  }
  try {
    // While a scenario plays, the player advances the panel; otherwise a plain frame runs.
    if (player_.active())
      player_.advance();
    else
      panel_->frame();
  } catch (const ModuleFault&) {  // the other gauges ran; gauge_failed has it
  }
  // Called even when nothing is held, so every frame reaches the recorder, which ignores it unless
  // recording.
  recorder_.frame(held);
  if (noting) {
    panel_->sim().note_reads(nullptr);
    // Noting ends only after a frame that advanced the count, so a frame that did not advance
    // notes reads again next time. layout_changed_ makes the new read flags go out.
    if (panel_->frame_count() != before) {
      reads_stale_ = false;
      layout_changed_ = true;
    }
  }
  drain_events();
}

void Workbench::drain_events() {
  // Events go into log_ stamped with the current frame count, so events from a request between
  // frames carry the last frame that ran.
  for (const KeyEvent& k : std::exchange(fresh_events_, {})) log_.add(k, panel_->frame_count());
  for (const SoundPlayed& s : std::exchange(fresh_sounds_, {})) log_.add(s, panel_->frame_count());
  // The panel keeps its own lists for the dumps of a playing scenario, which
  // see the events since their previous dump as in `panel run`; with none
  // playing nobody reads them.
  if (!player_.active()) {
    panel_->take_key_events();
    panel_->take_sounds();
  }
}

// failed_ puts the message on the gauge's placements in the layout, and reads_stale_ makes the
// next frame note again which variables are read.
void Workbench::gauge_failed(const ModuleFault& fault) {
  failed_[fault.gauge()] = fault.what();
  note("failed", std::string(fault.what()) + "; the gauge is stopped until its module is rebuilt");
  layout_changed_ = true;
  reads_stale_ = true;
}

void Workbench::take_explored() {
  // Results for gauges no longer loaded are dropped. A failed exploration leaves the gauge with no
  // area events and raises a notice.
  for (AreaExplorer::Result& r : explorer_.finished()) {
    if (!panel_->is_loaded(r.gauge)) continue;
    if (!r.events) note("error", r.gauge + ": the key events of its areas could not be found");
    area_events_[r.gauge] = r.events ? std::move(*r.events) : AreaEventSets{};
    layout_changed_ = true;
  }
}

bool Workbench::note_scenario_end() {
  // Returns true once, on the first call after a running scenario's player has stopped; returns
  // false in every other case.
  if (!scenario_running_ || player_.active()) return false;
  scenario_running_ = false;
  playing_ = false;  // its last frame stays on show
  status_changed_ = true;
  // Applies the follow setting stored by control, which leaves the panel's follow alone while a
  // scenario runs.
  panel_->set_follow(follow_);
  const auto progress = player_.progress();
  if (progress.error.empty())
    note("scenario", progress.name + " finished");
  else
    note("error", "scenario " + progress.name + " stopped at " + progress.error);
  return true;
}

std::optional<FrameUpdate> Workbench::tick(Clock::time_point now, Watching watching) {
  if (now >= next_poll_) {
    // Module reloads, layout-file changes and finished explorations are checked at most once per
    // kReloadPoll.
    next_poll_ = now + kReloadPoll;
    for (const std::string& g : watcher_.poll()) reload(g);
    poll_layout_file();
    take_explored();
  }
  // A press not renewed in time ends by itself.
  std::erase_if(holds_, [&](const Hold& h) { return h.until < now || !panel_->is_loaded(h.gauge); });
  if (playing_) {
    // While a scenario plays, its progress changes every frame, so status goes out on each tick.
    if (player_.active()) status_changed_ = true;
    run_frame();
  }
  scenario_output_ += player_.take_output();
  note_scenario_end();

  // With nobody watching, changes are marked as sent so a later client gets no backlog. Other
  // Watching values besides now keep the changes for a later tick.
  if (watching == Watching::nobody) forget_unsent();
  if (watching != Watching::now) return std::nullopt;
  unwatched_ = false;
  FrameUpdate out;
  // Drawing happens before take_changes so the cuts hold this tick's pixels.
  pictures_->draw(renderer_, *panel_, {.night = night_});
  out.cuts = pictures_->take_changes();
  json& update = out.rest;
  if (json v = changed_variables(); !v.empty()) update["variables"] = std::move(v);
  if (std::exchange(fresh_panel_, false)) update["fresh"] = true;  // names of the panel before are gone
  if (json n = changed_named(); !n.empty()) update["named"] = std::move(n);
  if (log_.next() != log_sent_) {
    // Sends the events from log_sent_ to the end of the log, then moves log_sent_ past them.
    update["events"] = log_.all_since(log_sent_);
    log_sent_ = log_.next();
  }
  if (!notices_.empty()) update["notices"] = std::exchange(notices_, json::array());
  if (!scenario_output_.empty()) update["dumps"] = std::exchange(scenario_output_, {});
  if (layout_changed_) update["layout"] = layout();
  layout_changed_ = false;
  const bool frame_moved = panel_->frame_count() != last_sent_frame_;
  // Status goes with any other content, when flagged, or as a keep-alive. For example, at 18
  // frames per second with nothing changing, it goes about once a second, and never while paused,
  // since the frame count then stands still.
  if (status_changed_ || !update.empty() || !out.cuts.empty() || (frame_moved && now - last_status_sent_ >= kKeepAlive)) {
    update["status"] = status_json();
    status_changed_ = false;
    last_sent_frame_ = panel_->frame_count();
    last_status_sent_ = now;
  }
  // An update with nothing in it sends nothing and keeps the cached hello.
  if (update.empty() && out.cuts.empty()) return std::nullopt;
  // Bumping the generation makes keep_hello discard any hello encoded before this change.
  hello_.reset();  // what a new client needs has changed
  ++hello_generation_;
  return out;
}

void Workbench::forget_unsent() {
  unwatched_ = true;
  hello_.reset();
  ++hello_generation_;
  // The results are discarded; the calls only bring sent_values_ and sent_named_ up to the current
  // values.
  changed_variables();
  changed_named();
  log_sent_ = log_.next();
  notices_ = json::array();
  scenario_output_.clear();
  layout_changed_ = fresh_panel_ = false;
  status_changed_ = true;  // the first watched frame says where things stand
}

std::optional<PictureCut> Workbench::whole_picture(std::size_t placement) {
  // Drawn first so the cut matches the panel as it stands now.
  pictures_->draw(renderer_, *panel_, {.night = night_});
  return pictures_->whole(placement);
}

std::string Workbench::picture_png(std::size_t placement) {
  const std::size_t count = pictures_->placements().size();
  // A placement past the end is a 404, and the message states how many placements there are.
  if (placement >= count)
    throw RequestError(404, "no placement " + std::to_string(placement) + ": the panel has " + std::to_string(count) +
                                " (0 to " + std::to_string(count - 1) + ")");
  pictures_->draw(renderer_, *panel_, {.night = night_});
  return pictures_->png(placement);
}

void Workbench::reload(const std::string& gauge) {
  // The new file is checked first, so that a module that fails to load
  // leaves the running one in place.
  try {
    // check is given the served name, which for panel.cfg gauges comes from the placement line
    // rather than the module.
    copies_.check(gauge, served_name(gauge));
  } catch (const std::exception& e) {
    note("error", gauge + " was not reloaded: " + e.what() + " (the running one stays)");
    return;
  }
  try {
    try {
      if (panel_->is_loaded(gauge)) panel_->unload(gauge);  // not when it failed
    } catch (const ModuleFault&) {  // its shut-down faulted: it is gone all the same
    }
    copies_.install_checked(gauge);
    panel_->load(gauge);
    // A successful load clears the failure, so the gauge's placements no longer show it.
    failed_.erase(gauge);
    reads_stale_ = true;
    note("reload", gauge + " reloaded");
  } catch (const std::exception& e) {
    note("error", gauge + " could not be loaded again: " + e.what());
    // The layout is flagged as changed here as well, since the gauge may now be unloaded.
    layout_changed_ = true;
    return;
  }
  layout_changed_ = true;
  try {
    explorer_.start(copies_.dir(), gauge);  // its areas may send other events now
  } catch (const std::exception& e) {
    note("error", gauge + ": " + e.what());
  }
}

// The gauge a module is served as: its panel.cfg line's, else its own name.
std::string Workbench::served_name(const std::string& module) const {
  // Compares each placement's module name with same_name; the first match gives the gauge name.
  if (from_panel_cfg_)
    for (const PanelWindow& w : windows_)
      for (const GaugePlacement& g : w.gauges)
        if (same_name(find_module_name(copies_.dir(), g.module), module)) return g.gauge;
  return module;
}

Workbench::Target Workbench::target_of(const json& request) {
  // A target is a loaded gauge plus either an area, given by index or by name, or a point.
  if (!request.contains("gauge") || !request["gauge"].is_string()) throw RequestError(400, "a \"gauge\" name is needed");
  const std::string gauge = request["gauge"].get<std::string>();
  if (!panel_->is_loaded(gauge)) throw RequestError(404, "unknown gauge '" + gauge + "'");
  const auto areas = gauge_areas(panel_->gauge(gauge));
  if (request.contains("area")) {
    if (request.contains("x") || request.contains("y")) throw RequestError(400, "give an area or a point, not both");
    const json& a = request["area"];
    // An integer matches an area's index and a string matches its name; the first area that
    // matches wins.
    for (const AreaView& area : areas)
      if ((a.is_number_integer() && a.get<std::int64_t>() == area.index) || (a.is_string() && a.get<std::string>() == area.name))
        return {gauge, area.index};
    throw RequestError(404, gauge + " has no area " + describe(a) + " (it has " + std::to_string(areas.size()) + ")");
  }
  if (!request.contains("x") || !request.contains("y")) throw RequestError(400, "an \"area\" or both \"x\" and \"y\" are needed");
  // Both coordinates are limited to ±100000 before the hit test.
  const int x = whole_number(request, "x", -100000, 100000), y = whole_number(request, "y", -100000, 100000);
  // Area boxes include their left and top edges but not their right and bottom: with x 10 and
  // width 5, points 10 through 14 hit.
  for (const AreaView& a : areas)
    if (x >= a.x && y >= a.y && x < a.x + a.width && y < a.y + a.height) return {gauge, a.index};
  return {gauge, 0};  // a point outside every area does nothing
}

json Workbench::click(const json& request) {
  allow_fields(require_object(request), {"gauge", "area", "x", "y", "repeat"});
  const Target t = target_of(request);
  // repeat must lie between 1 and kMaxRepeat; when absent it is 1.
  const int repeat = request.contains("repeat") ? whole_number(request, "repeat", 1, kMaxRepeat) : 1;
  // Reading key_event_total before and after gives the number of key events this click caused.
  const long before = key_event_total();
  if (t.area) {
    panel_->click_area(t.gauge, t.area, repeat);
    // Each repeat is recorded as its own click step, so a replay clicks the same number of times.
    for (int i = 0; i < repeat; ++i) recorder_.click(recorded_area(t.gauge, t.area));
  }
  // Drained now, so the click's events reach the log without waiting for a frame.
  drain_events();
  return {{"gauge", t.gauge}, {"area", t.area ? json(t.area) : json()}, {"key_events", key_event_total() - before}};
}

json Workbench::press(const json& request, Clock::time_point now) {
  allow_fields(require_object(request), {"gauge", "area", "x", "y"});
  const Target t = target_of(request);
  if (!t.area) return {{"gauge", t.gauge}, {"area", nullptr}};
  // Area indexes start at 1 while the list starts at 0, hence the - 1.
  const AreaView area = gauge_areas(panel_->gauge(t.gauge)).at(t.area - 1);
  auto held = std::find_if(holds_.begin(), holds_.end(), [&](const Hold& h) { return h.gauge == t.gauge && h.area == t.area; });
  // A repeated press of an area already held only renews its lease; it is not clicked again.
  if (held != holds_.end()) {
    held->until = now + kPressLease;
  } else {
    panel_->click_area(t.gauge, t.area);
    recorder_.click(recorded_area(t.gauge, t.area));
    drain_events();
    // Only repeating areas are held. Any other area was clicked once above, and that is all.
    if (area.repeats) holds_.push_back({t.gauge, t.area, now + kPressLease});
  }
  return {{"gauge", t.gauge},
          {"area", t.area},
          {"repeats", area.repeats},
          {"lease_ms", std::chrono::duration_cast<std::chrono::milliseconds>(kPressLease).count()}};
}

json Workbench::release(const json& request) {
  allow_fields(require_object(request), {"gauge", "area", "x", "y"});
  const Target t = target_of(request);
  // Releasing an area that is not held changes nothing.
  std::erase_if(holds_, [&](const Hold& h) { return h.gauge == t.gauge && h.area == t.area; });
  return {{"gauge", t.gauge}, {"area", t.area ? json(t.area) : json()}};
}

json Workbench::frames(const json& request) {
  allow_fields(require_object(request), {"count"});
  if (!request.contains("count")) throw RequestError(400, "a \"count\" of frames is needed");
  const int count = whole_number(request, "count", 1, kMaxFrames);
  if (playing_) throw RequestError(409, "frames are run one by one only while paused");
  // A scenario ending among them ends the run there, on its last frame.
  for (int i = 0; i < count; ++i) {
    run_frame();
    if (note_scenario_end()) break;
  }
  // status_changed_ makes the next watched tick send the new frame count.
  status_changed_ = true;
  return {{"frame", panel_->frame_count()}};
}

json Workbench::set(const json& request) {
  require_object(request);
  if (request.empty()) throw RequestError(400, "nothing to set");
  // Check every value before any is applied.
  std::vector<std::pair<std::string, const json*>> writes;
  // Each value is first applied to a throwaway SimVariables, so a bad value throws before the
  // panel changes.
  SimVariables probe;
  for (const auto& [key, value] : request.items()) {
    const VariableView* v = find_variable(key);
    if (!v) throw RequestError(404, "unknown variable '" + key + "'");
    try {
      set_token(probe, std::to_string(v->token), value);
    } catch (const Error& e) {
      throw RequestError(400, v->name + ": " + e.what());
    }
    // The pointer refers into request, which stays alive through the loop below.
    writes.emplace_back(std::to_string(v->token), &value);
  }
  json recorded = json::object();
  for (const auto& [token, value] : writes) {
    set_token(panel_->sim(), token, *value);
    // Recorded by token number, so the set step holds the same tokens that were applied.
    recorded[token] = *value;
  }
  recorder_.set(recorded);
  json values = json::object();
  // The reply holds every variable's current value, not only the ones set.
  for (const VariableView& v : all_variables()) values[std::to_string(v.token)] = variable_value(v, panel_->sim());
  return values;
}

json Workbench::write(const json& request) {
  require_object(request);
  std::vector<std::pair<std::string, std::int32_t>> writes;
  for (const auto& [name, value] : request.items()) {
    const std::string held = name_for_gauges(name);
    if (!panel_->names().storage(held)) throw RequestError(404, "no gauge has registered the name '" + name + "'");
    // Accepts INT32_MIN through 0xFFFFFFFF, covering both signed and unsigned 32-bit values; for
    // example, 4294967295 is stored with bits 0xFFFFFFFF, which is -1 as int32.
    if (!value.is_number_integer() || value.get<std::int64_t>() < INT32_MIN || value.get<std::int64_t>() > 0xFFFFFFFFll)
      throw RequestError(400, "name '" + name + "' takes a 32-bit integer, not " + describe(value));
    writes.emplace_back(held, static_cast<std::int32_t>(static_cast<std::uint32_t>(value.get<std::int64_t>())));
  }
  // Every name and value was checked above, so a bad entry fails before any write happens.
  for (const auto& [name, value] : writes) panel_->write_named(name, value);
  // The request's UTF-8 names are recorded, not their code-page forms.
  recorder_.write(request);
  return named_values(panel_->names());
}

json Workbench::control(const json& request) {
  allow_fields(require_object(request), {"playing", "night", "follow"});
  // Fields left out of the request keep their current values.
  const bool playing = request.contains("playing") ? flag(request, "playing") : playing_;
  const bool night = request.contains("night") ? flag(request, "night") : night_;
  const bool follow = request.contains("follow") ? flag(request, "follow") : follow_;
  playing_ = playing;
  night_ = night;
  follow_ = follow;
  // While a scenario runs, follow is only stored; note_scenario_end applies it when the scenario
  // ends.
  if (!scenario_running_) panel_->set_follow(follow_);
  status_changed_ = true;
  return status_json();
}

json Workbench::changed_variables() {
  json out = json::object();
  for (const VariableView& v : all_variables()) {
    json value = variable_value(v, panel_->sim());
    auto& sent = sent_values_[v.token];
    // A token seen for the first time has a null entry here, which differs from any non-null value
    // and so gets reported.
    if (sent == value) continue;
    sent = value;
    out[std::to_string(v.token)] = std::move(value);
  }
  return out;
}

json Workbench::changed_named() {
  json out = json::object();
  for (const auto& [name, value] : panel_->names().snapshot()) {
    auto it = sent_named_.find(name);
    // Names are compared in the gauges' code page and sent out as UTF-8.
    if (it != sent_named_.end() && it->second == value) continue;
    sent_named_[name] = value;
    out[utf8_from_cp1252(name)] = value;
  }
  return out;
}

json Workbench::status_json() {
  const auto p = player_.progress();
  json scenario = nullptr;
  // scenario stays null until a scenario has a name. finished is reported only once the player has
  // stopped.
  if (!p.name.empty())
    scenario = {{"name", p.name},     {"frames_done", p.frames_done}, {"frames_total", p.frames_total},
                {"step", p.step},     {"steps", p.steps},             {"finished", p.finished && !player_.active()},
                {"error", printable_utf8(p.error)}};
  return {{"frame", panel_->frame_count()}, {"playing", playing_}, {"night", night_}, {"follow", follow_},
          {"rate", rate_},                 {"scenario", scenario}, {"key_events", key_event_total()},
          {"preset", preset_},             {"recording", recorder_.recording()},
          {"layout_file", layout_file_status()}};
}

json Workbench::window_layouts() {
  json windows = json::array();
  for (std::size_t w = 0; w < windows_.size(); ++w)
    windows.push_back({{"section", text_of_file(windows_[w].section)}, {"title", text_of_file(windows_[w].title)},
                       {"width", window_sizes_[w].first}, {"height", window_sizes_[w].second},
                       {"scale", window_scale(windows_[w])}, {"placements", json::array()}});
  // A counter per window gives each placement its number within its own window.
  std::vector<int> in_window(windows_.size(), 0);
  // Picture numbers run across every window; each window lists its own.
  for (std::size_t i = 0; i < placements_.size(); ++i) {
    const Placement& p = placements_[i];
    json j = {{"index", i}, {"gauge", p.gauge}, {"x", p.x}, {"y", p.y}, {"width", p.width}, {"height", p.height},
              {"window", text_of_file(windows_[placement_windows_[i]].section)},
              {"placement", in_window[placement_windows_[i]]++}};
    if (const auto failed = failed_.find(p.gauge); failed != failed_.end()) j["failed"] = failed->second;
    if (panel_->is_loaded(p.gauge)) {
      const auto [gw, gh] = renderer_.gauge_size(panel_->gauge(p.gauge));
      j["gauge_width"] = gw;
      j["gauge_height"] = gh;
    }
    windows[placement_windows_[i]]["placements"].push_back(std::move(j));
  }
  return windows;
}

json Workbench::layout() {
  const json windows = window_layouts();
  json placements = json::array();
  for (const json& w : windows)
    for (const json& p : w["placements"]) placements.push_back(p);
  // Placements are gathered window by window, then sorted back into picture order by index.
  std::sort(placements.begin(), placements.end(), [](const json& a, const json& b) { return a["index"] < b["index"]; });
  json gauges = json::object();
  for (const auto& g : panel_->gauges()) {
    json areas = json::array();
    const auto known = area_events_.find(g->name());
    for (const AreaView& a : gauge_areas(*g)) {
      json events = json::array();
      // Areas start at 1, so area i reads the explored set at i - 1, and only while the explored
      // sets reach that far.
      if (known != area_events_.end() && static_cast<std::size_t>(a.index) <= known->second.size())
        for (const std::uint32_t e : known->second[a.index - 1]) events.push_back({{"event", e}, {"name", event_name(e)}});
      areas.push_back({{"index", a.index}, {"x", a.x}, {"y", a.y}, {"width", a.width}, {"height", a.height},
                       {"repeats", a.repeats}, {"name", a.name}, {"events", events}});
    }
    gauges[g->name()] = {{"serial", g->serial()}, {"tooltip", gauge_tooltip(*g)}, {"areas", areas},
                         {"generation", g->generation() == gauge::Generation::older ? "older" : "current"}};
  }
  // Those the loaded gauges read come first.
  json variables = json::array();
  // Two passes over all_variables: the variables the loaded gauges read come first, then the rest,
  // each pass in all_variables order.
  for (const bool read : {true, false})
    for (const VariableView& v : all_variables()) {
      if (read_tokens_.contains(v.token) != read) continue;
      json j = {{"token", v.token}, {"name", v.name},   {"unit", v.unit}, {"form", editor_kind(v.form)},
                {"read", read},     {"description", v.description}};
      if (v.min && v.max) {
        j["range"] = {*v.min, *v.max};
        j["step"] = v.step;
      }
      variables.push_back(std::move(j));
    }
  // The first window, without its placements list, is also sent on its own under "window".
  json first = windows.front();
  first.erase("placements");
  return {{"windows", windows},     {"window", first},          {"placements", placements},
          {"gauges", gauges},       {"variables", variables},   {"scenarios", scenarios()},
          {"presets", presets()},   {"generation", layout_generation_},
          {"editable", layout_file_.has_value()}, {"modules", module_names()}};
}

json Workbench::hello_rest() {
  json variables = json::object();
  for (const VariableView& v : all_variables()) variables[std::to_string(v.token)] = variable_value(v, panel_->sim());
  return {{"layout", layout()}, {"variables", variables}, {"named", named_values(panel_->names())},
          {"status", status_json()}, {"next", log_.next()}};
}

FrameUpdate Workbench::hello_frame() {
  pictures_->draw(renderer_, *panel_, {.night = night_});
  // Nobody else watches: the next update need not repeat what the hello shows.
  if (unwatched_) pictures_->forget_changes();
  // The hello carries whole pictures of every placement.
  return {.type = "hello", .rest = hello_rest(), .cuts = pictures_->whole()};
}

// Encodes the hello and parses it back, so the returned JSON matches the text clients receive.
json Workbench::hello() { return json::parse(*encode_update(hello_frame()).text); }

std::shared_ptr<const std::string> Workbench::hello_message() {
  // Built once and shared until the next update or forget_unsent drops it.
  if (!hello_) hello_ = encode_update(hello_frame()).text;
  return hello_;
}

void Workbench::keep_hello(std::uint64_t generation, std::shared_ptr<const std::string> text) {
  // A hello built under an older generation is discarded, because the state has changed since it
  // was drawn.
  if (generation == hello_generation_) hello_ = std::move(text);
}

json Workbench::state(std::uint64_t since) {
  // Events come from the workbench's log starting at position since, and "next" tells the caller
  // where to continue.
  json dump = dump_json(*panel_, "state", DumpEvents::leave, scenario_windows());
  dump["key_events"] = log_.key_events_since(since);
  dump["sounds"] = log_.sounds_since(since);
  dump["next"] = log_.next();
  return dump;
}

}  // namespace host::serve
