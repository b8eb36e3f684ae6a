// Twin-engine upper display (older generation): per engine a pressure-ratio
// dial driven by N1, EGT and N1 dials with readouts, N2 and fuel flow, plus
// fuel on board, the parking-brake legend and the flap indicator.
#include "gauge/engine_display.h"
#include "gauge/gauge.h"

namespace {
using namespace gauge;

constinit MODULE_VAR module_vars[] = {token(tokens::engine1_n2), token(tokens::engine2_n2)};
MODULE_VAR& n2_eng1_var = module_vars[0];
MODULE_VAR& n2_eng2_var = module_vars[1];

// The display multiplies by these reciprocals held in extended precision.
constexpr long double kPerPound = 1.0L / 2.2L;       // pounds to kilograms
constexpr long double kPerRankineStep = 1.0L / 1.8L;  // simulator unit to kelvin
constexpr long double kPerRatioUnit = 1.0L / 23.5L;   // N1 percent to pressure ratio
constexpr long double kKelvinOffset = 273.0L;

// Top first, then the bottom; a NaN reads as the bottom.
FLOAT64 limit_percent(FLOAT64 r) {
  if (r > 100.0) r = 100.0;
  if (!(r >= 0.0)) r = 0.0;
  return r;
}

FLOAT32 kilograms(FLOAT32 pounds) { return static_cast<FLOAT32>(pounds * kPerPound); }

// Exhaust gas temperature in degrees Celsius. No value is singled out at
// the top of the scale: 735 converts to 735 like any other.
long double celsius(long double absolute) { return absolute * kPerRankineStep - kKelvinOffset; }

// ---- Needles (double precision) ----

FLOAT64 GAUGE_CALL percent_pointer(ELEMENT_HEADER* e) { return limit_percent(source_value(e)); }

FLOAT64 GAUGE_CALL egt_pointer(ELEMENT_HEADER* e) { return static_cast<FLOAT64>(celsius(source_value(e))); }

// The pressure ratio the display derives from N1: N1 / 23.5, limited to
// the dial's 1.000 .. 1.850.
constexpr FLOAT32 kRatioLow = 1.0f, kRatioHigh = 1.85f;
FLOAT32 pressure_ratio(FLOAT64 n1) {
  FLOAT32 r = static_cast<FLOAT32>(narrow(n1) * kPerRatioUnit);
  if (!(r >= kRatioLow)) r = kRatioLow;
  if (r > kRatioHigh) r = kRatioHigh;
  return r;
}

// The ratio dial's scale runs 0 .. 100 from its 1.000 mark to its 1.850
// mark, so the pointer stands where the readout's ratio is printed.
FLOAT64 GAUGE_CALL ratio_pointer(ELEMENT_HEADER* e) {
  const FLOAT64 r = pressure_ratio(source_value(e));
  return (r - kRatioLow) / (kRatioHigh - kRatioLow) * 100.0;
}

// ---- Readouts (single precision, return what they format) ----

FLOAT64 GAUGE_CALL ratio_readout(ELEMENT_HEADER* e) { return older_text(e, pressure_ratio(source_value(e)), "%05.3f"); }

FLOAT64 GAUGE_CALL egt_readout(ELEMENT_HEADER* e) {
  return older_text(e, static_cast<FLOAT32>(celsius(narrow(source_value(e)))), "%03.0f");
}

FLOAT64 GAUGE_CALL n2_readout(ELEMENT_HEADER* e) { return older_text(e, narrow(source_value(e)), "%02.0f"); }

// Fuel flow reads 0 while the engine's N2 is exactly 0 (engine not turning).
template <const MODULE_VAR& N2>
FLOAT64 GAUGE_CALL fuel_flow_readout(ELEMENT_HEADER* e) {
  FLOAT32 r = kilograms(narrow(source_value(e)));
  if (N2.value == 0.0) r = 0.0f;
  return older_text(e, r, "%04.0f");
}

FLOAT64 GAUGE_CALL fuel_on_board(ELEMENT_HEADER* e) {
  return older_text(e, kilograms(narrow(source_value(e))), "%05.0f");
}

FLOAT64 GAUGE_CALL n1_readout(ELEMENT_HEADER* e) {
  return older_text(e, narrow(limit_percent(narrow(source_value(e)))), "%4.1f");
}

FLOAT64 GAUGE_CALL flap_image(ELEMENT_HEADER* e) { return flap_image_index(source_value(e)); }

// ---- Records ----

constexpr StringSpec readout(PIXPOINT position, UINT32 token, SINT32 width, ElementCallback callback,
                             SINT32 weight = 400) {
  return {.position = position, .token = token, .width = width, .height = 12, .colour = colour::light_green,
          .font = "Times New Roman", .weight = weight, .callback = callback};
}

// Scales in panel pixels.
constinit NONLINEARITY epr1_scale[] = {needle_point(47, 33, 0), needle_point(78, 30, 100)};
constinit NONLINEARITY epr2_scale[] = {needle_point(113, 33, 0), needle_point(145, 30, 100)};
constinit NONLINEARITY egt1_scale[] = {needle_point(42, 67, 0), needle_point(78, 59, 735)};
constinit NONLINEARITY egt2_scale[] = {needle_point(110, 67, 0), needle_point(144, 59, 735)};
constinit NONLINEARITY n1_1_scale[] = {needle_point(44, 113, 0), needle_point(78, 98, 100)};
constinit NONLINEARITY n1_2_scale[] = {needle_point(112, 113, 0), needle_point(145, 98, 100)};

constexpr ServiceFrame frame{.generation = Generation::older, .variables = module_vars};

extern GAUGEHDR gauge_header;

constinit ElementChain elements{
    &gauge_header,
    static_image(0x1400, {0, 0}),
    needle({.image = 0x1100, .position = {60, 26}, .pivot = {1, 1}, .token = tokens::engine1_n1, .table = epr1_scale, .callback = ratio_pointer}),
    string_element(readout({54, 34}, tokens::engine1_n1, 137, ratio_readout, 100)),
    needle({.image = 0x1200, .position = {125, 26}, .pivot = {1, 1}, .token = tokens::engine2_n1, .table = epr2_scale, .callback = ratio_pointer}),
    string_element(readout({120, 34}, tokens::engine2_n1, 71, ratio_readout)),
    needle({.image = 0x1300, .position = {60, 67}, .pivot = {1, 1}, .token = tokens::engine1_egt, .table = egt1_scale, .callback = egt_pointer}),
    string_element(readout({55, 70}, tokens::engine1_egt, 136, egt_readout)),
    needle({.image = 0x1300, .position = {126, 67}, .pivot = {1, 1}, .token = tokens::engine2_egt, .table = egt2_scale, .callback = egt_pointer}),
    string_element(readout({122, 70}, tokens::engine2_egt, 69, egt_readout)),
    string_element(readout({14, 105}, tokens::twin_engine1_n2, 177, n2_readout)),  // engine 1 N2 shows token 625
    string_element(readout({160, 105}, tokens::engine2_n2, 31, n2_readout)),
    string_element(readout({8, 62}, tokens::fuel_flow_engine1, 183, fuel_flow_readout<n2_eng1_var>)),
    string_element(readout({160, 62}, tokens::fuel_flow_engine2, 31, fuel_flow_readout<n2_eng2_var>)),
    string_element(readout({30, 128}, tokens::fuel_quantity, 161, fuel_on_board)),
    icon({.image = 0x1600, .position = {125, 150}, .token = tokens::parking_brake, .images = 2, .callback = source<Axis::x>}),
    needle({.image = 0x1200, .position = {61, 107}, .pivot = {1, 1}, .token = tokens::engine1_n1, .table = n1_1_scale, .callback = percent_pointer}),
    string_element(readout({57, 112}, tokens::engine1_n1, 134, n1_readout)),
    needle({.image = 0x1200, .position = {128, 107}, .pivot = {1, 1}, .token = tokens::engine2_n1, .table = n1_2_scale, .callback = percent_pointer}),
    string_element(readout({124, 112}, tokens::engine2_n1, 67, n1_readout)),
    icon({.image = 0x1800, .position = {130, 121}, .token = tokens::flap_position, .images = 5, .callback = flap_image}),
};
constinit ELEMENT_HEADER* root_element = elements.root();

constinit auto mouse = mouse_list();

GAUGEHDR gauge_header =
    make_gauge_header(Generation::older, "Ostrade", &root_element, mouse, service_callback<frame>);

}  // namespace

GAUGE_MODULE_RECORDS(older, gauge_header);
