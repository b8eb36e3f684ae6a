/*
 * Reads a JSON scenario, turns each step into a Step, checks the steps against a plan of which
 * gauges will be loaded, and runs them on a Panel. parse_scenario checks the top-level fields and
 * looks up each step's single key in the step_parsers table, which add_scenario_step can extend. A
 * parser returns a Step with a run function, a frame count and sometimes a check.
 * check_scenario_plan runs the checks in step order over a ScenarioPlan that tracks loaded gauges,
 * so a wrong load, unload or click is reported before any step runs. run_scenario builds the
 * panel, applies the starting settings, checks, runs the steps with a progress bar fed by a frame
 * observer, then runs the at-end callbacks and unloads every gauge.
 */
#include "scenario/scenario.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <ostream>

#include "files/code_page.h"
#include "files/error.h"
#include "files/input_files.h"
#include "files/json_input.h"
#include "core/json_report.h"
#include "core/presets.h"
#include "core/token_values.h"
#include "core/systems.h"

namespace host {
namespace {

using nlohmann::json;

// Declared ahead so the parsers can be defined first; the function-local static table inside is
// built on first use, so add_scenario_step works whenever it is called.
std::map<std::string, StepParser>& step_parsers();

// A bar on stderr for long runs, shown only when stderr is a terminal.
class ProgressBar {
 public:
  // Shown only for runs of at least 100 frames and only when file descriptor 2 is a terminal, so
  // piped or short runs print nothing.
  explicit ProgressBar(long total) : total_(total), shown_(total >= 100 && ::isatty(2)) {}
  void advance() {
    if (!shown_) return;
    ++done_;
    const int width = 40;
    // The bar length is done_ scaled to 40 columns; with 200 frames and 50 done, 50*40/200 gives
    // 10 '#' marks; a zero total counts as full.
    const long filled = total_ ? std::min<long>(width, done_ * width / total_) : width;
    // Redraws only when the bar grows, plus once on the last frame so the count ends at
    // total/total; the printed count is clamped to the total.
    if (filled == last_filled_ && done_ != total_) return;
    last_filled_ = filled;
    std::fprintf(stderr, "\r[%s%s] %ld/%ld frames", std::string(filled, '#').c_str(),
                 std::string(width - filled, ' ').c_str(), std::min(done_, total_), total_);
    std::fflush(stderr);
  }
  void finish() {
    // Ends the bar's line so later stderr output starts on a fresh line; clearing shown_ makes any
    // later advance print nothing.
    if (shown_ && done_ > 0) std::fputc('\n', stderr);
    shown_ = false;
  }

