/*
 * Builds four named presets of simulator token values: cold and dark, ready for takeoff, cruise
 * and an ILS approach. Each preset is a list of name and value pairs, made from the shared base in
 * common(), four engines at one setting, and then the phase's own values appended after. Because
 * with() appends without removing anything, a name can appear twice, and apply_preset sets pairs
 * in list order, so the later pair is set last; in the cold preset, standby_flag_gate is set to 1
 * and then to 0. The presets are built once, on the first call to all_presets. find_preset looks
 * them up by exact name.
 */
#include "core/presets.h"

#include <algorithm>
#include <cmath>

#include "core/air_data.h"
#include "core/catalogue.h"
#include "files/error.h"
#include "core/token_values.h"

namespace host {
namespace {

using Values = std::vector<std::pair<std::string, nlohmann::json>>;

// What every phase shares: a working standby flag gate, standard pressure,
// nothing on the markers, the speed brake stowed.
Values common() {
  // Every phase starts from these values. A phase changes one by appending the same name again
  // later in its list.
  return {{"standby_flag_gate", 1}, {"baro_setting", 1013.2}, {"marker_beacon", 0},
          {"speed_brake_armed", 0}, {"speed_brake_position", 0}, {"landing_check_position", 0},
          {"tick_counter", 1000}};
}

// Four engines (the twin display reads engines 1 and 2) at one setting.
void engines(Values& v, double lever, double n1, double n2, double egt_rankine, double fuel_flow) {
  // Each of the four engines gets the same five values, plus one twin_engine1_n2 entry, so the
  // call appends 21 pairs.
  const char* n1s[] = {"engine1_n1", "engine2_n1", "engine3_n1", "engine4_n1"};
  const char* n2s[] = {"engine1_n2", "engine2_n2", "engine3_n2", "engine4_n2"};
  const char* egts[] = {"engine1_egt", "engine2_egt", "engine3_egt", "engine4_egt"};
  const char* flows[] = {"fuel_flow_engine1", "fuel_flow_engine2", "fuel_flow_engine3", "fuel_flow_engine4"};
  const char* levers[] = {"engine1_lever", "engine2_lever", "engine3_lever", "engine4_lever"};
  for (int i = 0; i < 4; ++i) {
    v.emplace_back(n1s[i], n1);
    v.emplace_back(n2s[i], n2);
    v.emplace_back(egts[i], egt_rankine);
    v.emplace_back(flows[i], fuel_flow);
    v.emplace_back(levers[i], lever);
  }
  v.emplace_back("twin_engine1_n2", n2);
}

// The selected Mach number is the selected speed's at the preset's altitude:
// the panel's speed target is one quantity.
double mach_of(double speed, double altitude) { return std::round(mach_for_airspeed(speed, altitude) * 1e6) / 1e6; }

// Away from an ILS the capture deviations are full scale, so APR arms without capturing.
const Values kNoBeam = {{"localizer_capture_deviation", 2.5}, {"glide_slope_capture_deviation", 2.5}};

// base is taken by value and the extra pairs are appended to it; duplicate names are kept.
Values with(Values base, const Values& more) {
  base.insert(base.end(), more.begin(), more.end());
  return base;
}

std::vector<Preset> make_presets() {
  Values cold = common();
  engines(cold, 0, 0, 0, 520, 0);  // 15 degC, engines stopped
  // The selected Mach value comes from mach_of, which rounds to six decimals; for example,
  // 0.1234567 becomes 0.123457. The standby_flag_gate entry here follows the one from common(), so
  // it is the value set last.
  cold = with(cold, {
      {"on_ground", 1}, {"airspeed", 0}, {"ground_speed", 0}, {"altitude", 180}, {"radio_altitude", 0},
      {"pitch", 0}, {"bank", 0}, {"heading", 266}, {"vertical_speed", 0}, {"parking_brake", 1},
      {"flap_position", 0}, {"gear_position", 16384}, {"fuel_quantity", 40000}, {"total_air_temperature", 15},
      {"wind_speed", 0}, {"wind_direction", 0}, {"decision_height", 0},
      {"selected_heading", 266}, {"selected_course", 266}, {"selected_altitude", 0}, {"selected_speed", 100},
      {"selected_mach", mach_of(100, 180)}, {"selected_vertical_speed", 0},
      {"nav1_frequency", "0x1580"}, {"nav1_identifier", nullptr}, {"nav1_signal", 0}, {"nav1_distance", -1},
      {"nav2_identifier", nullptr}, {"nav2_signal", 0}, {"nav2_distance", -1}, {"to_from", 0},
      {"standby_flag_gate", 0},  // no power: the standby indicator shows its flag
  });
  // Full-scale capture deviations, so the approach mode arms without capturing here.
  cold = with(cold, kNoBeam);

  Values ready = common();
  engines(ready, 0, 21.4, 62.1, 1218, 1760);  // idle
  ready = with(ready, {
      {"on_ground", 1}, {"airspeed", 0}, {"ground_speed", 0}, {"altitude", 180}, {"radio_altitude", 0},
      {"pitch", 0}, {"bank", 0}, {"heading", 266}, {"vertical_speed", 0}, {"parking_brake", 1},
      {"flap_position", 8192}, {"gear_position", 16384}, {"fuel_quantity", 110000},
      {"total_air_temperature", 15}, {"wind_speed", 12}, {"wind_direction", 250}, {"decision_height", 0},
      {"flight_director_on", 1}, {"autothrust_engaged", 1}, {"altitude_mode_engaged", 1},
      {"selected_heading", 266}, {"selected_course", 266}, {"selected_altitude", 5000}, {"selected_speed", 145},
      {"selected_mach", mach_of(145, 180)}, {"selected_vertical_speed", 1500},
      {"nav1_frequency", "0x1580"}, {"nav1_identifier", "WLD"}, {"nav1_signal", 100}, {"nav1_distance", 15.2},
      {"nav2_identifier", "OKL"}, {"nav2_signal", 100}, {"nav2_distance", 21.7}, {"to_from", 1},
      {"green_pointer_bearing", 44}, {"double_pointer_bearing", 294}, {"single_pointer_bearing", 184},
      {"lateral_deviation", 12},
  });
  // Same beam values as the cold preset: no ILS at the gate.
  ready = with(ready, kNoBeam);

  Values cruise = common();
  engines(cruise, 12000, 85.2, 93.1, 1580, 5600);
  cruise = with(cruise, {
      {"on_ground", 0}, {"airspeed", 280}, {"ground_speed", 245}, {"altitude", 35000}, {"radio_altitude", 10000},
      {"pitch", -2.5}, {"bank", 0}, {"heading", 90}, {"vertical_speed", 0}, {"parking_brake", 0},
      {"flap_position", 0}, {"gear_position", 0}, {"fuel_quantity", 180000}, {"total_air_temperature", -25},
      {"wind_speed", 60}, {"wind_direction", 270}, {"decision_height", 0},
      {"autopilot_engaged", 1}, {"flight_director_on", 1}, {"autothrust_engaged", 1},
      {"heading_mode_engaged", 1}, {"altitude_mode_engaged", 1}, {"speed_mode_engaged", 1},
      {"selected_heading", 90}, {"selected_course", 90}, {"selected_altitude", 35000}, {"selected_speed", 280},
      {"selected_mach", mach_of(280, 35000)}, {"selected_vertical_speed", 0},
      {"flight_director_pitch", -2.5}, {"flight_director_bank", 0},
      {"nav1_frequency", "0x1580"}, {"nav1_identifier", "WLD"}, {"nav1_signal", 100}, {"nav1_distance", 85},
      {"nav2_identifier", "OKL"}, {"nav2_signal", 100}, {"nav2_distance", 120}, {"to_from", 1},
      {"green_pointer_bearing", 10}, {"double_pointer_bearing", 350}, {"single_pointer_bearing", 20},
  });
  // Away from any ILS, so the capture deviations are full scale.
  cruise = with(cruise, kNoBeam);

  Values ils = common();
  engines(ils, 5200, 48.2, 74.1, 1290, 2300);
  // The ILS preset adds no kNoBeam. It sets zero capture deviations in its own list instead, and
  // its speed_brake_armed 1 follows the 0 from common().
  ils = with(ils, {
      {"speed_brake_armed", 1},  // ground spoilers armed for landing
      {"on_ground", 0}, {"airspeed", 150}, {"ground_speed", 75}, {"altitude", 2000}, {"radio_altitude", 550},
      {"pitch", -3}, {"bank", 0}, {"heading", 266}, {"vertical_speed", -12}, {"parking_brake", 0},
      {"flap_position", 16384}, {"gear_position", 16384}, {"fuel_quantity", 30000},
      {"total_air_temperature", 12}, {"wind_speed", 16}, {"wind_direction", 240}, {"decision_height", 200},
      {"autopilot_engaged", 1}, {"flight_director_on", 1}, {"autothrust_engaged", 1},
      {"loc_mode_engaged", 1}, {"approach_mode_engaged", 1}, {"speed_mode_engaged", 1},
      {"selected_heading", 266}, {"selected_course", 266}, {"selected_altitude", 4000}, {"selected_speed", 140},
      {"selected_mach", mach_of(140, 2000)}, {"selected_vertical_speed", 0},
      {"flight_director_pitch", -3}, {"flight_director_bank", 0},
      {"nav1_frequency", "0x1095"}, {"nav1_identifier", "IKS"}, {"nav1_signal", 100}, {"nav1_distance", 6.5},
      {"nav2_identifier", "OKL"}, {"nav2_signal", 100}, {"nav2_distance", 14}, {"to_from", 1},
      {"green_pointer_bearing", 0}, {"double_pointer_bearing", 300}, {"single_pointer_bearing", 10},
      {"lateral_deviation", 0}, {"vertical_deviation", 0},
      {"localizer_capture_deviation", 0}, {"glide_slope_capture_deviation", 0},
  });

  // all_presets and the closest-name list in find_preset give the presets in this order.
  return {
      {"cold_and_dark", "parked at the gate, engines stopped, parking brake set", cold},
      {"ready_for_takeoff", "lined up, engines at idle, flaps 2, brake set, director on", ready},
      {"cruise", "level at 35000 ft, autopilot, autothrust and director on", cruise},
      {"ils_approach", "established on the localizer and glide slope at 2000 ft, gear down, full flaps, spoilers armed", ils},
  };
}

}  // namespace

std::span<const Preset> all_presets() {
  // Built once, on the first call, and kept for the life of the process; C++ static initialisation
  // makes that first build thread-safe. The returned span views this vector, so it stays valid.
  static const std::vector<Preset> presets = make_presets();
  return presets;
}

const Preset& find_preset(const std::string& name) {
  const auto presets = all_presets();
  // Names must match exactly, including case.
  auto it = std::find_if(presets.begin(), presets.end(), [&](const Preset& p) { return name == p.name; });
  if (it != presets.end()) return *it;
  std::vector<std::string_view> names;
  for (const Preset& p : presets) names.push_back(p.name);
  // When no preset matches, the error lists the nearest names found by closest_names over every
  // preset name.
  throw Error("unknown preset '" + name + "'; closest: " + closest_names(name, names));
}

void apply_preset(SimVariables& sim, const Preset& preset) {
  // Pairs are set through set_token in list order, so when a name appears twice its later value is
  // set last.
  for (const auto& [name, value] : preset.values) set_token(sim, name, value);
}

}  // namespace host
