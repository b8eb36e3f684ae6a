// The workbench as a layout editor: edits to the served panel.cfg, checked
// on a copy of its text and shown at once, saved where the file was read;
// the file watched for changes made outside; and the page's actions
// recorded as a scenario.
#include <algorithm>
#include <cmath>

#include "drawing/panel_window.h"
#include "files/error.h"
#include "modules/gauge_module.h"
#include "modules/module_image.h"
#include "serve/catalogue_view.h"
#include "serve/workbench.h"

namespace host::serve {
namespace {

// Any coordinate whose magnitude is above this is refused, so a value of 100000 is still accepted.
constexpr double kMaxCoordinate = 100000;
// The undo history keeps at most this many texts; each edit beyond it drops the oldest one.
constexpr std::size_t kMaxUndo = 500;

// Returns nothing when the key is absent, so a missing key and a given key can be told apart.
// Otherwise it throws a 400 for a non-number, a non-finite value, a magnitude above kMaxCoordinate
// or, with `positive`, a value of 0 or below. For example, "x": -5 passes, while "width": 0 with
// positive set is refused.
std::optional<double> coordinate(const json& request, const char* key, bool positive) {
  if (!request.contains(key)) return std::nullopt;
  const json& v = request[key];
  if (!v.is_number() || !std::isfinite(v.get<double>()) || std::fabs(v.get<double>()) > kMaxCoordinate ||
      (positive && v.get<double>() <= 0))
    throw RequestError(400, std::string("\"") + key + "\" takes a number" + (positive ? " above 0" : "") +
                                ", at most " + PanelConfigText::number_text(kMaxCoordinate) + ", not " + describe(v));
  return v.get<double>();
}

// Each of the four fields stays empty when its key is absent; width and height must be above 0
// when given.
PlacementChange placement_change(const json& request) {
  return {coordinate(request, "x", false), coordinate(request, "y", false), coordinate(request, "width", true),
          coordinate(request, "height", true)};
}

// "a,b" of a window key from [a, b].
std::string pair_text(const json& request, const char* key) {
  // Callers only pass a key the request contains. The two members are wrapped as "a" and "b" so
  // that coordinate() applies its checks and its message to each of them. For example, [12, 7.5]
  // becomes the two number texts joined by a comma.
  const json& v = request[key];
  if (!v.is_array() || v.size() != 2) throw RequestError(400, std::string("\"") + key + "\" takes [a, b]");
  const json pair = {{"a", v[0]}, {"b", v[1]}};
  return PanelConfigText::number_text(*coordinate(pair, "a", false)) + "," +
         PanelConfigText::number_text(*coordinate(pair, "b", false));
}

// Any of these keys count together as a single edit form, the window's own keys.
constexpr const char* kWindowKeys[] = {"size_mm", "window_size", "window_pos", "pixel_size"};

// One edit per request: a request mixing two would have one applied and the
// other dropped without a word.
void require_one_edit(const json& request) {
  // Each edit form present in the request is gathered here so that a second one can be named in
  // the refusal.
  std::vector<std::string> forms;
  for (const char* key : {"reload", "undo", "redo", "add", "remove", "placement"})
    if (request.contains(key)) forms.push_back(key);
  for (const char* key : kWindowKeys)
    if (request.contains(key)) {
      // The break makes several window keys count once: they may come together, and edit_layout
      // sets each of them.
      forms.push_back("window keys");
      break;
    }
  if (forms.size() > 1)
    throw RequestError(400, "one edit per request: \"" + forms[0] + "\" and \"" + forms[1] + "\" were both given");
  // Coordinates only mean something for an added or moved placement; anywhere else they would be
  // ignored silently, so they are refused.
  const bool placed = request.contains("add") || request.contains("placement");
  for (const char* key : {"x", "y", "width", "height"})
    if (!placed && request.contains(key))
      throw RequestError(400, std::string("\"") + key + "\" goes with \"placement\" or \"add\"");
}

}  // namespace

// Placements of every window are appended in window order. out.sizes.size() is the index of the
// current window, because its size is pushed only after its placements. Two windows with 2 and 1
// placements give placement_windows {0, 0, 1}. The gauges must already be loaded on panel_, since
// drawing reads them.
Workbench::WindowPixels Workbench::lay_out(const std::vector<PanelWindow>& windows) {
  WindowPixels out;
  for (const PanelWindow& w : windows) {
    for (const Placement& p : place_window(renderer_, *panel_, w)) {
      out.placements.push_back(p);
      out.placement_windows.push_back(out.sizes.size());
    }
    out.sizes.push_back(window_size(renderer_, *panel_, w));
    // One background is drawn for day and one for night, the second with the night flag set.
    out.backgrounds.push_back({background_png(renderer_, *panel_, w), background_png(renderer_, *panel_, w, true)});
  }
  return out;
}

// The whole served layout is swapped in one step. A fresh PictureTracker replaces the old one, and
// the generation bump marks the backgrounds as changed.
void Workbench::install_layout(std::vector<PanelWindow> windows, WindowPixels pixels) {
  windows_ = std::move(windows);
  placements_ = std::move(pixels.placements);
  placement_windows_ = std::move(pixels.placement_windows);
  window_sizes_ = std::move(pixels.sizes);
  backgrounds_ = std::move(pixels.backgrounds);
  pictures_ = std::make_unique<PictureTracker>(placements_);
  ++layout_generation_;
  layout_changed_ = true;
}

// Callers must have a layout_file_, because its path locates the files the parse reads. Parse
// errors come back as 400 refusals.
std::vector<PanelWindow> Workbench::windows_of(const std::string& bytes, WindowPixels& pixels) {
  const std::filesystem::path& path = layout_file_->path();
  std::vector<PanelWindow> windows;
  try {
    windows = parse_panel_windows(bytes, path.parent_path(), options_.windows, path.filename().string());
  } catch (const Error& e) {
    throw RequestError(400, e.what());
  }
  // A gauge placed for the first time is loaded now; should anything
  // fail, those loaded here go again.
  std::vector<std::string> added;
  try {
    for (const PanelWindow& w : windows)
      for (const GaugePlacement& g : w.gauges) {
        // Gauges already on the panel are skipped, so `added` holds only the ones this call loads
        // and may take back.
        const std::string module = find_module_name(copies_.dir(), g.module);
        if (panel_->is_loaded(module)) continue;
        panel_->load(module);
        added.push_back(module);
      }
    // Laying out happens inside the try, so a failure to draw also unloads the gauges loaded just
    // now.
    pixels = lay_out(windows);
  } catch (const Error& e) {
    for (const std::string& g : added) panel_->unload(g);
    throw RequestError(400, e.what());
  }
  // The bookkeeping for new gauges is done only once nothing can be refused any more. A failure to
  // start exploring a gauge is only noted; it does not undo the layout.
  for (const std::string& g : added) {
    served_.push_back(g);
    watcher_.watch(g);
    area_events_[g] = {};
    try {
      explorer_.start(copies_.dir(), g);
    } catch (const std::exception& e) {
      note("error", g + ": " + e.what());
    }
    // The token set is marked stale so that the next frame notes what the new gauges read.
    reads_stale_ = true;
  }
  return windows;
}

// windows_of throws before anything is installed, so a refused text leaves the served layout as it
// was.
void Workbench::apply_layout_text(const std::string& bytes) {
  WindowPixels pixels;
  std::vector<PanelWindow> windows = windows_of(bytes, pixels);
  install_layout(std::move(windows), std::move(pixels));
}

// With no panel.cfg the answer is null.
json Workbench::layout_file_status() {
  if (!layout_file_) return nullptr;
  return {{"file", layout_file_->path().filename().string()}, {"edits_pending", layout_file_->edits_pending()},
          {"changed_on_disk", disk_change_announced_}, {"undo", !layout_history_.empty()},
          {"redo", !layout_future_.empty()}};
}

// With no edit pending a change on disk is served at once; over edits it is
// only announced, and saving is refused until the page reloads the file.
void Workbench::poll_layout_file() {
  // Once a change has been announced it is not looked at again until a reload request clears the
  // flag.
  if (!layout_file_ || disk_change_announced_ || !layout_file_->changed_on_disk()) return;
  // Pending edits are not overwritten: the change is announced once, and saving refuses until the
  // page reloads.
  if (layout_file_->edits_pending()) {
    disk_change_announced_ = true;
    status_changed_ = true;
    note("error", layout_file_->path().filename().string() +
                      " changed on disk while edits are pending: reload it (the edits are lost) or save elsewhere first");
    return;
  }
  // Undo and redo texts belong to the file as it was, so both are cleared along with the reload.
  try {
    layout_file_->reload();
    layout_history_.clear();
    layout_future_.clear();
    apply_layout_text(layout_file_->bytes());
    note("reload", layout_file_->path().filename().string() + " reloaded");
  } catch (const std::exception& e) {
    note("error", layout_file_->path().filename().string() + " changed on disk and does not read: " + e.what() +
                      " (the layout shown stays)");
  }
  status_changed_ = true;
}

json Workbench::edit_layout(const json& request) {
  allow_fields(require_object(request), {"window", "placement", "x", "y", "width", "height", "add", "remove",
                                         "size_mm", "window_size", "window_pos", "pixel_size", "undo", "redo", "reload"});
  if (!layout_file_) throw RequestError(409, "only a panel served from a panel.cfg can be edited");
  require_one_edit(request);
  // The text before this request is what undo, redo and a plain edit push onto the other stack.
  const std::string before = layout_file_->bytes();
  // The file is read into a separate copy and checked through windows_of before layout_file_
  // reloads. A file that fails to read or lay out therefore leaves the file state, the history and
  // the layout untouched.
  if (request.contains("reload") && flag(request, "reload")) {
    std::optional<PanelConfigFile> fresh;
    try {
      fresh.emplace(layout_file_->path());
    } catch (const Error& e) {
      throw RequestError(409, e.what());
    }
    WindowPixels pixels;
    std::vector<PanelWindow> windows = windows_of(fresh->bytes(), pixels);
    layout_file_->reload();
    layout_history_.clear();
    layout_future_.clear();
    disk_change_announced_ = false;
    install_layout(std::move(windows), std::move(pixels));
  } else if (request.contains("undo") || request.contains("redo")) {
    const bool undo = request.contains("undo") && flag(request, "undo");
    auto& from = undo ? layout_history_ : layout_future_;
    auto& to = undo ? layout_future_ : layout_history_;
    if (from.empty()) throw RequestError(409, undo ? "nothing to undo" : "nothing to redo");
    // The text is applied before it is stored, so a refused text leaves the file's text unchanged.
    apply_layout_text(from.back());
    layout_file_->text() = PanelConfigText(from.back());
    from.pop_back();
    to.push_back(before);
  } else {
    if (!request.contains("window") || !request["window"].is_string())
      throw RequestError(400, "a \"window\" (its section or title) is needed");
    // The window is found among the served windows by its section or its title.
    const PanelWindow* window = find_window(windows_, request["window"].get<std::string>());
    if (!window) throw RequestError(404, "no served window " + describe(request["window"]));
    const std::string section = window->section;
    // The edit is made on a copy, which replaces the file's text only after the result has laid
    // out.
    PanelConfigText text = layout_file_->text();
    try {
      if (request.contains("add")) {
        if (!request["add"].is_string()) throw RequestError(400, "\"add\" takes Module!Gauge");
        if (!request.contains("x") || !request.contains("y")) throw RequestError(400, "an added gauge needs \"x\" and \"y\"");
        text.add_placement(section, request["add"].get<std::string>(), placement_change(request));
      } else if (request.contains("remove")) {
        // Placements are named by their whole number, from 0 up to 100000.
        text.remove_placement(section, whole_number(request, "remove", 0, 100000));
      } else if (request.contains("placement")) {
        const PlacementChange change = placement_change(request);
        if (!change.x && !change.y && !change.width && !change.height)
          throw RequestError(400, "nothing to change: give \"x\", \"y\", \"width\" or \"height\"");
        text.change_placement(section, whole_number(request, "placement", 0, 100000), change);
      } else {
        bool any = false;
        for (const char* key : kWindowKeys)
          if (request.contains(key)) {
            text.set_key(section, key, pair_text(request, key));
            any = true;
          }
        if (!any) throw RequestError(400, "nothing to change: give a \"placement\", \"add\", \"remove\" or a window key");
      }
    } catch (const Error& e) {
      throw RequestError(400, e.what());
    }
    const std::string after = text.bytes();
    apply_layout_text(after);
    layout_file_->text() = std::move(text);
    // A new edit joins the capped history and drops every text kept for redo.
    layout_history_.push_back(before);
    if (layout_history_.size() > kMaxUndo) layout_history_.erase(layout_history_.begin());
    layout_future_.clear();
  }
  status_changed_ = true;
  return {{"windows", window_layouts()}, {"layout_file", layout_file_status()}};
}

json Workbench::save_layout(const json& request) {
  allow_fields(require_object(request), {});
  if (!layout_file_) throw RequestError(409, "only a panel served from a panel.cfg can be saved");
  // Refused when a change on disk was announced or is seen now over pending edits. A conflict that
  // save() itself finds is also a 409, and any other error is a 500.
  if (disk_change_announced_ || (layout_file_->edits_pending() && layout_file_->changed_on_disk()))
    throw RequestError(409, layout_file_->path().filename().string() +
                                " changed on disk since it was read: reload it before saving (the edits are lost)");
  PanelConfigFile::SaveResult result;
  try {
    result = layout_file_->save();
  } catch (const PanelConfigFile::ChangedOnDisk& e) {
    throw RequestError(409, e.what());
  } catch (const Error& e) {
    throw RequestError(500, e.what());
  }
  status_changed_ = true;
  // Only a result of `saved` is noted; any other result answers "saved": false.
  if (result == PanelConfigFile::SaveResult::saved) note("saved", layout_file_->path().string() + " saved");
  return {{"saved", result == PanelConfigFile::SaveResult::saved}, {"layout_file", layout_file_status()}};
}

json Workbench::module_names() const {
  // The suffix is the module file name given an empty stem. Only files longer than it that end
  // with it are listed, with the suffix cut off.
  const std::string suffix = module_file_name("");
  std::vector<std::string> names;
  std::error_code ec;
  // A directory error ends the listing quietly with the names gathered so far.
  for (auto it = std::filesystem::directory_iterator(copies_.dir(), ec); !ec && it != std::filesystem::end(it);
       it.increment(ec)) {
    const std::string file = it->path().filename().string();
    if (file.size() > suffix.size() && file.ends_with(suffix)) names.push_back(file.substr(0, file.size() - suffix.size()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Area numbers start at 1, and at() throws for a number outside the gauge's areas. A named area is
// recorded by its name, an unnamed one by its number; for example, an unnamed area 2 is recorded
// as 2.
RecordedArea Workbench::recorded_area(const std::string& gauge, int area) {
  const auto areas = gauge_areas(panel_->gauge(gauge));
  const std::string& name = areas.at(area - 1).name;
  return {gauge, name.empty() ? json(area) : json(name)};
}

void Workbench::refuse_while_recording(const std::string& what) const {
  if (recorder_.recording()) throw RequestError(409, what + " is refused while recording: stop the recording first");
}

json Workbench::recording(const json& request) {
  allow_fields(require_object(request), {"start", "stop", "preset"});
  if (request.contains("start") && flag(request, "start")) {
    refuse_while_recording("starting another recording");
    json fresh = json::object();
    if (request.contains("preset")) fresh["preset"] = request["preset"];
    // The reset request carries only the preset, so the recording starts from the same fresh panel
    // as `panel run`. preset_ afterwards holds the preset the reset settled on.
    reset(fresh);  // the recording starts where `panel run` starts
    RecordingStart start{.preset = preset_, .systems = systems_, .follow = follow_};
    // The gauge list is recorded only for gauges served side by side; a panel.cfg brings its own.
    if (!from_panel_cfg_) start.panel = served_;
    for (const char* name : kOutsideNames) start.outside.emplace_back(name, 0);  // as a fresh panel has them
    recorder_.start(start);
    status_changed_ = true;
    return status_json();
  }
  if (request.contains("stop") && flag(request, "stop")) {
    if (!recorder_.recording()) throw RequestError(409, "nothing is being recorded");
    // Stopping answers with the recorded scenario itself rather than with the status.
    json scenario = recorder_.finish();
    status_changed_ = true;
    return scenario;
  }
  throw RequestError(400, "give {\"start\": true} or {\"stop\": true}");
}

}  // namespace host::serve
