// APU start button: OFF, then START for 90 counter steps after a press,
// then AVAIL/ON; a press while available switches it off again.
#include "gauge/gauge.h"

namespace {
using namespace gauge;

constinit MODULE_VAR module_vars[] = {token(tokens::tick_counter)};
MODULE_VAR& tick_var = module_vars[0];  // counter the simulator advances steadily

constinit UINT32 start_button_state = 0;  // 0 off, 1 starting, 2 available
constinit UINT32 start_ready_tick = 0;    // counter value at which the start completes

constexpr UINT32 kOff = 0, kStarting = 1, kAvailable = 2;
constexpr FLOAT64 kStartSteps = 90.0;
constexpr char kStartSound[] = "sound\\Apu-Snd.wav";

UINT32 GAUGE_CALL press(PIXPOINT*, UINT32) {
  if (start_button_state == kOff) start_button_state = kStarting;
  start_ready_tick = static_cast<UINT32>(truncate_to_word(tick_var.value + kStartSteps));
  play_sound(kStartSound);
  if (start_button_state == kAvailable) start_button_state = kOff;
  return 0;
}

// After the counter refresh: the start completes once the counter has
// reached the stored value. Reaching OR passing it, because a frame may
// never see the one exact counter value and START would then stay for ever.
void complete_start() {
  const FLOAT64 ready = static_cast<SINT32>(start_ready_tick);
  if (start_button_state == kStarting && tick_var.value >= ready) start_button_state = kAvailable;
}

constexpr ZeroAtFirstDraw first_draw_zeroes[] = {zero(start_button_state), zero(start_ready_tick)};
constexpr ServiceFrame frame{
    .generation = Generation::older,
    .variables = module_vars,
    .zero_at_first_draw = first_draw_zeroes,
    .after_update = complete_start,
};

extern GAUGEHDR gauge_header;

constinit ElementChain elements{
    &gauge_header,
    static_image(0x100, {0, 0}),
    icon({.image = 0x100, .position = {0, 0}, .images = 3, .callback = state_word<start_button_state>}),
};
constinit ELEMENT_HEADER* root_element = elements.root();

constinit auto mouse = mouse_list(MouseArea{{1, 0, 23, 23}, kCursorHand, press, "APU start button"});

GAUGEHDR gauge_header =
    make_gauge_header(Generation::older, "Dunmarel", &root_element, mouse, service_callback<frame>);

}  // namespace

GAUGE_MODULE_RECORDS(older, gauge_header);
GAUGE_AREA_NAMES(mouse);
