// Our names for the simulator variables (tokens) the gauges read and the
// key events they send, so that a gauge writes `tokens::parking_brake` and
// `events::parking_brake_toggle`, never a bare number. The names are the
// host's catalogue's (host/src/core/catalogue.cpp), which checks at compile
// time that both lists hold the same numbers under the same names.
#pragma once

#include "gauge/records.h"

// X(name, number), in the order of the numbers.
#define GAUGE_TOKEN_LIST(X) \
  X(tick_counter, 1) \
  X(nav1_frequency, 24) \
  X(nav1_distance, 31) \
  X(nav2_distance, 35) \
  X(green_pointer_bearing, 39) \
  X(lateral_deviation, 40) \
  X(vertical_deviation, 41) \
  X(nav1_identifier, 47) \
  X(nav1_signal, 49) \
  X(nav2_identifier, 56) \
  X(nav2_signal, 58) \
  X(double_pointer_bearing, 59) \
  X(on_ground, 60) \
  X(airspeed, 61) \
  X(altitude, 74) \
  X(baro_setting, 75) \
  X(pitch, 78) \
  X(bank, 80) \
  X(heading, 81) \
  X(autopilot_engaged, 103) \
  X(loc_mode_engaged, 105) \
  X(heading_mode_engaged, 106) \
  X(selected_heading, 107) \
  X(altitude_mode_engaged, 108) \
  X(selected_altitude, 109) \
  X(approach_mode_engaged, 112) \
  X(speed_mode_engaged, 115) \
  X(selected_speed, 116) \
  X(mach_mode_engaged, 117) \
  X(selected_mach, 118) \
  X(selected_vertical_speed, 120) \
  X(autothrust_engaged, 123) \
  X(engine1_lever, 128) \
  X(engine2_lever, 163) \
  X(engine3_lever, 198) \
  X(engine4_lever, 233) \
  X(parking_brake, 323) \
  X(speed_brake_armed, 324) \
  X(speed_brake_position, 325) \
  X(landing_check_position, 326) \
  X(flap_position, 328) \
  X(gear_position, 331) \
  X(total_air_temperature, 341) \
  X(wind_speed, 343) \
  X(wind_direction, 344) \
  X(marker_beacon, 354) \
  X(standby_flag_gate, 364) \
  X(single_pointer_bearing, 550) \
  X(vertical_speed, 556) \
  X(engine1_egt, 567) \
  X(engine2_egt, 577) \
  X(engine3_egt, 587) \
  X(engine4_egt, 597) \
  X(radio_altitude, 614) \
  X(decision_height, 615) \
  X(twin_engine1_n2, 625) \
  X(engine1_n1, 626) \
  X(engine1_n2, 627) \
  X(fuel_flow_engine1, 638) \
  X(engine2_n1, 645) \
  X(engine2_n2, 646) \
  X(fuel_flow_engine2, 657) \
  X(engine3_n1, 664) \
  X(engine3_n2, 665) \
  X(fuel_flow_engine3, 676) \
  X(engine4_n1, 683) \
  X(engine4_n2, 684) \
  X(fuel_flow_engine4, 695) \
  X(fuel_quantity, 791) \
  X(flight_director_on, 792) \
  X(flight_director_pitch, 793) \
  X(flight_director_bank, 794) \
  X(ground_speed, 832) \
  X(localizer_capture_deviation, 849) \
  X(glide_slope_capture_deviation, 850) \
  X(to_from, 853) \
  X(selected_course, 854)

// The key events, in the same X(name, number) form as the tokens and in ascending order.
// send_key_event passes an id as the event of trigger_key_event, always with a value of 0. Each id
// is written in hex, and every id in the list falls between 0x10000 and 0x103FF.
#define GAUGE_EVENT_LIST(X) \
  X(autopilot_toggle, 0x1002C) \
  X(course_select_dec, 0x1007E) \
  X(course_select_inc, 0x1007F) \
  X(approach_mode_toggle, 0x100BC) \
  X(loc_mode_toggle, 0x100C1) \
  X(parking_brake_toggle, 0x100D8) \
  X(heading_hold_toggle, 0x10106) \
  X(altitude_hold_toggle, 0x10107) \
  X(speed_hold_toggle, 0x10143) \
  X(autothrust_toggle, 0x10144) \
  X(heading_select_inc, 0x10157) \
  X(heading_select_dec, 0x10158) \
  X(altitude_select_inc, 0x10164) \
  X(altitude_select_dec, 0x10165) \
  X(vertical_speed_select_inc, 0x10166) \
  X(vertical_speed_select_dec, 0x10167) \
  X(speed_select_inc, 0x10168) \
  X(speed_select_dec, 0x10169) \
  X(speed_select_sync, 0x1017B) \
  X(mach_select_inc, 0x1017C) \
  X(mach_select_dec, 0x1017D) \
  X(decision_height_inc, 0x10311) \
  X(decision_height_dec, 0x10312)

namespace gauge {

// Turns one list entry into a constant: X(parking_brake, 323) becomes `inline constexpr UINT32
// parking_brake = 323;`. Because the constant is inline, every module that includes the header
// shares one definition. Because it is constexpr, the names work in case labels and
// static_asserts.
#define GAUGE_NAMED_NUMBER(name, number) inline constexpr UINT32 name = number;
namespace tokens {
// Expanding the token list in its own namespace keeps a token and an event apart even when their
// names are alike, as with tokens::parking_brake (323) and events::parking_brake_toggle. A name
// repeated within one list fails as a redefinition. A number repeated under two names is not
// caught here.
GAUGE_TOKEN_LIST(GAUGE_NAMED_NUMBER)
}  // namespace tokens
namespace events {
// The same expansion for events, giving events::autopilot_toggle and the rest.
GAUGE_EVENT_LIST(GAUGE_NAMED_NUMBER)
}  // namespace events
#undef GAUGE_NAMED_NUMBER

}  // namespace gauge
