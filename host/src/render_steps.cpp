#include "host/render_steps.h"

#include <memory>

#include "host/error.h"
#include "host/renderer.h"
#include "host/scenario.h"

namespace host {

void add_render_steps() {
  // One renderer for all drawing steps of a run, so bitmaps are read once.
  auto renderer = std::make_shared<std::unique_ptr<Renderer>>();
  add_scenario_step("render", [renderer](const nlohmann::json& arg, const std::string& where) -> StepAction {
    std::string file;
    RenderOptions options;
    if (arg.is_string()) {
      file = arg.get<std::string>();
    } else if (arg.is_object() && arg.contains("file") && arg["file"].is_string()) {
      for (const auto& [key, value] : arg.items())
        if (key != "file" && key != "night") throw Error(where + " (render): unknown field '" + key + "'");
      file = arg["file"].get<std::string>();
      if (arg.contains("night")) {
        if (!arg["night"].is_boolean()) throw Error(where + " (render): \"night\" takes true or false");
        options.night = arg["night"].get<bool>();
      }
    } else {
      throw Error(where + " (render) takes a file name or {\"file\": …, \"night\": …}");
    }
    if (file.empty()) throw Error(where + " (render) takes a file name");
    return [renderer, file, options](ScenarioContext& c) {
      if (!*renderer) *renderer = std::make_unique<Renderer>();
      render_panel_png(**renderer, c.panel, options, file);
    };
  });
}

}  // namespace host
