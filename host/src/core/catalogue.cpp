/*
 * Holds the fixed catalogue of simulator variables (tokens) and key events that the gauges use,
 * and looks entries up by number or by name. At compile time, both tables are checked against the
 * gauges' own index lists, and a dense table is built that maps each token number to its entry.
 * resolve_token and resolve_event accept either a number written in digits or a name. They throw
 * an Error naming the nearest known names when the lookup fails. closest_names ranks candidates by
 * edit distance, and a candidate that contains the wanted word counts as a near miss.
 */
#include "core/catalogue.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <vector>

#include "files/error.h"
#include "gauge/sim_index.h"

namespace host {
namespace {

using enum TokenForm;
using enum EventEffect;

// The lower and upper bounds of the nav1_frequency entry below.
constexpr double kBcdLow = 0x0800, kBcdHigh = 0x1795;  // 108.00 to 117.95 MHz

// Each entry gives the token number, name, form, unit, range and description. The list must keep
// the same numbers and names, in the same order, as GAUGE_TOKEN_LIST, or the static_assert below
// stops the build. explore_area_events switches every entry whose unit is "0/1".
constexpr auto kTokens = std::to_array<TokenInfo>({
    {1, "tick_counter", number, "steps", 0, 1e9, "steadily advancing counter; the APU start completes 90 steps after a press"},
    {24, "nav1_frequency", integer, "BCD", kBcdLow, kBcdHigh, "first navigation receiver's frequency, four BCD digits (0x1030 is 110.30)"},
    {31, "nav1_distance", number, "nm", -1, 400, "distance of the first receiver's station; negative shows dashes"},
    {35, "nav2_distance", number, "nm", -1, 400, "distance of the second receiver's station; negative shows dashes"},
    {39, "green_pointer_bearing", number, "deg", 0, 360, "bearing of the green single pointer, clockwise from the nose"},
    {40, "lateral_deviation", number, "units", -127, 127, "localizer or course deviation"},
    {41, "vertical_deviation", number, "units", -127, 127, "glide-slope deviation"},
    {47, "nav1_identifier", text, "text", 0, 0, "first receiver's station identifier"},
    {49, "nav1_signal", number, "strength", 0, 255, "first receiver's signal; below 5 hides its TO/FROM arrow"},
    {56, "nav2_identifier", text, "text", 0, 0, "second receiver's station identifier"},
    {58, "nav2_signal", number, "strength", 0, 255, "second receiver's signal; below 5 hides its TO/FROM arrow"},
    {59, "double_pointer_bearing", number, "deg", 0, 360, "bearing of the double-line pointer, clockwise from the nose"},
    {60, "on_ground", number, "0/1", 0, 1, "1 on the ground: short director bar, 1FD2 cyan, no LAND, take-off memo values"},
    {61, "airspeed", number, "kt", 0, 500, "indicated airspeed"},
    {74, "altitude", number, "ft", -1000, 50000, "barometric altitude"},
    {75, "baro_setting", number, "hPa", 900, 1100, "barometric setting; 1013.2 is standard"},
    {78, "pitch", number, "deg", -90, 90, "pitch attitude, negative with the nose up"},
    {80, "bank", number, "deg", -180, 180, "bank angle, positive to the left"},
    {81, "heading", number, "deg", 0, 360, "heading, clockwise"},
    {103, "autopilot_engaged", number, "0/1", 0, 1, "autopilot engaged"},
    {105, "loc_mode_engaged", number, "0/1", 0, 1, "navigation (localizer) mode engaged"},
    {106, "heading_mode_engaged", number, "0/1", 0, 1, "heading mode engaged"},
    {107, "selected_heading", number, "deg", 0, 359, "heading selected on the autopilot panel"},
    {108, "altitude_mode_engaged", number, "0/1", 0, 1, "altitude mode engaged"},
    {109, "selected_altitude", number, "ft", 0, 49000, "altitude selected on the autopilot panel"},
    {112, "approach_mode_engaged", number, "0/1", 0, 1, "approach mode engaged"},
    {115, "speed_mode_engaged", number, "0/1", 0, 1, "speed mode engaged"},
    {116, "selected_speed", number, "kt", 0, 399, "speed selected on the autopilot panel"},
    {117, "mach_mode_engaged", number, "0/1", 0, 1, "Mach mode engaged"},
    {118, "selected_mach", number, "Mach", 0, 0.99, "Mach number selected on the autopilot panel"},
    {120, "selected_vertical_speed", number, "ft/min", -6000, 6000, "vertical speed selected on the autopilot panel"},
    {123, "autothrust_engaged", number, "0/1", 0, 1, "autothrust engaged"},
    {128, "engine1_lever", number, "0-16384", 0, 16384, "engine 1 thrust lever"},
    {163, "engine2_lever", number, "0-16384", 0, 16384, "engine 2 thrust lever"},
    {198, "engine3_lever", number, "0-16384", 0, 16384, "engine 3 thrust lever"},
    {233, "engine4_lever", number, "0-16384", 0, 16384, "engine 4 thrust lever"},
    {323, "parking_brake", number, "0/1", 0, 1, "parking brake; not 0 is set"},
    {324, "speed_brake_armed", number, "0/1", 0, 1, "speed brake armed"},
    {325, "speed_brake_position", number, "0-16384", 0, 16384, "speed brake position; 0 is retracted"},
    {326, "landing_check_position", number, "0-16384", 0, 16384, "position the landing memo compares with 16000"},
    {328, "flap_position", number, "0-16384", 0, 16384, "flap position in steps of 4096"},
    {331, "gear_position", number, "0-16384", 0, 16384, "landing gear position; above 16000 is down"},
    {341, "total_air_temperature", number, "degC", -60, 60, "total air temperature"},
    {343, "wind_speed", number, "kt", 0, 200, "wind speed"},
    {344, "wind_direction", number, "deg", 0, 360, "direction the wind blows from"},
    {354, "marker_beacon", number, "0-2", 0, 2, "marker beacon: 0 none, 1 outer, 2 middle"},
    {364, "standby_flag_gate", number, "0/1", 0, 1, "standby warning flag can show only while 0"},
    {550, "single_pointer_bearing", number, "deg", 0, 360, "bearing of the single-line pointer, clockwise from the nose"},
    {556, "vertical_speed", number, "ft/s", -100, 100, "vertical speed (times 60 for feet per minute)"},
    {567, "engine1_egt", number, "degR", 400, 2500, "engine 1 exhaust gas temperature, absolute (Rankine)"},
    {577, "engine2_egt", number, "degR", 400, 2500, "engine 2 exhaust gas temperature, absolute (Rankine)"},
    {587, "engine3_egt", number, "degR", 400, 2500, "engine 3 exhaust gas temperature, absolute (Rankine)"},
    {597, "engine4_egt", number, "degR", 400, 2500, "engine 4 exhaust gas temperature, absolute (Rankine)"},
    {614, "radio_altitude", number, "m", 0, 15000, "radio altitude (times 3.2808 for feet)"},
    {615, "decision_height", number, "ft", 0, 500, "decision height (the PFD shows up to 500)"},
    {625, "twin_engine1_n2", number, "%", 0, 110, "what the twin-engine display shows as engine 1 N2"},
    {626, "engine1_n1", number, "%", 0, 110, "engine 1 N1"},
    {627, "engine1_n2", number, "%", 0, 110, "engine 1 N2"},
    {638, "fuel_flow_engine1", number, "lb/h", 0, 20000, "engine 1 fuel flow (divided by 2.2 for kilograms)"},
    {645, "engine2_n1", number, "%", 0, 110, "engine 2 N1"},
    {646, "engine2_n2", number, "%", 0, 110, "engine 2 N2"},
    {657, "fuel_flow_engine2", number, "lb/h", 0, 20000, "engine 2 fuel flow (divided by 2.2 for kilograms)"},
    {664, "engine3_n1", number, "%", 0, 110, "engine 3 N1"},
    {665, "engine3_n2", number, "%", 0, 110, "engine 3 N2"},
    {676, "fuel_flow_engine3", number, "lb/h", 0, 20000, "engine 3 fuel flow (divided by 2.2 for kilograms)"},
    {683, "engine4_n1", number, "%", 0, 110, "engine 4 N1"},
    {684, "engine4_n2", number, "%", 0, 110, "engine 4 N2"},
    {695, "fuel_flow_engine4", number, "lb/h", 0, 20000, "engine 4 fuel flow (divided by 2.2 for kilograms)"},
    {791, "fuel_quantity", number, "lb", 0, 400000, "fuel on board (divided by 2.2 for kilograms)"},
    {792, "flight_director_on", number, "0/1", 0, 1, "flight director on"},
    {793, "flight_director_pitch", number, "deg", -30, 30, "flight director pitch command"},
    {794, "flight_director_bank", number, "deg", -45, 45, "flight director bank command"},
    {832, "ground_speed", number, "m/s", 0, 350, "ground speed"},
    {849, "localizer_capture_deviation", number, "dots", -2.5, 2.5, "lateral deviation tested for localizer capture (within 0.15)"},
    {850, "glide_slope_capture_deviation", number, "dots", -2.5, 2.5, "vertical deviation tested for glide-slope capture (within 0.14)"},
    {853, "to_from", number, "-1/0/1", -1, 1, "TO/FROM indication: 1 TO (up arrow), -1 FROM (down arrow)"},
    {854, "selected_course", number, "deg", 0, 359, "course selected on the autopilot panel or the second-VOR indicator"},
});

// Each entry gives the event number, name, the token it changes, how it changes it, the step size,
// and the control that sends it. For example, altitude_select_inc adds 100 to token 109,
// selected_altitude. The order and names must match GAUGE_EVENT_LIST.
constexpr auto kEvents = std::to_array<EventInfo>({
    {65580, "autopilot_toggle", 103, toggle, 0, "AP1 button"},
    {65662, "course_select_dec", 854, step_wrap, -1, "course knob, left half"},
    {65663, "course_select_inc", 854, step_wrap, 1, "course knob, right half"},
    {65724, "approach_mode_toggle", 112, toggle, 0, "APR button"},
    {65729, "loc_mode_toggle", 105, toggle, 0, "LOC button"},
    {65752, "parking_brake_toggle", 323, toggle, 0, "parking brake handle"},
    {65798, "heading_hold_toggle", 106, toggle, 0, "heading knob push in heading mode"},
    {65799, "altitude_hold_toggle", 108, toggle, 0, "ALT button"},
    {65859, "speed_hold_toggle", 115, toggle, 0, "speed knob push in speed mode with autothrust engaged"},
    {65860, "autothrust_toggle", 123, toggle, 0, "ATHR button"},
    {65879, "heading_select_inc", 107, step_wrap, 1, "heading knob, right half"},
    {65880, "heading_select_dec", 107, step_wrap, -1, "heading knob, left half"},
    {65892, "altitude_select_inc", 109, step, 100, "altitude knob, right half"},
    {65893, "altitude_select_dec", 109, step, -100, "altitude knob, left half"},
    {65894, "vertical_speed_select_inc", 120, step, 100, "vertical-speed knob, right half"},
    {65895, "vertical_speed_select_dec", 120, step, -100, "vertical-speed knob, left half"},
    {65896, "speed_select_inc", 116, step, 1, "speed knob, right half, speed mode"},
    {65897, "speed_select_dec", 116, step, -1, "speed knob, left half, speed mode"},
    {65915, "speed_select_sync", 116, sync_speed, 0, "speed knob push in every other case"},
    {65916, "mach_select_inc", 118, step, 0.01, "speed knob, right half, Mach mode"},
    {65917, "mach_select_dec", 118, step, -0.01, "speed knob, left half, Mach mode"},
    {66321, "decision_height_inc", 615, step, 10, "decision-height field, up"},
    {66322, "decision_height_dec", 615, step, -10, "decision-height field, down"},
});

// The gauges name these numbers through gauge/sim_index.h; both lists hold
// the same numbers under the same names, in the same order.
struct IndexEntry {
  std::string_view name;
  std::uint32_t number;
};
// GAUGE_INDEX_ENTRY(altitude, 74) expands to IndexEntry{"altitude", 74}, so each list becomes an
// array initializer.
#define GAUGE_INDEX_ENTRY(name, number) IndexEntry{#name, number},
constexpr IndexEntry kGaugeTokens[] = {GAUGE_TOKEN_LIST(GAUGE_INDEX_ENTRY)};
constexpr IndexEntry kGaugeEvents[] = {GAUGE_EVENT_LIST(GAUGE_INDEX_ENTRY)};
#undef GAUGE_INDEX_ENTRY

// The member pointer lets one template compare TokenInfo::token and EventInfo::event. The first
// difference in size, number or name returns false, which fails the static_assert at compile time.
template <class Entry, std::size_t N, std::size_t M>
constexpr bool same_as_gauge_index(const std::array<Entry, N>& catalogue, const IndexEntry (&index)[M],
                                   std::uint32_t Entry::*number) {
  if (N != M) return false;
  for (std::size_t i = 0; i < N; ++i)
    if (catalogue[i].*number != index[i].number || std::string_view(catalogue[i].name) != index[i].name) return false;
  return true;
}
static_assert(same_as_gauge_index(kTokens, kGaugeTokens, &TokenInfo::token),
              "the tokens of runtime/include/gauge/sim_index.h and of this catalogue differ");
static_assert(same_as_gauge_index(kEvents, kGaugeEvents, &EventInfo::event),
              "the key events of runtime/include/gauge/sim_index.h and of this catalogue differ");

// Token numbers are small, so a table indexed by number finds a token's entry
// in one step: the frame loop asks for the form of every source variable of
// every element, every frame. 0 is no token, otherwise the entry's place + 1.
constexpr auto kTokenIndex = [] {
  // The size is the largest token number plus one (854 + 1). One byte per number is enough because
  // places are stored plus one.
  std::array<std::uint8_t, std::ranges::max(kTokens, {}, &TokenInfo::token).token + 1> index{};
  // Places run to size - 1, so i + 1 must not exceed 255, the largest value an uint8_t holds.
  static_assert(kTokens.size() < 255, "token places must fit the index");
  for (std::size_t i = 0; i < kTokens.size(); ++i) {
    // A throw reached in constant evaluation makes the initializer non-constant, so a duplicate
    // number fails the build.
    if (index[kTokens[i].token] != 0) throw "a token number stands twice in the catalogue";
    // The first entry, token 1, sets index[1] = 1, and token 24, at place 1, sets index[24] = 2.
    index[kTokens[i].token] = std::uint8_t(i + 1);
  }
  return index;
}();

template <class Entry, std::size_t N>
const Entry* find_name(const std::array<Entry, N>& table, std::string_view name) {
  // An exact, case-sensitive match, found by a linear search through the table.
  auto it = std::find_if(table.begin(), table.end(), [&](const Entry& e) { return name == e.name; });
  return it == table.end() ? nullptr : &*it;
}

// Computes the Levenshtein distance with one rolling row of b.size() + 1 cells. "altitde" against
// "altitude" gives 1.
std::size_t edit_distance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    // `diagonal` holds the previous row's value at j - 1, before row[j - 1] is overwritten.
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      // Takes the cheapest of a deletion (above + 1), an insertion (left + 1) and a substitution
      // (diagonal + 0 or 1).
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// True when the key is written in digits (a number, even one too large).
bool parse_number(const std::string& key, std::uint32_t& number) {
  // "-5", "12a" and "" are not digit strings, so they fall through to the name lookup.
  if (key.empty() || !std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), number);
  // Such a key is still treated as a number. No token or event has number 0, so the lookup reports
  // it as unknown instead of suggesting names.
  if (ec != std::errc()) number = 0;  // no token has that number either
  return true;
}

template <class Entry, std::size_t N>
std::string suggestions(const std::array<Entry, N>& table, const std::string& key) {
  // Gathers every name in table order, which closest_names uses to break ties.
  std::vector<std::string_view> names;
  for (const Entry& e : table) names.push_back(e.name);
  return closest_names(key, names);
}

}  // namespace

