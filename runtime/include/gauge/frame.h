// The gauge service callback of both generations: name registration,
// binding, the sound module, variable refresh, the first-draw latch and
// tear-down, driven by a per-gauge table of what the gauge owns and reads.
#pragma once

#include <span>

#include "gauge/module.h"
#include "gauge/records.h"

namespace gauge {

struct OwnedName {
  const char* name;
  UINT32* word;
};

struct BoundName {
  const char* name;
  MODULE_VAR* record;
};

// A word set to 0 at the first drawn frame: a module word, or a bound named
// variable written through its storage pointer.
struct ZeroAtFirstDraw {
  UINT32* word = nullptr;
  MODULE_VAR* bound = nullptr;
};

constexpr ZeroAtFirstDraw zero(UINT32& word) { return {&word, nullptr}; }
constexpr ZeroAtFirstDraw zero(MODULE_VAR& bound) { return {nullptr, &bound}; }

struct ServiceFrame {
  Generation generation = Generation::current;
  std::span<MODULE_VAR> variables;                   // refreshed in order at pre-update
  std::span<const OwnedName> owned;                  // registered at install, withdrawn at kill
  std::span<const BoundName> bound;                  // bound at pre-initialize
  std::span<const ZeroAtFirstDraw> zero_at_first_draw;
  void (*after_update)() = nullptr;                  // older generation's own pre-update step
};

void run_service(const ServiceFrame& frame, SINT32 service_id);

template <const ServiceFrame& Frame>
void GAUGE_CALL service_callback(GAUGEHDR*, SINT32 service_id, UINT32) {
  run_service(Frame, service_id);
}

// The module's sound binding (current generation), for tests and tools.
struct SoundBinding {
  void* handle = nullptr;
  bool holds_reference = false;
};
SoundBinding& module_sound_binding();
UINT32 module_first_draw_latch();

}  // namespace gauge
