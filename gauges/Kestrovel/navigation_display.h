// The rose-mode navigation display: compass rose, three bearing pointers,
// selected-heading marker, course pointer and deviation bar, TO/FROM arrows,
// receiver texts and the wind and true-airspeed figure that it publishes as
// five named words. Built twice: Kestrovel (main panel) and Lorrimack
// (virtual cockpit). This header holds the records and callbacks both
// share; each gauge file lists its own chain and service frame.
#pragma once

#include <cmath>
#include <cstdint>

#include "gauge/gauge.h"
#include "gauge/navigation.h"

namespace {
using namespace gauge;

// ---- Module variables, in refresh order ----

constinit MODULE_VAR module_vars[] = {token(tokens::heading), token(tokens::selected_heading), token(tokens::selected_course), token(tokens::wind_direction),
                                      token(tokens::wind_speed), token(tokens::ground_speed), token(tokens::nav1_signal),  token(tokens::nav2_signal)};
MODULE_VAR& heading_var = module_vars[0];
MODULE_VAR& selected_heading_var = module_vars[1];
MODULE_VAR& course_var = module_vars[2];
MODULE_VAR& wind_direction_var = module_vars[3];
MODULE_VAR& wind_speed_var = module_vars[4];
MODULE_VAR& ground_speed_var = module_vars[5];
MODULE_VAR& nav1_signal_var = module_vars[6];
MODULE_VAR& nav2_signal_var = module_vars[7];

// ---- Published wind and true-airspeed steps (signed words) ----

constinit UINT32 angle = 0;     // wind direction minus heading, whole degrees, not folded
constinit UINT32 radianti = 0;  // that angle in whole radians
constinit UINT32 coseno = 0;    // cosine of the whole radians, truncated: 1 or 0
constinit UINT32 windfact = 0;  // headwind allowance, knots
constinit UINT32 tas = 0;       // true airspeed shown, knots

constexpr OwnedName owned_names[] = {
    {"angle", &angle}, {"radianti", &radianti}, {"coseno", &coseno}, {"windfact", &windfact}, {"tas", &tas}};

// ---- Numbers ----

constexpr FLOAT64 kKmhPerMetrePerSecond = 3.6;
constexpr FLOAT64 kKnotsPerKmh = 0.5396;
constexpr FLOAT64 kRadiansPerDegree = 0.01745;
constexpr FLOAT64 kVorAbove = 110.95;   // frequencies above it are VORs, the rest localizers
constexpr FLOAT64 kSignalForArrow = 5;  // TO/FROM needs at least this much signal

SINT32 as_signed(UINT32 word) { return static_cast<SINT32>(word); }
void store(UINT32& word, SINT32 value) { word = static_cast<UINT32>(value); }

// ---- Bearing pointers, heading marker, course and deviation ----

FLOAT64 GAUGE_CALL relative_heading(ELEMENT_HEADER* e) {
  return bright_relative_angle<selected_heading_var, heading_var>(e);
}
FLOAT64 GAUGE_CALL relative_course(ELEMENT_HEADER* e) { return bright_relative_angle<course_var, heading_var>(e); }

// ---- Frequency and source label ----

// The first receiver's frequency from its four BCD digits, narrowed.
FLOAT32 nav1_frequency(ELEMENT_HEADER* e) {
  return narrow(bcd_frequency(token_integer(*source_slot(e, Axis::x))));
}
bool is_vor(FLOAT32 frequency) { return frequency > kVorAbove; }

FLOAT64 GAUGE_CALL ils_label(ELEMENT_HEADER* e) {
  const FLOAT32 f = nav1_frequency(e);
  return show_text_if(e, !is_vor(f), f, "ILS%200.0f");
}
FLOAT64 GAUGE_CALL vor1_source_label(ELEMENT_HEADER* e) {
  const FLOAT32 f = nav1_frequency(e);
  return show_text_if(e, is_vor(f), f, "VOR1%200.0f");
}
FLOAT64 GAUGE_CALL frequency_text(ELEMENT_HEADER* e) { return show_text(e, nav1_frequency(e), "%.2f"); }

FLOAT64 GAUGE_CALL course_text(ELEMENT_HEADER* e) { return show_text(e, narrow(source_value(e)), "CRS %03.0f"); }

// ---- Station identifiers and fixed labels ----

// The identifier text as the receiver delivers it; a receiver without a
// station may hand over no text at all, which shows as an empty field.
FLOAT64 GAUGE_CALL station_identifier(ELEMENT_HEADER* e) {
  set_bright(e);
  write_plain_text(e, token_text(*source_slot(e, Axis::x)));
  return 0.0;
}

template <const char* Format>
FLOAT64 GAUGE_CALL fixed_label(ELEMENT_HEADER* e) {
  return show_text(e, narrow(source_value(e)), Format);
}
constexpr char kVor1Label[] = "VOR1%200.0f";
constexpr char kVor2Label[] = "VOR2%200.0f";

// ---- Distances ----

// Left receiver: dashes below 0, the figure above 0, nothing at exactly 0.
FLOAT64 GAUGE_CALL nav1_dashes(ELEMENT_HEADER* e) {
  const FLOAT32 f = narrow(source_value(e));
  return show_text_if(e, f < 0, f, "-----%200.0f");
}
FLOAT64 GAUGE_CALL nav1_distance(ELEMENT_HEADER* e) {
  const FLOAT32 f = narrow(source_value(e));
  return show_text_if(e, f > 0, f, "%0.1f");
}
// Right receiver: dashes below 0, the figure from 0 up.
FLOAT64 GAUGE_CALL nav2_dashes(ELEMENT_HEADER* e) {
  const FLOAT32 f = narrow(source_value(e));
  return show_text_if(e, f < 0, f, "-----%200.0f");
}
FLOAT64 GAUGE_CALL nav2_distance(ELEMENT_HEADER* e) {
  const FLOAT32 f = narrow(source_value(e));
  return show_text_if(e, f >= 0, f, "%0.1f");
}

// ---- TO/FROM arrows ----

// Image 0 points up (TO, and any value but -1), image 1 down (FROM).
FLOAT64 to_from_image(FLOAT64 v) {
  if (v == 1.0) return 0.0;
  if (v == -1.0) return 1.0;
  return v;
}
template <const MODULE_VAR& Signal>
FLOAT64 GAUGE_CALL to_from_arrow(ELEMENT_HEADER* e) {
  show_if(e, !(Signal.value < kSignalForArrow));
  return to_from_image(source_value(e));
}

// ---- Ground speed, wind and true airspeed ----

FLOAT64 GAUGE_CALL ground_speed_text(ELEMENT_HEADER* e) {
  const FLOAT32 g = narrow(source_value(e));
  return show_text(e, narrow((g * kKmhPerMetrePerSecond) * kKnotsPerKmh), "GS %03.0f");
}
FLOAT64 GAUGE_CALL wind_text(ELEMENT_HEADER* e) { return show_text(e, narrow(source_value(e)), "%03.0f"); }

// The five steps, stored in order every evaluation. The difference of wind
// direction and heading is not folded to 180, and a wind direction at 1 or
// below, at 360 or above, or equal to the heading keeps the last angle.
FLOAT64 GAUGE_CALL true_airspeed_text(ELEMENT_HEADER* e) {
  set_bright(e);
  const FLOAT64 w = wind_direction_var.value;
  const FLOAT64 h = heading_var.value;
  const FLOAT64 s = wind_speed_var.value;
  const FLOAT64 t = ground_speed_var.value;
  const bool valid_wind = 1 < w && w < 360;
  if (valid_wind && w > h)
    store(angle, truncate_to_word(w - h));
  else if (valid_wind && h > w)
    store(angle, truncate_to_word(h - w));
  store(radianti, truncate_to_word(as_signed(angle) * kRadiansPerDegree));
  store(coseno, truncate_to_word(std::cos(static_cast<FLOAT64>(as_signed(radianti)))));
  store(windfact, truncate_to_word(as_signed(coseno) * s));
  store(tas, t == 0 ? 0 : truncate_to_word((t * kKmhPerMetrePerSecond) * kKnotsPerKmh + as_signed(windfact)));
  write_text(e, "TAS %03.0f", narrow(static_cast<FLOAT64>(as_signed(tas))));
  return 0.0;
}

// ---- Needle tables (value -> point on the gauge) ----

constinit NONLINEARITY table_a[] = {needle_point(147, 44, 0), needle_point(252, 147, 90), needle_point(148, 251, 180),
                                    needle_point(42, 147, 270), needle_point(145, 44, 359)};
constinit NONLINEARITY table_b[] = {needle_point(148, 43, 0), needle_point(253, 144, 90), needle_point(148, 250, 180),
                                    needle_point(44, 147, 270), needle_point(145, 45, 359)};
constinit NONLINEARITY table_c[] = {needle_point(148, 43, 0), needle_point(253, 146, 90), needle_point(148, 250, 180),
                                    needle_point(44, 147, 270), needle_point(145, 45, 359)};
constinit NONLINEARITY table_d[] = {needle_point(148, 45, 0), needle_point(253, 147, 90), needle_point(149, 252, 180),
                                    needle_point(44, 148, 270), needle_point(146, 45, 359)};
constinit NONLINEARITY table_e[] = {needle_point(147, 44, 0), needle_point(254, 145, 90), needle_point(147, 250, 180),
                                    needle_point(45, 147, 270), needle_point(145, 44, 359)};

// ---- Elements both builds draw, in chain order ----

constexpr auto background = static_image(0x1800, {0, 0});
constexpr ELEMENT_SPRITE compass_rose(SINT32 image) {
  return sprite({.image = image, .centre = {152, 148}, .rotation = {tokens::heading, 1.0},
                 .callback_x = bright_source<Axis::x>, .callback_y = bright_source<Axis::y>,
                 .callback_0 = bright_source<Axis::rotation>, .flags = kImageStandard});
}
constexpr auto green_pointer = needle({.image = 0x100, .position = {150, 148}, .pivot = {101, 9}, .token = tokens::green_pointer_bearing, .table = table_a, .callback = bright_source<>});
constexpr auto double_pointer = needle({.image = 0x1100, .position = {149, 148}, .pivot = {103, 12}, .token = tokens::double_pointer_bearing, .table = table_b, .callback = bright_source<>});
constexpr auto single_pointer = needle({.image = 0x1200, .position = {150, 148}, .pivot = {104, 8}, .token = tokens::single_pointer_bearing, .table = table_c, .callback = bright_source<>});
constexpr auto heading_marker = needle({.image = 0x1700, .position = {150, 147}, .pivot = {24, 9}, .token = tokens::selected_heading, .table = table_d, .callback = relative_heading});
constexpr auto course_pointer = needle({.image = 0x1300, .position = {150, 148}, .pivot = {102, 55}, .token = tokens::selected_course, .table = table_e, .callback = relative_course});
constexpr auto deviation_bar = sprite({.image = 0x1400, .centre = {150, 149}, .x = {tokens::lateral_deviation, -0.255905511811024}, .rotation = {0, -1.0},
                                       .callback_x = bright_source<Axis::x>, .callback_y = bright_source<Axis::y>,
                                       .callback_0 = relative_course, .flags = kImageStandard});
constexpr auto aircraft_overlay = icon({.image = 0x2000, .position = {4, 2}, .callback = source<>});
constexpr auto ground_speed = string_element({.position = {6, 6}, .token = tokens::ground_speed, .width = 289, .height = 20, .callback = ground_speed_text});
constexpr auto true_airspeed = string_element({.position = {68, 6}, .width = 227, .height = 20, .callback = true_airspeed_text});
constexpr auto wind_direction = string_element({.position = {6, 19}, .token = tokens::wind_direction, .width = 289, .height = 20, .callback = wind_text});
constexpr auto wind_speed = string_element({.position = {40, 19}, .token = tokens::wind_speed, .width = 255, .height = 20, .callback = wind_text});
constexpr auto ils_source = string_element({.position = {213, 6}, .token = tokens::nav1_frequency, .width = 82, .height = 20, .callback = ils_label});
constexpr auto vor1_source = string_element({.position = {213, 6}, .token = tokens::nav1_frequency, .width = 82, .height = 20, .callback = vor1_source_label});
constexpr auto frequency = string_element({.position = {245, 6}, .token = tokens::nav1_frequency, .width = 50, .height = 20, .colour = colour::cyan, .callback = frequency_text});
constexpr auto course = string_element({.position = {225, 19}, .token = tokens::selected_course, .width = 70, .height = 20, .callback = course_text});
constexpr auto top_identifier = string_element({.position = {260, 32}, .token = tokens::nav1_identifier, .width = 35, .height = 20, .colour = colour::cyan, .callback = station_identifier});
constexpr auto vor1_label = string_element({.position = {38, 250}, .width = 257, .height = 20, .callback = fixed_label<kVor1Label>});
constexpr auto vor1_identifier = string_element({.position = {38, 264}, .token = tokens::nav1_identifier, .width = 257, .height = 20, .colour = colour::cyan, .callback = station_identifier});
constexpr auto vor1_dashes = string_element({.position = {38, 276}, .token = tokens::nav1_distance, .width = 257, .height = 20, .callback = nav1_dashes});
constexpr auto vor1_distance = string_element({.position = {38, 278}, .token = tokens::nav1_distance, .width = 257, .height = 20, .callback = nav1_distance});
constexpr auto vor2_to_from = icon({.image = 0x2300, .position = {264, 247}, .token = tokens::to_from, .callback = to_from_arrow<nav2_signal_var>});
constexpr auto vor2_label = string_element({.position = {237, 250}, .width = 58, .height = 20, .callback = fixed_label<kVor2Label>});
constexpr auto vor2_identifier = string_element({.position = {237, 264}, .token = tokens::nav2_identifier, .width = 58, .height = 20, .colour = colour::cyan, .callback = station_identifier});
constexpr auto vor2_distance = string_element({.position = {237, 278}, .token = tokens::nav2_distance, .width = 58, .height = 20, .callback = nav2_distance});
constexpr auto vor1_to_from = icon({.image = 0x2200, .position = {15, 238}, .token = tokens::to_from, .callback = to_from_arrow<nav1_signal_var>});
constexpr auto vor2_dashes = string_element({.position = {238, 276}, .token = tokens::nav2_distance, .width = 57, .height = 20, .callback = nav2_dashes});

constinit auto mouse = mouse_list();  // displays only: no clickable area

}  // namespace