const char* form_name(TokenForm form) {
  switch (form) {
    case number: return "double";
    case integer: return "integer";
    case text: return "text";
  }
  // Reached only for a value outside the enumerators, which the switch does not cover.
  return "?";
}

const char* effect_name(EventEffect effect) {
  switch (effect) {
    case toggle: return "toggle";
    case step: return "step";
    case step_wrap: return "step, wrapping";
    case sync_speed: return "set to the airspeed";
  }
  return "?";
}

// The spans view the static arrays, so they stay valid for the whole program.
std::span<const TokenInfo> all_tokens() { return kTokens; }
std::span<const EventInfo> all_events() { return kEvents; }

const TokenInfo* find_token(std::uint32_t token) {
  // Numbers above 854, and any number without an entry, give nullptr.
  if (token >= kTokenIndex.size() || kTokenIndex[token] == 0) return nullptr;
  return &kTokens[kTokenIndex[token] - 1];
}
const TokenInfo* find_token(std::string_view name) { return find_name(kTokens, name); }
const EventInfo* find_event(std::uint32_t event) {
  // A linear search, since event numbers are too spread out for an index table.
  auto it = std::ranges::find(kEvents, event, &EventInfo::event);
  return it == kEvents.end() ? nullptr : &*it;
}
const EventInfo* find_event(std::string_view name) { return find_name(kEvents, name); }

