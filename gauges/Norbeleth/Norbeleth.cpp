// Upper engine and systems display of the four-engine airliner: N1 and EGT
// dials with readouts, N2, fuel flow, fuel on board and the flap indicator.
// A pure display: no mouse areas, no names, no state of its own.
#include "gauge/engine_display.h"
#include "gauge/gauge.h"

namespace {
using namespace gauge;

// ---- Callbacks ----

constexpr FLOAT64 kN1Low = 0.0;
// The bounds 0 and 100 match the first and last points of the N1 scales a to d, so a clamped value
// never leaves a dial.
constexpr FLOAT64 kN1High = 100.0;
constexpr char kPercent[] = "%4.1f";
// Unlimited readout: prints the value as it comes with one decimal; used for N1 of engines 2 and 3
// and for every N2.
constexpr auto percent_readout = formatted<kPercent>;

// Divides by 1.81, then subtracts 273: an input of 1800 gives 994.48 - 273 = 721.5.
FLOAT64 egt_celsius(FLOAT64 absolute) { return absolute / 1.81 - 273.0; }
// Takes single precision, so the pound value is already narrowed on entry: 22000 lb gives 10000
// kg.
FLOAT64 kilograms(FLOAT32 pounds) { return pounds / 2.2; }

// The needle is held on its dial: an N1 of 104 points at 100 and a negative one at 0.
FLOAT64 GAUGE_CALL n1_pointer(ELEMENT_HEADER* e) {
  set_bright(e);
  return clamp_value(source_value(e), kN1Low, kN1High);
}

// Engines 1 and 4 limit their readout to the dial; engines 2 and 3 show the
// value as it comes.
FLOAT64 GAUGE_CALL n1_readout_limited(ELEMENT_HEADER* e) {
  // Narrows the source, clamps it, then narrows again before printing: 101.3 prints as 100.0.
  return show_text(e, narrow(clamp_value(narrow(source_value(e)), kN1Low, kN1High)), kPercent);
}

// The top of the EGT scale (735) reads 735 like every other value.
FLOAT64 GAUGE_CALL egt_pointer(ELEMENT_HEADER* e) {
  set_bright(e);
  // Not clamped: the EGT scales e to h end at 735, so nothing here stops a higher value.
  return egt_celsius(source_value(e));
}

FLOAT64 GAUGE_CALL egt_readout(ELEMENT_HEADER* e) {
  // Printed with no decimals after conversion at single precision: 1800 shows 722.
  return show_text(e, narrow(egt_celsius(narrow(source_value(e)))), "%3.0f");
}

FLOAT64 GAUGE_CALL fuel_flow_readout(ELEMENT_HEADER* e) {
  // Zero-padded to four digits: 500 lb is 227.3 kg and prints as 0227.
  return show_text(e, narrow(kilograms(narrow(source_value(e)))), "%04.0f");
}

FLOAT64 GAUGE_CALL fuel_on_board(ELEMENT_HEADER* e) {
  // 44000 lb prints as "FOB  20000 KG"; the label and the unit are part of the format.
  return show_text(e, narrow(kilograms(narrow(source_value(e)))), "FOB  %0.0f KG");
}

FLOAT64 GAUGE_CALL flap_image(ELEMENT_HEADER* e) {
  set_bright(e);
  // Returns the index of the image to show among the five of the flap icon.
  return flap_image_index(source_value(e));
}

// ---- Needle scales (panel pixels) ----

constinit NONLINEARITY scale_a[] = {needle_point(13, 42, 0), needle_point(13, 9, 50), needle_point(42, 12, 100)};
// Each needle_point ties a value to the panel pixel the needle points at; the N1 scales use three
// points, for 0, 50 and 100.
constinit NONLINEARITY scale_b[] = {needle_point(60, 42, 0), needle_point(60, 9, 50), needle_point(90, 12, 100)};
constinit NONLINEARITY scale_c[] = {needle_point(116, 42, 0), needle_point(116, 9, 50), needle_point(146, 12, 100)};
constinit NONLINEARITY scale_d[] = {needle_point(164, 42, 0), needle_point(164, 9, 50), needle_point(194, 12, 100)};
// The EGT scales have only two points, for 0 and 735, so the needle moves along one straight
// segment.
constinit NONLINEARITY scale_e[] = {needle_point(5, 69, 0), needle_point(43, 59, 735)};
constinit NONLINEARITY scale_f[] = {needle_point(54, 69, 0), needle_point(92, 59, 735)};
constinit NONLINEARITY scale_g[] = {needle_point(108, 69, 0), needle_point(146, 59, 735)};
constinit NONLINEARITY scale_h[] = {needle_point(159, 69, 0), needle_point(197, 59, 735)};

// ---- Records ----

constexpr SINT32 kNeedleImage = 0x1100;

// Height 13, Times New Roman at weight 400 and light green unless a colour is given. Every box in
// the chain ends at x = 201: for example 29 + 172 and 178 + 23.
constexpr StringSpec readout(PIXPOINT position, SINT32 width, UINT32 token, ElementCallback callback,
                             UINT32 colour = colour::light_green) {
  return {.position = position, .token = token, .width = width, .height = 13, .colour = colour,
          .font = "Times New Roman", .weight = 400, .callback = callback};
}

// Only the generation is set: no module variables, owned names or first-draw zeros.
constexpr ServiceFrame frame{.generation = Generation::current};

// Declared ahead because the chain takes the header's address before it is defined.
extern GAUGEHDR gauge_header;

constinit ElementChain elements{
    &gauge_header,
    static_image(0x1200, {0, 0}),
    // N1, engines 1 to 4
    needle({.image = kNeedleImage, .position = {26, 25}, .pivot = {3, 3}, .token = tokens::engine1_n1, .table = scale_a, .callback = n1_pointer}),
    string_element(readout({29, 31}, 172, tokens::engine1_n1, n1_readout_limited)),
    needle({.image = kNeedleImage, .position = {73, 25}, .pivot = {3, 3}, .token = tokens::engine2_n1, .table = scale_b, .callback = n1_pointer}),
    string_element(readout({76, 31}, 125, tokens::engine2_n1, percent_readout)),
    needle({.image = kNeedleImage, .position = {128, 25}, .pivot = {4, 3}, .token = tokens::engine3_n1, .table = scale_c, .callback = n1_pointer}),
    string_element(readout({131, 31}, 70, tokens::engine3_n1, percent_readout)),
    needle({.image = kNeedleImage, .position = {175, 25}, .pivot = {4, 3}, .token = tokens::engine4_n1, .table = scale_d, .callback = n1_pointer}),
    string_element(readout({178, 31}, 23, tokens::engine4_n1, n1_readout_limited)),
    // EGT, engines 1 to 4
    needle({.image = kNeedleImage, .position = {26, 66}, .pivot = {3, 4}, .token = tokens::engine1_egt, .table = scale_e, .callback = egt_pointer}),
    string_element(readout({20, 71}, 181, tokens::engine1_egt, egt_readout)),
    needle({.image = kNeedleImage, .position = {74, 66}, .pivot = {3, 4}, .token = tokens::engine2_egt, .table = scale_f, .callback = egt_pointer}),
    string_element(readout({67, 71}, 134, tokens::engine2_egt, egt_readout)),
    needle({.image = kNeedleImage, .position = {127, 66}, .pivot = {3, 4}, .token = tokens::engine3_egt, .table = scale_g, .callback = egt_pointer}),
    string_element(readout({120, 71}, 81, tokens::engine3_egt, egt_readout)),
    needle({.image = kNeedleImage, .position = {177, 66}, .pivot = {3, 4}, .token = tokens::engine4_egt, .table = scale_h, .callback = egt_pointer}),
    string_element(readout({171, 71}, 30, tokens::engine4_egt, egt_readout)),
    // N2
    string_element(readout({14, 90}, 187, tokens::engine1_n2, percent_readout)),
    string_element(readout({60, 90}, 141, tokens::engine2_n2, percent_readout)),
    string_element(readout({125, 90}, 76, tokens::engine3_n2, percent_readout)),
    string_element(readout({172, 90}, 29, tokens::engine4_n2, percent_readout)),
    // fuel flow
    string_element(readout({10, 107}, 191, tokens::fuel_flow_engine1, fuel_flow_readout)),
    string_element(readout({58, 107}, 143, tokens::fuel_flow_engine2, fuel_flow_readout)),
    string_element(readout({124, 107}, 77, tokens::fuel_flow_engine3, fuel_flow_readout)),
    string_element(readout({171, 107}, 30, tokens::fuel_flow_engine4, fuel_flow_readout)),
    // fuel on board, flaps
    string_element(readout({8, 132}, 193, tokens::fuel_quantity, fuel_on_board, colour::white)),
    icon({.image = 0x1300, .position = {128, 125}, .token = tokens::flap_position, .images = 5, .callback = flap_image}),
};
// The header receives the address of this root pointer.
constinit ELEMENT_HEADER* root_element = elements.root();

// An empty list: the display has no mouse areas.
constinit auto mouse = mouse_list();

GAUGEHDR gauge_header =
    make_gauge_header(Generation::current, "Norbeleth", &root_element, mouse, service_callback<frame>);

}  // namespace

GAUGE_MODULE_RECORDS(current, gauge_header);