 private:
  // last_filled_ starts at -1 so the first advance always draws.
  long total_, done_ = 0, last_filled_ = -1;
  bool shown_;
};

std::string parse_name(const std::string& what, const json& v) {
  // A non-string or empty name fails here; other errors from check_gauge_name are passed on with
  // `what` in front.
  if (!v.is_string() || v.get<std::string>().empty()) throw Error(what + " takes a gauge name, not " + describe(v));
  try {
    check_gauge_name(v.get<std::string>());  // found before anything runs
  } catch (const Error& e) {
    throw Error(what + ": " + e.what());
  }
  return v.get<std::string>();
}

const json& require_object(const std::string& what, const json& v) {
  if (!v.is_object()) throw Error(what + " takes an object, not " + describe(v));
  return v;
}

Step parse_set(const json& arg, const std::string& where) {
  require_object(where + " (set)", arg);
  // Check every value now; apply them all when the step runs.
  SimVariables probe;
  // Setting each token on a scratch SimVariables reports a bad token or value while parsing; the
  // step later applies the same object to the panel's sim.
  for (const auto& [key, value] : arg.items()) set_token(probe, key, value);
  return [arg](ScenarioContext& c) {
    for (const auto& [key, value] : arg.items()) set_token(c.panel.sim(), key, value);
  };
}

Step parse_frames(const json& arg, const std::string& where) {
  const int n = parse_count(where + " (frames)", arg, 0);
  // The second argument is the step's frame count, which total_frames sums for the progress bar;
  // zero frames is allowed.
  return Step([n](ScenarioContext& c) { c.panel.frames(n); }, n);
}

void require_loaded(const ScenarioPlan& plan, const std::string& where, const std::string& gauge) {
  if (!plan.is_loaded(gauge)) throw Error(where + ": gauge '" + gauge + "' is not loaded");
}

// A recording of every loaded gauge side by side draws pictures of one
// size; loading or unloading a gauge during it would change that size.
void require_gauges_movable(const ScenarioPlan& plan, const std::string& where, const std::string& doing) {
  // fixed_gauges holds the reason the gauge set may not change; any non-empty text blocks loading
  // and unloading.
  if (!plan.fixed_gauges.empty()) throw Error(where + ": " + doing + " cannot run here; " + plan.fixed_gauges);
}

void require_no_side_by_side_recording(const ScenarioPlan& plan, const std::string& where, const std::string& doing) {
  // recording is non-empty while a side-by-side recording is active, and its text names that
  // recording in the message.
  if (!plan.recording.empty())
    throw Error(where + ": " + doing + " would change the size of the pictures that " + plan.recording +
                " records side by side; record a panel window (--panel-cfg), or load and unload before recording");
}

// The number (from 1) of the gauge's area called `name`, among the names
// its module carries.
int area_named(std::span<const std::string> names, const std::string& gauge, const std::string& name,
               const std::string& where) {
  // Areas are numbered from 1 and empty names never match; with names {"", "knob"}, "knob" gives
  // 2.
  for (std::size_t i = 0; i < names.size(); ++i)
    if (!names[i].empty() && name == names[i]) return static_cast<int>(i) + 1;
  // An empty list means the module names no areas at all, which gets its own message suggesting a
  // number instead.
  if (names.empty())
    throw Error(where + ": " + gauge + "'s module names none of its areas; click area '" + name + "' by its number");
  throw Error(where + ": " + gauge + " has no area named '" + name + "'");
}

// A gauge's area by its number, or by its name (as `panel inspect` and the
// workbench show it), found when the step is checked and when it runs.
struct AreaRef {
  std::string gauge, name;
  // Exactly one of name and number is used; parse_count gives numbers from 1, so 0 can mark the
  // name form.
  int number = 0;  // 0: by name
  std::string where;

