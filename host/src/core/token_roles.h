// The numbers of the tokens the systems stand-in and the follower act on,
// under the names `panel vars` gives them.
#pragma once

#include <cstdint>

namespace host::tokens {

// Each number must be a token the catalogue knows: systems.cpp dereferences find_token's result
// for selected_speed and selected_mach without a check.
inline constexpr std::uint32_t lateral_deviation = 40, vertical_deviation = 41;
inline constexpr std::uint32_t green_pointer_bearing = 39, double_pointer_bearing = 59, single_pointer_bearing = 550;
inline constexpr std::uint32_t airspeed = 61, altitude = 74, pitch = 78, bank = 80, heading = 81;
// These mode flags read as engaged only at exactly 1 in systems.cpp.
inline constexpr std::uint32_t autopilot_engaged = 103, loc_mode_engaged = 105, heading_mode_engaged = 106;
inline constexpr std::uint32_t selected_heading = 107, altitude_mode_engaged = 108, selected_altitude = 109;
inline constexpr std::uint32_t approach_mode_engaged = 112, speed_mode_engaged = 115, selected_speed = 116;
inline constexpr std::uint32_t mach_mode_engaged = 117, selected_mach = 118, selected_vertical_speed = 120;
inline constexpr std::uint32_t autothrust_engaged = 123;
inline constexpr std::uint32_t vertical_speed = 556, radio_altitude = 614;
inline constexpr std::uint32_t twin_engine1_n2 = 625;
inline constexpr std::uint32_t flight_director_pitch = 793, flight_director_bank = 794;
// These two deviations, not lateral_deviation or vertical_deviation, decide whether a beam counts
// as captured.
inline constexpr std::uint32_t localizer_capture_deviation = 849, glide_slope_capture_deviation = 850;
inline constexpr std::uint32_t selected_course = 854;

// Engines 1 to 4.
inline constexpr std::uint32_t engine_lever[] = {128, 163, 198, 233};
// Indexed by engine number minus one, so index 0 is engine 1; each array holds one token per
// engine, four in all.
inline constexpr std::uint32_t engine_n1[] = {626, 645, 664, 683};
inline constexpr std::uint32_t engine_n2[] = {627, 646, 665, 684};
inline constexpr std::uint32_t engine_egt[] = {567, 577, 587, 597};
inline constexpr std::uint32_t engine_fuel_flow[] = {638, 657, 676, 695};

}  // namespace host::tokens
