#include "scenario/render_steps.h"

#include <cstdio>
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string_view>

#include "drawing/animation.h"
#include "files/error.h"
#include "files/input_files.h"
#include "drawing/renderer.h"
#include "drawing/scene_picture.h"
#include "drawing/panel_window.h"
#include "scenario/scenario.h"

namespace host {
namespace {

// The simulator runs its gauges at 18 frames a second.
constexpr double kSecondsPerFrame = 1.0 / 18.0;

using SharedRenderer = std::shared_ptr<std::unique_ptr<Renderer>>;
using nlohmann::json;

Renderer& renderer_of(const SharedRenderer& shared) {
  if (!*shared) *shared = std::make_unique<Renderer>();
  return **shared;
}

// The window a drawing step names, or null for none named.
const PanelWindow* named_window(std::span<const PanelWindow> windows, const std::string& name, const std::string& what) {
  if (name.empty()) return nullptr;
  if (windows.empty()) throw Error(what + ": names the window '" + name + "', but the run has no panel configuration");
  if (const PanelWindow* w = find_window(windows, name)) return w;
  std::string sections;
  for (const PanelWindow& w : windows) sections += (sections.empty() ? "" : ", ") + w.section;
  throw Error(what + ": the panel has no window '" + name + "' (it has " + sections + ")");
}

// `file` with the window's section before its extension: out/a.png for
// Window01 is out/a_Window01.png.
std::filesystem::path picture_of_window(const std::filesystem::path& file, const PanelWindow& window) {
  return file.parent_path() / (file.stem().string() + "_" + window.section + file.extension().string());
}

// What a render step writes: the named window, the one window, or each
// window under its own name; every loaded gauge side by side without any.
std::vector<std::pair<const PanelWindow*, std::filesystem::path>> pictures_to_render(
    std::span<const PanelWindow> windows, const std::string& window, const std::filesystem::path& file,
    const std::string& what) {
  if (const PanelWindow* w = named_window(windows, window, what)) return {{w, file}};
  if (windows.empty()) return {{nullptr, file}};
  if (windows.size() == 1) return {{&windows.front(), file}};
  std::vector<std::pair<const PanelWindow*, std::filesystem::path>> pictures;
  for (const PanelWindow& w : windows) pictures.emplace_back(&w, picture_of_window(file, w));
  return pictures;
}

void render_to(Renderer& renderer, ScenarioContext& c, double scale, const RenderOptions& options,
               const PanelWindow* window, const std::filesystem::path& file) {
  c.output.write(file, window ? render_window_png(renderer, c.panel, *window, scale, options)
                              : render_panel_png(renderer, c.panel, scale, options));
}

// What a drawing step draws must be there when it runs.
void check_drawable(const ScenarioPlan& plan, const PanelWindow* window, const std::string& what) {
  if (!window) {
    if (plan.loaded.empty()) throw Error(what + ": no gauge is loaded to render");
    return;
  }
  for (const GaugePlacement& g : window->gauges)
    if (std::none_of(plan.loaded.begin(), plan.loaded.end(), [&](const auto& l) { return same_name(l, g.module); }))
      throw Error(what + ": gauge " + g.module + " of the panel window " + window->section + " is not loaded (line " +
                  std::to_string(g.line) + ")");
}

// "window": a window of the run's panel configuration, by section or title.
std::string read_window_name(const json& arg, const std::string& what) {
  if (!arg.contains("window")) return {};
  if (!arg["window"].is_string() || arg["window"].get<std::string>().empty())
    throw Error(what + ": \"window\" takes a window's section or title");
  return arg["window"].get<std::string>();
}

void require_fields(const json& arg, std::initializer_list<const char*> fields, const std::string& what) {
  for (const auto& [key, value] : arg.items())
    if (std::none_of(fields.begin(), fields.end(), [&](const char* f) { return key == f; }))
      throw Error(what + ": unknown field '" + key + "'");
}

// "scale": a number above 0 and at most 16 (default 1).
double read_scale(const json& arg, const std::string& what) {
  if (!arg.contains("scale")) return 1.0;
  const auto& v = arg["scale"];
  if (!v.is_number() || !(v.get<double>() > 0) || v.get<double>() > 16)
    throw Error(what + ": \"scale\" takes a number above 0 and at most 16");
  return v.get<double>();
}

RenderOptions read_options(const json& arg, const std::string& what) {
  RenderOptions options;
  if (arg.contains("night")) {
    if (!arg["night"].is_boolean()) throw Error(what + ": \"night\" takes true or false");
    options.night = arg["night"].get<bool>();
  }
  return options;
}

// A picture's name: a .png file inside the output folder.
std::filesystem::path read_picture_name(const json& v, const std::string& what, const char* field) {
  if (!v.is_string()) throw Error(what + ": \"" + field + "\" takes a file name");
  const auto path = confined_path(v.get<std::string>(), what);
  require_png_name(path, what);
  return path;
}

Step parse_render(const SharedRenderer& renderer, const json& arg, const std::string& where) {
  const std::string what = where + " (render)";
  std::filesystem::path file;
  RenderOptions options;
  double scale = 1.0;
  std::string window;
  if (arg.is_string()) {
    file = read_picture_name(arg, what, "file");
  } else if (arg.is_object() && arg.contains("file")) {
    require_fields(arg, {"file", "night", "scale", "window"}, what);
    file = read_picture_name(arg["file"], what, "file");
    scale = read_scale(arg, what);
    options = read_options(arg, what);
    window = read_window_name(arg, what);
  } else {
    throw Error(what + " takes a file name or {\"file\": …, \"night\": …, \"scale\": …, \"window\": …}");
  }
  return Step(
      [=](ScenarioContext& c) {
        for (const auto& [w, picture] : pictures_to_render(c.windows, window, file, what))
          render_to(renderer_of(renderer), c, scale, options, w, picture);
      },
      0, [=](ScenarioPlan& p) {
        for (const auto& [w, picture] : pictures_to_render(p.windows, window, file, what)) {
          check_drawable(p, w, what);
          try {
            p.output.check(picture);
          } catch (const Error& e) {
            throw Error(what + ": " + e.what());
          }
        }
      });
}

// What a record step keeps through the run. The animation goes to its
// temporary as it is recorded, which is dropped unless the run ends well.
struct Recording {
  std::unique_ptr<ScenePicture> picture;
  ScenePicture::Draw draw;
  std::optional<OutputFile> animation_file;
  std::unique_ptr<AnimationEncoder> animation;
  std::string last_frame_file;  // the last frame file's bytes, for frames that show the same
  std::size_t frames = 0;
};

// From this step on, every K-th frame is drawn (added to the animation and,
// unless "frame_files" is false, written as <dir>/frame_NNNNN.png); at the
// end of the run the animation is put in place. A frame in which nothing was
// drawn again is neither compared nor encoded: it lengthens the animation's
// last frame and its file is the one before's bytes again.
// A record step's arguments, read and checked.
struct RecordArguments {
  std::string what;
  std::string window_name;
  std::filesystem::path dir, animation;
  int every = 1;
  bool frame_files = true;
  RenderOptions options;
  double scale = 1.0;

