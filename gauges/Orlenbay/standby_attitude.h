// The standby attitude indicator: pitch ladder and bank pointer behind a
// fixed aircraft symbol, a warning flag, and a deviation display switched by
// a knob and published as `sbyloc`. Built twice (Orlenbay, Pellavine); the
// including file defines kGaugeName, kKnobPosition and kKnobArea first.
#pragma once

#include "gauge/gauge.h"

namespace {
using namespace gauge;

constinit MODULE_VAR module_vars[] = {token(tokens::pitch), token(tokens::bank), token(tokens::standby_flag_gate), token(tokens::engine1_n1), token(tokens::engine2_n1)};
MODULE_VAR& pitch_var = module_vars[0];
MODULE_VAR& bank_var = module_vars[1];
MODULE_VAR& flag_gate_c_var = module_vars[2];
MODULE_VAR& flag_gate_a_var = module_vars[3];
MODULE_VAR& flag_gate_b_var = module_vars[4];

constinit UINT32 sbyloc = 0;  // 1 while the deviation display is on

bool display_on() { return sbyloc != 0; }
bool flag_shown() { return flag_gate_a_var.value < 5 && flag_gate_b_var.value < 5 && flag_gate_c_var.value == 0; }

FLOAT64 GAUGE_CALL knob_image(ELEMENT_HEADER* e) {
  set_bright(e);
  return display_on() ? 1.0 : 0.0;
}

FLOAT64 GAUGE_CALL warning_flag(ELEMENT_HEADER* e) {
  set_bright(e);
  show_if(e, flag_shown());
  return source_value(e);
}

constexpr OwnedName owned_names[] = {{"sbyloc", &sbyloc}};
constexpr ZeroAtFirstDraw first_draw_zeroes[] = {zero(sbyloc)};
constexpr ServiceFrame frame{
    .generation = Generation::current,
    .variables = module_vars,
    .owned = owned_names,
    .zero_at_first_draw = first_draw_zeroes,
};

extern GAUGEHDR gauge_header;

constinit ElementChain elements{
    &gauge_header,
    static_image(0x101, {0, 0}),
    // The ladder turns about (126,126) on the gauge. Its texture reaches
    // 100 px above the gauge's top, so that it fills the face at every pitch
    // up to the limit: the sprite and its window sit that much higher and
    // the centre that much lower on the texture.
    sprite({.image = 0x1900, .position = {0, -100}, .centre = {126, 226},
            .y = {tokens::pitch, 1.35555555555556}, .rotation = {tokens::bank, -1.0},
            .callback_x = bright_source<Axis::x>,
            .callback_y = bright_clamped<pitch_var, -90.0, 90.0>,
            .callback_0 = bright_clamped<bank_var, -180.0, 180.0>}),
    sprite({.image = 0x1200, .centre = {126, 124}, .rotation = {0, -1.0},
            .callback_x = bright_source<Axis::x>,
            .callback_y = bright_source<Axis::y>,
            .callback_0 = bright_source<Axis::rotation>}),
    sprite({.image = 0x1800, .centre = {126, 155},
            .x = {tokens::lateral_deviation, -0.307086614173228}, .rotation = {0, -1.0},
            .callback_x = source_shown_if<display_on, Axis::x>,
            .callback_y = source_shown_if<display_on, Axis::y>,
            .callback_0 = source_shown_if<display_on, Axis::rotation>}),
    sprite({.image = 0x2200, .centre = {128, 126}, .rotation = {tokens::bank, -1.0},
            .callback_x = bright_source<Axis::x>,
            .callback_y = bright_source<Axis::y>,
            .callback_0 = bright_clamped<bank_var, -180.0, 180.0>}),
    icon({.image = 0x1600, .position = {103, 203}, .callback = source_shown_if<display_on>}),
    icon({.image = 0x1700, .position = {222, 96}, .callback = source_shown_if<display_on>}),
    slider({.image = 0x1400, .position = {200, 118}, .y = {tokens::vertical_deviation, 0.25},
            .callback_x = source_shown_if<display_on, Axis::x>,
            .callback_y = source_shown_if<display_on, Axis::y>}),
    icon({.image = 0x1500, .position = kKnobPosition, .callback = knob_image}),
    icon({.image = 0x2000, .position = {76, 22}, .callback = warning_flag}),
};
constinit ELEMENT_HEADER* root_element = elements.root();

constinit auto mouse = mouse_list_with_tooltip(
    "StandBy Attitude",
    MouseArea{kKnobArea, kCursorHand, toggle<sbyloc>, "deviation display knob"});

GAUGEHDR gauge_header =
    make_gauge_header(Generation::current, kGaugeName, &root_element, mouse, service_callback<frame>);

}  // namespace

GAUGE_MODULE_RECORDS(current, gauge_header);
GAUGE_AREA_NAMES(mouse);
