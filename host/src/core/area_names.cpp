/*
 * Maps a gauge name to the names of its child mouse areas in list order, from a fixed table.
 * area_name turns a 1-based area number into one of those names, or nullptr when there is none.
 */
#include "core/area_names.h"

#include <array>
#include <map>
#include <vector>

namespace host {
namespace {

// Shared by two gauges each, so they are spelled once and copied into both entries.
constexpr std::array kDecisionHeight = {"decision height, up", "decision height, down"};
constexpr std::array kStandbyKnob = {"deviation display knob"};

// The function-local static is built on the first call and lives until exit.
const std::map<std::string, std::vector<const char*>>& table() {
  static const std::map<std::string, std::vector<const char*>> names = {
      {"Caddervin", {"seat belts sign switch", "no smoking sign switch"}},
      {"Dunmarel", {"APU start button"}},
      {"Fallowtine", {"APU master switch"}},
      {"Gorsemere", {"parking brake handle"}},
      {"Halvenor", {kDecisionHeight.begin(), kDecisionHeight.end()}},
      {"Ilvarett", {kDecisionHeight.begin(), kDecisionHeight.end()}},
      {"Marrowick",
       {"LOC button", "AP1 button", "ATHR button", "ALT button", "APR button", "speed/Mach selector",
        "speed knob, right half", "speed knob, left half", "speed knob, push", "heading/course selector",
        "heading knob, right half", "heading knob, left half", "heading knob, push", "altitude knob, right half",
        "altitude knob, left half", "vertical-speed knob, right half", "vertical-speed knob, left half"}},
      {"Orlenbay", {kStandbyKnob.begin(), kStandbyKnob.end()}},
      {"Pellavine", {kStandbyKnob.begin(), kStandbyKnob.end()}},
      {"Quennaby",
       {"course knob, right half", "course knob, left half", "heading knob, right half", "heading knob, left half"}},
  };
  return names;
}

}  // namespace

std::span<const char* const> area_names(const std::string& gauge) {
  auto it = table().find(gauge);
  if (it == table().end()) return {};
  // The span views the vector inside the static map, so it stays valid for the rest of the
  // program.
  return it->second;
}

const char* area_name(const std::string& gauge, int area) {
  const auto names = area_names(gauge);
  // Area 3 of "Marrowick" gives "ATHR button". Area 0, a negative area, one past the list, or an
  // unknown gauge (whose span is empty) gives nullptr.
  return area >= 1 && static_cast<std::size_t>(area) <= names.size() ? names[area - 1] : nullptr;
}

}  // namespace host