  std::filesystem::path frame_name(std::size_t n) const {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%05zu.png", n);
    return dir / name;
  }
  // One window is recorded: the one named, or the run's only one.
  const PanelWindow* recorded_window(std::span<const PanelWindow> windows) const {
    if (const PanelWindow* w = named_window(windows, window_name, what)) return w;
    if (windows.size() > 1)
      throw Error(what + ": the panel has " + std::to_string(windows.size()) +
                  " windows; name the one to record with \"window\"");
    return windows.empty() ? nullptr : &windows.front();
  }
};

RecordArguments read_record_arguments(const json& arg, const std::string& where) {
  RecordArguments a;
  a.what = where + " (record)";
  const std::string& what = a.what;
  if (!arg.is_object() || !arg.contains("dir") || !arg["dir"].is_string())
    throw Error(what + " takes {\"dir\": \"frames/\", \"every\": K}");
  require_fields(arg, {"dir", "every", "animation", "night", "scale", "frame_files", "window"}, what);
  a.window_name = read_window_name(arg, what);
  if (arg.contains("every")) {
    const auto& e = arg["every"];
    if (!e.is_number_integer() || e.get<long long>() < 1 || e.get<long long>() > 100000)
      throw Error(what + ": \"every\" takes a whole number from 1 to 100000");
    a.every = e.get<int>();
  }
  // The folder is given like a file; a trailing '/' is welcome.
  std::string dir_text = arg["dir"].get<std::string>();
  while (dir_text.size() > 1 && dir_text.ends_with('/')) dir_text.pop_back();
  a.dir = confined_path(dir_text, what);
  a.animation = arg.contains("animation") ? read_picture_name(arg["animation"], what, "animation") : a.dir / "animation.png";
  if (a.animation.lexically_normal().parent_path() == a.dir.lexically_normal() &&
      a.animation.filename().string().starts_with("frame_"))
    throw Error(what + ": the animation would replace one of the recording's frames; name it otherwise");
  if (arg.contains("frame_files")) {
    if (!arg["frame_files"].is_boolean()) throw Error(what + ": \"frame_files\" takes true or false");
    a.frame_files = arg["frame_files"].get<bool>();
  }
  a.options = read_options(arg, what);
  a.scale = read_scale(arg, what);
  return a;
}

// One recorded frame: the window drawn where it changed, added to the
// animation, and its frame file written.
void record_frame(const RecordArguments& a, Recording& recording, Renderer& r, ScenarioContext& c,
                  const PanelWindow* window) {
  if (!recording.picture) {
    recording.picture = std::make_unique<ScenePicture>(r);
    recording.draw = [&r, &c, window, scale = a.scale, options = a.options](cairo_t* cr) {
      cairo_scale(cr, scale, scale);
      if (window)
        draw_window(cr, r, c.panel, *window, options);
      else
        draw_panel_strip(cr, r, c.panel, options);
    };
  }
  const auto [w, h] = window ? window_size(r, c.panel, *window) : panel_strip_size(r, c.panel);
  check_picture_size(w * a.scale, h * a.scale, "the recording");
  const int width = static_cast<int>(std::ceil(w * a.scale)), height = static_cast<int>(std::ceil(h * a.scale));
  cairo_surface_t* picture = recording.picture->update(c.panel, width, height, a.options, recording.draw);
  const bool same = recording.animation && recording.picture->redrawn().empty();
  if (!recording.animation) {
    recording.animation_file = c.output.open(a.animation);
    recording.animation = std::make_unique<AnimationEncoder>(
        width, height, a.every * kSecondsPerFrame, [file = &*recording.animation_file](std::uint64_t at, std::string_view bytes) {
          file->rewrite(at, bytes);
        });
  }
  if (same) {
    recording.animation->repeat_frame();
  } else {
    recording.animation->add_frame(cairo_image_surface_get_data(picture), width, height,
                                   cairo_image_surface_get_stride(picture));
    if (a.frame_files) recording.last_frame_file = png_bytes(picture);
  }
  if (a.frame_files) c.output.write(a.frame_name(recording.frames), recording.last_frame_file);
  ++recording.frames;
}

Step parse_record(const SharedRenderer& renderer, const json& arg, const std::string& where) {
  const RecordArguments a = read_record_arguments(arg, where);
  const auto run = [=](ScenarioContext& c) {
    const PanelWindow* window = a.recorded_window(c.windows);
    auto recording = std::make_shared<Recording>();
    const long start = c.panel.frame_count();
    c.panel.add_frame_observer([=, &c](long frame) {
      if ((frame - start) % a.every != 0) return;
      try {
        record_frame(a, *recording, renderer_of(renderer), c, window);
      } catch (const Error& e) {
        throw Error("the recording of " + where + ": " + e.what());
      }
    });
    c.at_end.push_back([=, &c] {
      if (!recording->animation) return;
      // Frames already written stay whatever happens to the animation.
      try {
        recording->animation->finish();
        recording->animation_file->commit();
      } catch (const Error& e) {
        throw Error(a.what + ": " + e.what());
      }
    });
  };
  return Step(run, 0, [=](ScenarioPlan& p) {
    const PanelWindow* window = a.recorded_window(p.windows);
    check_drawable(p, window, a.what);
    try {
      p.output.check(a.frame_name(0));
      p.output.check(a.animation);
    } catch (const Error& e) {
      throw Error(a.what + ": " + e.what());
    }
    if (!window) p.recording = where;
  });
}

}  // namespace

void add_render_steps() {
  // One renderer for all drawing steps of a run, so bitmaps are read once.
  auto renderer = std::make_shared<std::unique_ptr<Renderer>>();
  add_scenario_step("render", [renderer](const json& arg, const std::string& where) {
    return parse_render(renderer, arg, where);
  });
  add_scenario_step("record", [renderer](const json& arg, const std::string& where) {
    return parse_record(renderer, arg, where);
  });
}

}  // namespace host