const TokenInfo& resolve_token(const std::string& key) {
  std::uint32_t number = 0;
  // A key made of digits is looked up only as a number, never as a name. For example, "74"
  // resolves to altitude.
  if (parse_number(key, number)) {
    if (const TokenInfo* t = find_token(number)) return *t;
    throw Error("unknown token " + key + " (no gauge reads it; `panel vars` lists them)");
  }
  if (const TokenInfo* t = find_token(std::string_view(key))) return *t;
  // The message lists up to three of the nearest token names.
  throw Error("unknown variable '" + key + "'; closest: " + suggestions(kTokens, key));
}

const EventInfo& resolve_event(const std::string& key) {
  std::uint32_t number = 0;
  // Digits are treated as an event number, just as resolve_token does for tokens.
  if (parse_number(key, number)) {
    if (const EventInfo* e = find_event(number)) return *e;
    throw Error("unknown key event " + key + " (no gauge sends it; `panel vars` lists them)");
  }
  if (const EventInfo* e = find_event(std::string_view(key))) return *e;
  throw Error("unknown key event '" + key + "'; closest: " + suggestions(kEvents, key));
}

std::string closest_names(std::string_view wanted, std::span<const std::string_view> candidates) {
  // A name holding the wanted word ranks as a near miss whatever its length.
  auto distance = [&](std::string_view name) {
    // The distance is recomputed in each sort comparison, which costs one edit distance per
    // candidate per comparison.
    const std::size_t d = edit_distance(wanted, name);
    // An exact match would give 0, but a name that contains the wanted word otherwise counts as 1.
    // For "speed", this gives airspeed, speed_mode_engaged and selected_speed, tied at 1 and kept
    // in table order.
    return !wanted.empty() && name.find(wanted) != std::string_view::npos ? std::min<std::size_t>(d, 1) : d;
  };
  std::vector<std::string_view> ranked(candidates.begin(), candidates.end());
  // The stable sort keeps the candidates' order among equal distances.
  std::stable_sort(ranked.begin(), ranked.end(),
                   [&](std::string_view a, std::string_view b) { return distance(a) < distance(b); });
  ranked.resize(std::min<std::size_t>(3, ranked.size()));
  std::string out;
  for (std::size_t i = 0; i < ranked.size(); ++i) {
    // Three names join as "a, b or c", two as "a or b", and one stands alone. With no candidates,
    // the result is the empty string.
    if (i > 0) out += i + 1 == ranked.size() ? " or " : ", ";
    out += ranked[i];
  }
  return out;
}

}  // namespace host
