#include "serve/catalogue_view.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "gauge/records.h"

namespace host::serve {
namespace {

// The highest token number any gauge reads is well below this.
constexpr std::uint32_t kTokenSearchLimit = 4096;

std::string snake_case(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    } else if (!out.empty() && out.back() != '_') {
      out += '_';
    }
  }
  while (!out.empty() && out.back() == '_') out.pop_back();
  return out;
}

VariableView view_of(const TokenInfo& info) {
  // Roles read "what, unit": the part after the comma is the unit.
  const std::string role = info.role;
  const auto comma = role.find(", ");
  VariableView v;
  v.token = info.token;
  v.name = snake_case(role.substr(0, comma));
  if (comma != std::string::npos) v.unit = role.substr(comma + 2);
  v.form = info.form;
  v.description = role;
  return v;
}

}  // namespace

const std::vector<VariableView>& all_variables() {
  static const std::vector<VariableView> views = [] {
    std::vector<VariableView> out;
    for (std::uint32_t t = 0; t < kTokenSearchLimit; ++t)
      if (const TokenInfo* info = find_token(t)) out.push_back(view_of(*info));
    return out;
  }();
  return views;
}

const VariableView* find_variable(const std::string& key) {
  std::uint32_t token = 0;
  const auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), token);
  const bool numeric = ec == std::errc() && end == key.data() + key.size() && !key.empty();
  for (const VariableView& v : all_variables())
    if (numeric ? v.token == token : v.name == key) return &v;
  return nullptr;
}

std::string event_name(std::uint32_t event) { return "event_" + std::to_string(event); }

std::vector<AreaView> gauge_areas(const LoadedGauge& gauge) {
  std::vector<AreaView> out;
  int index = 0;
  for (const gauge::MOUSERECT* r : gauge.module().mouse_children()) {
    ++index;
    AreaView a;
    a.index = index;
    a.x = r->x;
    a.y = r->y;
    a.width = r->width;
    a.height = r->height;
    a.repeats = (r->mouse_flags & gauge::kMouseLeftRepeat) == gauge::kMouseLeftRepeat;
    a.name = "area " + std::to_string(index);
    out.push_back(std::move(a));
  }
  return out;
}

std::string gauge_tooltip(const LoadedGauge& gauge) {
  for (const gauge::MOUSERECT* r : gauge.module().mouse_records())
    if (r->kind == gauge::kMouseTooltip && r->function.tooltip_text) return r->function.tooltip_text;
  return {};
}

bool apply_key_event(SimVariables&, const KeyEvent&) { return false; }

}  // namespace host::serve
