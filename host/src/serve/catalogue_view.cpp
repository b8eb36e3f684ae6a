/*
 * Turns the token and event catalogues and a loaded gauge's mouse records into the views the
 * workbench shows. all_variables builds its list once; find_variable searches that list.
 * gauge_areas and gauge_tooltip read the gauge module's mouse records.
 */
#include "serve/catalogue_view.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include "gauge/records.h"
#include "core/area_names.h"

namespace host::serve {
namespace {

// A slider's step: whole units for switches and counts, hundredths of Mach,
// else the power of ten nearest below 1/200 of the range (altitude 100 ft,
// heading 1 degree, airspeed 1 kt), so a value lands on round numbers.
double slider_step(const TokenInfo& info) {
  const std::string_view unit = info.unit;
  if (unit == "0/1" || unit == "0-2") return 1;
  if (unit == "Mach") return 0.01;
  const double span = info.high - info.low;
  // For a range of 0 to 50000, 50000 / 200 = 250, log10 gives about 2.4, the floor is 2, and the
  // step is 100. A span below 0.2 is held at 0.001. An empty or reversed range steps by 1.
  return span > 0 ? std::max(0.001, std::pow(10.0, std::floor(std::log10(span / 200)))) : 1;
}

VariableView view_of(const TokenInfo& info) {
  VariableView v;
  v.token = info.token;
  v.name = info.name;
  v.unit = info.unit;
  v.form = info.form;
  // Only number tokens get a range and step; others keep min and max empty and step 0.
  if (info.form == TokenForm::number) {
    v.min = info.low;
    v.max = info.high;
    v.step = slider_step(info);
  }
  v.description = info.description;
  return v;
}

}  // namespace

const std::vector<VariableView>& all_variables() {
  static const std::vector<VariableView> views = [] {
    std::vector<VariableView> out;
    for (const TokenInfo& info : all_tokens()) out.push_back(view_of(info));
    // Sorting by token gives token order whatever order all_tokens yields.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.token < b.token; });
    return out;
  }();
  return views;
}

const VariableView* find_variable(const std::string& key) {
  std::uint32_t token = 0;
  const auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), token);
  // The key counts as a token number only when every character parses, so "12a" or "-1" is looked
  // up as a name.
  const bool numeric = ec == std::errc() && end == key.data() + key.size() && !key.empty();
  for (const VariableView& v : all_variables())
    if (numeric ? v.token == token : v.name == key) return &v;
  return nullptr;
}

std::string event_name(std::uint32_t event) {
  const EventInfo* info = find_event(event);
  // An event missing from the catalogue gets a made-up name such as "event_17".
  return info ? info->name : "event_" + std::to_string(event);
}

std::vector<AreaView> gauge_areas(const LoadedGauge& gauge) {
  std::vector<AreaView> out;
  int index = 0;
  for (const gauge::MOUSERECT* r : gauge.module().mouse_children()) {
    // Counting before use makes indices start at 1, and area_name is asked with that same index.
    ++index;
    AreaView a;
    a.index = index;
    a.x = r->x;
    a.y = r->y;
    a.width = r->width;
    a.height = r->height;
    a.repeats = (r->mouse_flags & gauge::kMouseLeftRepeat) == gauge::kMouseLeftRepeat;
    const char* name = area_name(gauge.name(), index);
    // A nameless area shows as, for example, "area 3".
    a.name = name ? name : "area " + std::to_string(index);
    out.push_back(std::move(a));
  }
  return out;
}

std::string gauge_tooltip(const LoadedGauge& gauge) {
  for (const gauge::MOUSERECT* r : gauge.module().mouse_records())
    if (r->kind == gauge::kMouseTooltip && r->function.tooltip_text) return r->function.tooltip_text;
  return {};
}


}  // namespace host::serve