  int area(Panel& panel) const {
    // The name is looked up again in the live module each time the step runs.
    return number ? number : area_named(panel.gauge(gauge).module().area_names(), gauge, name, where);
  }
  void check(ScenarioPlan& p) const {
    require_loaded(p, where, gauge);
    const auto areas = p.mouse_areas(gauge);
    // A gauge whose module could not be read gives no areas; the check stops here and leaves the
    // error to the load.
    if (!areas) return;  // the load step reports why
    const int a = number ? number : area_named(areas->names, gauge, name, where);
    // Only the upper bound is checked; a number is at least 1 and a found name is within the names
    // list.
    if (static_cast<std::size_t>(a) > areas->count)
      throw Error(where + ": " + gauge + " has " + std::to_string(areas->count) +
                  " mouse area(s); there is no area " + std::to_string(a));
  }
};

AreaRef parse_area_ref(const json& arg, const std::string& what, const std::string& where) {
  AreaRef ref{.gauge = parse_name(what + " gauge", arg["gauge"]), .where = where};
  // A string in "area" is a name, anything else must be a count from 1.
  if (arg["area"].is_string())
    ref.name = arg["area"].get<std::string>();
  else
    ref.number = parse_count(what + " area", arg["area"], 1);
  return ref;
}

void require_fields(const json& arg, const std::string& what, std::initializer_list<const char*> allowed) {
  require_object(what, arg);
  // Every key outside `allowed` is rejected, so a misspelt field fails instead of being ignored.
  for (const auto& [key, value] : arg.items())
    if (std::none_of(allowed.begin(), allowed.end(), [&](const char* a) { return key == a; }))
      throw Error(what + ": unknown field '" + key + "'");
}

Step parse_click(const json& arg, const std::string& where) {
  const std::string what = where + " (click)";
  require_fields(arg, what, {"gauge", "area", "repeat", "x", "y"});
  if (!arg.contains("gauge")) throw Error(what + " needs a \"gauge\"");
  const std::string gauge = parse_name(what + " gauge", arg["gauge"]);
  // An area click and a point click are exclusive; repeat is allowed only with an area and is
  // bounded by Panel::kMostRepeats.
  if (arg.contains("area")) {
    if (arg.contains("x") || arg.contains("y")) throw Error(what + " takes an area or a point, not both");
    const AreaRef ref = parse_area_ref(arg, what, where);
    const int repeat = arg.contains("repeat") ? parse_count(what + " repeat", arg["repeat"], 1, Panel::kMostRepeats) : 1;
    // A click takes no frames of its own, so it adds 0 to the progress total.
    return Step([=](ScenarioContext& c) { c.panel.click_area(ref.gauge, ref.area(c.panel), repeat); }, 0,
                [=](ScenarioPlan& p) { ref.check(p); });
  }
  if (!arg.contains("x") || !arg.contains("y")) throw Error(what + " needs an \"area\" or both \"x\" and \"y\"");
  const int x = parse_word(what + " x", arg["x"]);
  const int y = parse_word(what + " y", arg["y"]);
  // The point form checks only that the gauge will be loaded when the step runs.
  return Step([=](ScenarioContext& c) { c.panel.click_point(gauge, x, y); }, 0,
              [=](ScenarioPlan& p) { require_loaded(p, where, gauge); });
}

// An area held down over frames, as a finger on a knob: clicked before
// each frame, as the workbench clicks a held area.
Step parse_hold(const json& arg, const std::string& where) {
  const std::string what = where + " (hold)";
  require_fields(arg, what, {"gauge", "area", "frames"});
  if (!arg.contains("gauge") || !arg.contains("area") || !arg.contains("frames"))
    throw Error(what + " needs a \"gauge\", an \"area\" and \"frames\"");
  // The gauge name is parsed inside parse_area_ref; the area is clicked again before each of the
  // frames.
  const AreaRef ref = parse_area_ref(arg, what, where);
  const int frames = parse_count(what + " frames", arg["frames"], 1);
  return Step(
      [=](ScenarioContext& c) {
        for (int i = 0; i < frames; ++i) {
          c.panel.click_area(ref.gauge, ref.area(c.panel));
          c.panel.frame();
        }
      },
      frames, [=](ScenarioPlan& p) { ref.check(p); });
}

Step parse_write(const json& arg, const std::string& where) {
  require_object(where + " (write)", arg);
  std::vector<std::pair<std::string, std::int32_t>> writes;
  for (const auto& [name, value] : arg.items())
    writes.emplace_back(gauge_text(where + " (write)", name), parse_word(where + " name '" + name + "'", value));
  return [writes](ScenarioContext& c) {
    for (const auto& [name, value] : writes) c.panel.write_named(name, value);
  };
}

Step parse_load(const json& arg, const std::string& where) {
  const std::string gauge = parse_name(where + " (load)", arg);
  // The check adds the gauge to the plan, so later checks see it loaded; loading a gauge twice is
  // refused.
  return Step([gauge](ScenarioContext& c) { c.panel.load(gauge); }, 0, [=](ScenarioPlan& p) {
    if (p.is_loaded(gauge)) throw Error(where + ": gauge '" + gauge + "' is already loaded");
    require_gauges_movable(p, where, "loading " + gauge);
    require_no_side_by_side_recording(p, where, "loading " + gauge);
    p.loaded.push_back(gauge);
  });
}

Step parse_unload(const json& arg, const std::string& where) {
  const std::string gauge = parse_name(where + " (unload)", arg);
  // The check removes the gauge from the plan, so a later click on it fails the check.
  return Step([gauge](ScenarioContext& c) { c.panel.unload(gauge); }, 0, [=](ScenarioPlan& p) {
    require_loaded(p, where, gauge);
    require_gauges_movable(p, where, "unloading " + gauge);
    require_no_side_by_side_recording(p, where, "unloading " + gauge);
    std::erase(p.loaded, gauge);
  });
}

Step parse_dump(const json& arg, const std::string& where) {
  if (!arg.is_string()) throw Error(where + " (dump) takes a label, not " + describe(arg));
  const std::string label = arg.get<std::string>();
  return [label](ScenarioContext& c) {
    // Each dump is one JSON line, flushed so a reader of `out` sees it as soon as it is written.
    c.out << dump_json(c.panel, label, DumpEvents::take, c.windows).dump() << '\n' << std::flush;
  };
}

// A flight profile: tokens follow keyframes over N frames. Frame k (1..N)
// runs with each token at its value interpolated at k; keys may stand at
// frames 0..N, so a key at 0 is where the profile starts from and a key at N
// is reached on its last frame. Numbers are interpolated linearly; other
// forms (frequencies, identifiers) hold the last key's value. Before a
// token's first key the token is left as it was; after its last key it holds.
Step parse_profile(const json& arg, const std::string& where) {
  const std::string what = where + " (profile)";
  require_object(what, arg);
  for (const auto& [key, value] : arg.items())
    if (key != "frames" && key != "keys") throw Error(what + ": unknown field '" + key + "'");
  if (!arg.contains("frames")) throw Error(what + " needs \"frames\"");
  // A profile runs at least one frame, while key frames may be 0 to `frames`.
  const int frames = parse_count(what + " frames", arg["frames"], 1);
  if (!arg.contains("keys") || !arg["keys"].is_array() || arg["keys"].empty())
    throw Error(what + " needs a list of \"keys\"");
  using Track = std::vector<std::pair<int, json>>;
  std::map<std::string, Track> tracks;
  std::set<int> key_frames;
  SimVariables probe;
  for (const json& key : arg["keys"]) {
    if (!key.is_object() || !key.contains("frame") || !key.contains("set") || key.size() != 2)
      throw Error(what + ": each key is {\"frame\": F, \"set\": {...}} and nothing else");
    const int frame = parse_count(what + " key frame", key["frame"], 0);
    if (frame > frames) throw Error(what + ": key frame " + std::to_string(frame) + " is past the last frame");
    // Two keys may not share a frame at all, even when they set different tokens.
    if (!key_frames.insert(frame).second) throw Error(what + ": two keys at frame " + std::to_string(frame));
    require_object(what + " key set", key["set"]);
    for (const auto& [token, value] : key["set"].items()) {
      set_token(probe, token, value);
      // One track per token, whether it was given by name or by number.
      tracks[std::to_string(parse_token_number(token))].emplace_back(frame, value);
    }
  }
  // Frames within a track are unique, so sorting by frame gives one fixed order.
  for (auto& [token, track] : tracks) std::sort(track.begin(), track.end(), [](auto& a, auto& b) { return a.first < b.first; });
  return Step(
      [frames, tracks](ScenarioContext& c) {
        // Each track's keys are visited in order: a cursor per track moves
        // forward only, so the run's time grows with frames plus keys.
        std::vector<std::size_t> cursors(tracks.size(), 0);
        for (int k = 1; k <= frames; ++k) {
          std::size_t t = 0;
          for (const auto& [token, track] : tracks) {
            std::size_t& i = cursors[t++];
            // Before its first key, a token is not set at all and keeps whatever value it had.
            if (k < track.front().first) continue;
            while (i + 1 < track.size() && track[i + 1].first <= k) ++i;
            const auto& [f0, v0] = track[i];
            json value = v0;
            // Linear interpolation applies only between two numeric keys; past the last key, or
            // for a non-number, the current key's value holds.
            if (i + 1 < track.size() && v0.is_number() && track[i + 1].second.is_number()) {
              const auto& [f1, v1] = track[i + 1];
              const double a = v0.get<double>(), b = v1.get<double>();
              value = a + (b - a) * (k - f0) / static_cast<double>(f1 - f0);
              // For a token of integer form given by integer keys, the earlier key's value is kept
              // until the next key is reached.
              if (v0.is_number_integer() && v1.is_number_integer() &&
                  find_token(parse_token_number(token))->form == TokenForm::integer)
                value = v0;  // a frequency does not slide
            }
            // The token is set by its number text, the key of its track.
            set_token(c.panel.sim(), token, value);
          }
          // Each frame runs after every track has been set for that frame.
          c.panel.frame();
        }
      },
      frames);
}

std::map<std::string, StepParser>& step_parsers() {
  // The built-in steps; render and record are added by add_render_steps or by skip_drawing_steps.
  static std::map<std::string, StepParser> parsers = {
      {"set", parse_set},       {"frames", parse_frames}, {"click", parse_click}, {"hold", parse_hold},
      {"write", parse_write},
      {"load", parse_load},     {"unload", parse_unload}, {"dump", parse_dump}, {"profile", parse_profile},
  };
  return parsers;
}

}  // namespace

// An existing parser under the same key is replaced.
void add_scenario_step(const std::string& key, StepParser parser) { step_parsers()[key] = std::move(parser); }

void skip_drawing_steps() {
  // Render and record steps are still accepted but do nothing: no frames and no check.
  for (const char* key : {"render", "record"})
    add_scenario_step(key, [](const json&, const std::string&) { return Step([](ScenarioContext&) {}); });
}

Scenario parse_scenario(const json& doc) {
  if (!doc.is_object()) throw Error("a scenario is a JSON object");
  // Unknown top-level fields are rejected, as the step parsers do for their own fields.
  for (const auto& [key, value] : doc.items())
    if (key != "panel" && key != "outside" && key != "sound_module" && key != "steps" && key != "preset" &&
        key != "systems" && key != "follow")
      throw Error("unknown scenario field '" + key + "'");
  Scenario s;
  if (doc.contains("panel")) {
    if (!doc["panel"].is_array()) throw Error("\"panel\" takes a list of gauge names");
    for (const json& g : doc["panel"]) s.panel.push_back(parse_name("\"panel\"", g));
  }
  if (doc.contains("outside")) {
    require_object("\"outside\"", doc["outside"]);
    for (const auto& [name, value] : doc["outside"].items())
      s.outside.emplace_back(gauge_text("\"outside\"", name), parse_word("outside name '" + name + "'", value));
  }
  if (doc.contains("sound_module")) {
    if (!doc["sound_module"].is_boolean()) throw Error("\"sound_module\" takes true or false");
    s.sound_module = doc["sound_module"].get<bool>();
  }
  if (doc.contains("preset")) {
    if (!doc["preset"].is_string()) throw Error("\"preset\" takes a preset name");
    // The name kept is the one find_preset returns, which may differ from the text written in the
    // document.
    s.preset = find_preset(doc["preset"].get<std::string>()).name;
  }
  if (doc.contains("systems")) {
    if (!doc["systems"].is_boolean()) throw Error("\"systems\" takes true or false");
    s.systems = doc["systems"].get<bool>();
  }
  if (doc.contains("follow")) {
    if (!doc["follow"].is_boolean()) throw Error("\"follow\" takes true or false");
    s.follow = doc["follow"].get<bool>();
  }
  if (doc.contains("steps")) {
    if (!doc["steps"].is_array()) throw Error("\"steps\" takes a list of steps");
    std::size_t n = 0;
    for (const json& step : doc["steps"]) {
      // Steps are numbered from 1 in messages, the same numbering run_scenario_steps uses.
      const std::string where = "step " + std::to_string(++n);
      // A step is exactly one key naming its kind, whose value is that kind's argument.
      if (!step.is_object() || step.size() != 1) throw Error(where + " must be an object with one key");
      // The key and value refer into `step` itself; an items() proxy would
      // be a temporary gone before they are read.
      const auto first = step.begin();
      const std::string& key = first.key();
      const json& arg = first.value();
      auto it = step_parsers().find(key);
      if (it == step_parsers().end()) throw Error(where + ": unknown step '" + key + "'");
      try {
        s.steps.push_back(it->second(arg, where));
      } catch (const json::exception&) {
        // Every field is checked by kind before it is read; this is the net
        // under that, and the library's own words mean nothing to a user.
        throw Error(where + " (" + key + "): a value of the wrong kind");
      }
    }
  }
  return s;
}

Scenario read_scenario_file(const std::string& path) {
  // Reading is limited to kMaxScenarioBytes before any JSON parsing.
  const std::string text = read_input_file(path, kMaxScenarioBytes, "scenario");
  return parse_scenario(parse_json_document(text, "scenario " + path));
}

bool ScenarioPlan::is_loaded(const std::string& gauge) const {
  return std::find(loaded.begin(), loaded.end(), gauge) != loaded.end();
}

long Scenario::total_frames() const {
  long total = 0;
  // The sum of every step's declared frames, used as the progress bar's total.
  for (const Step& s : steps) total += s.frames;
  return total;
}

void load_window_gauges(Panel& panel, const PanelWindow& window) {
  for (const GaugePlacement& g : window.gauges) {
    // Module files are found, and gauge names matched, without regard to case.
    const std::string module = find_module_name(panel.modules_dir(), g.module);
    // A module already loaded, for example one placed in two windows, is loaded once.
    if (panel.is_loaded(module)) continue;
    try {
      const LoadedGauge& loaded = panel.load(module);
      const char* name = loaded.module().header()->gauge_name;
      // The module's header must name the gauge the configuration line expects, compared by
      // same_name.
      if (!name || !same_name(g.gauge, name))
        throw Error("module " + g.module + " holds the gauge '" + (name ? name : "") + "', not '" + g.gauge + "'");
    } catch (const Error& e) {
      // Any load or name error is prefixed with the configuration line number.
      throw Error("panel configuration line " + std::to_string(g.line) + ": " + e.what());
    }
  }
}

void load_panel_gauges(Panel& panel, std::span<const PanelWindow> windows) {
  for (const PanelWindow& w : windows) load_window_gauges(panel, w);
}

void check_scenario_plan(const Scenario& scenario, Panel& panel, std::span<const PanelWindow> windows,
                         const OutputFolder& output, const std::string& fixed_gauges) {
  // Caches the areas of gauges not yet loaded, so each module is read at most once; a module that
  // fails to read stays cached as empty.
  std::map<std::string, std::optional<GaugeAreas>> probed;
  ScenarioPlan plan{.windows = windows, .output = output, .fixed_gauges = fixed_gauges};
  // The plan starts from the gauges loaded now, so this runs after start_scenario has loaded them.
  for (const auto& g : panel.gauges()) plan.loaded.push_back(g->name());
  const auto areas_of = [](const GaugeModule& m) {
    return GaugeAreas{m.mouse_children().size(), {m.area_names().begin(), m.area_names().end()}};
  };
  // Captures panel and probed by reference, so the plan's mouse_areas is usable only during this
  // call.
  plan.mouse_areas = [&](const std::string& gauge) -> std::optional<GaugeAreas> {
    if (panel.is_loaded(gauge)) return areas_of(panel.gauge(gauge).module());
    // A gauge a later step loads: its records tell, without running it.
    auto [it, fresh] = probed.try_emplace(gauge);
    if (fresh) {
      try {
        // A read failure is swallowed here; the load step reports that error when it runs.
        it->second = areas_of(GaugeModule(panel.modules_dir(), gauge));
      } catch (const Error&) {
      }
    }
    return it->second;
  };
  // Checks run in step order, so each sees the loads and unloads of the steps before it.
  for (const Step& step : scenario.steps)
    if (step.check) step.check(plan);
}

void start_scenario(Panel& panel, const Scenario& scenario, std::span<const PanelWindow> windows) {
  // The preset is applied before systems connect and before any gauge loads.
  if (!scenario.preset.empty()) apply_preset(panel.sim(), find_preset(scenario.preset));
  if (scenario.systems) connect_systems(panel);
  panel.set_follow(scenario.follow);
  for (const auto& [name, value] : scenario.outside) panel.add_outside_name(name, value);
  load_panel_gauges(panel, windows);
  // Gauges from the "panel" list that a panel window already loaded are skipped.
  for (const std::string& g : scenario.panel)
    if (!panel.is_loaded(g)) panel.load(g);
}

void run_scenario_steps(const Scenario& scenario, ScenarioContext& context,
                        const std::function<void(std::size_t)>& on_step) {
  std::size_t n = 0;
  for (const Step& step : scenario.steps) {
    ++n;
    // on_step gets the 1-based number of the step before it runs.
    if (on_step) on_step(n);
    try {
      step.run(context);
    } catch (const Error& e) {
      // Errors carry the step number, matching the numbering from parsing.
      throw Error("step " + std::to_string(n) + ": " + e.what());
    }
  }
}

void run_scenario(const Scenario& scenario, const std::filesystem::path& modules_dir, std::ostream& out,
                  std::span<const PanelWindow> windows, const OutputFolder& output) {
  Panel panel({.modules_dir = modules_dir, .sound_module = scenario.sound_module});
  start_scenario(panel, scenario, windows);
  // Checks run after start_scenario, since the plan starts from the gauges loaded there.
  check_scenario_plan(scenario, panel, windows, output);
  ScenarioContext context{panel, out, windows, output, {}};
  ProgressBar progress(scenario.total_frames());
  // Each frame the panel runs advances the bar by one, whichever step runs it.
  panel.add_frame_observer([&progress](long) { progress.advance(); });
  try {
    run_scenario_steps(scenario, context);
  } catch (const Error&) {
    // The bar's line is ended before the error is passed on, so the message starts on its own
    // line.
    progress.finish();
    throw;
  }
  progress.finish();
  // At-end callbacks run only when every step succeeded; an error skips them.
  for (const auto& finish : context.at_end) finish();
  panel.unload_all();  // a gauge that faults on its way out ends the run with that fault
}

}  // namespace host
