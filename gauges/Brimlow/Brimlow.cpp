// Altitude alert annunciator (ALT ALERT): lit while the aircraft is between
// 300 and 900 feet from the watched altitude, above or below; the alert
// sound plays once on entering a band and re-arms only beyond 900.
#include "gauge/gauge.h"

namespace {
using namespace gauge;

constinit MODULE_VAR module_vars[] = {token(tokens::selected_altitude), token(tokens::altitude)};
MODULE_VAR& alert_altitude_var = module_vars[0];
MODULE_VAR& altitude_var = module_vars[1];

constinit UINT32 alert_sounded = 0;  // 1 once the sound has played for this approach

constexpr char kAlertSound[] = "sound\\alt_alert.wav";
constexpr FLOAT32 kBandOuter = 900.0f;
constexpr FLOAT32 kBandInner = 300.0f;

// Icon value: 1 (lit lens) inside either band. Older generation: single
// precision, flags untouched.
FLOAT64 GAUGE_CALL alert_light(ELEMENT_HEADER*) {
  const FLOAT32 a = narrow(alert_altitude_var.value);
  const FLOAT32 b = narrow(altitude_var.value);
  const bool below = a - kBandOuter < b && a - kBandInner > b;
  const bool above = a + kBandOuter > b && a + kBandInner < b;
  const bool lit = below || above;
  if (lit && alert_sounded == 0) {
    play_sound(kAlertSound);
    alert_sounded = 1;
  }
  if ((b > a + kBandOuter || b < a - kBandOuter) && alert_sounded == 1) alert_sounded = 0;
  return lit ? 1.0 : 0.0;
}

constexpr ZeroAtFirstDraw first_draw_zeroes[] = {zero(alert_sounded)};
constexpr ServiceFrame frame{
    .generation = Generation::older,
    .variables = module_vars,
    .zero_at_first_draw = first_draw_zeroes,
};

extern GAUGEHDR gauge_header;

constinit ElementChain elements{
    &gauge_header,
    static_image(0x100, {0, 0}),
    icon({.image = 0x100, .position = {0, 0}, .token = tokens::altitude, .images = 2, .callback = alert_light}),
};
constinit ELEMENT_HEADER* root_element = elements.root();

constinit auto mouse = mouse_list();

GAUGEHDR gauge_header =
    make_gauge_header(Generation::older, "Brimlow", &root_element, mouse, service_callback<frame>);

}  // namespace

GAUGE_MODULE_RECORDS(older, gauge_header);
