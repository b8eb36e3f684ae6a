#include "gauge/frame.h"

#include "gauge/callbacks.h"
#include "gauge/platform.h"
#include "gauge/services.h"

namespace gauge {
namespace {

// Per-module state: this library is linked into every module on its own,
// so each module has its own latch and sound binding, all starting at 0.
constinit UINT32 first_draw_latch = 0;
constinit SoundBinding sound_binding{};

constexpr const char* kSoundModule = "GaugeSound";
using TerminateSoundsEntry = void(GAUGE_CALL*)();

PANEL_SERVICES* services() { return ImportTable.services; }

// Pre-initialize: load the shared sound module unless a handle is held.
void bind_sound() {
  if (sound_binding.handle) return;
  sound_binding.handle = LoadLibraryA(kSoundModule);
  sound_binding.holds_reference = sound_binding.handle != nullptr;
}

// Pre-update: find the module among the loaded ones, or try loading it again.
void refresh_sound() {
  if (HMODULE loaded = GetModuleHandleA(kSoundModule)) {
    sound_binding.handle = loaded;
    return;
  }
  // The module went away under us: whatever reference we held is gone.
  sound_binding.holds_reference = false;
  sound_binding.handle = LoadLibraryA(kSoundModule);
  sound_binding.holds_reference = sound_binding.handle != nullptr;
}

// Pre-kill: stop every sound of the shared module, then give back our
// reference. A module that only found the sound module loaded by someone
// else borrows one for the call, so the count ends where it started.
void release_sound() {
  HMODULE module = GetModuleHandleA(kSoundModule);
  bool holds = sound_binding.holds_reference && module != nullptr;
  if (!holds) {
    module = LoadLibraryA(kSoundModule);
    holds = module != nullptr;
  }
  if (module) {
    if (auto terminate = reinterpret_cast<TerminateSoundsEntry>(GetProcAddress(module, "TerminateSounds"))) terminate();
  }
  if (holds) FreeLibrary(module);
  sound_binding = {};
}

void refresh_variables(const ServiceFrame& frame) {
  PANEL_SERVICES* table = services();
  if (!table || !table->lookup_var) return;
  for (MODULE_VAR& var : frame.variables) table->lookup_var(&var);
}

void first_draw(const ServiceFrame& frame) {
  if (first_draw_latch != 0) return;
  first_draw_latch = 1;
  for (const ZeroAtFirstDraw& z : frame.zero_at_first_draw) {
    if (z.word) *z.word = 0;
    if (z.bound) write_bound(*z.bound, 0);
  }
}

}  // namespace

SoundBinding& module_sound_binding() { return sound_binding; }
UINT32 module_first_draw_latch() { return first_draw_latch; }

void run_service(const ServiceFrame& frame, SINT32 service_id) {
  PANEL_SERVICES* table = services();
  const bool current = frame.generation == Generation::current;
  switch (service_id) {
    case PANEL_SERVICE_PRE_INSTALL:
      if (table && table->register_var_by_name)
        for (const OwnedName& n : frame.owned) table->register_var_by_name(n.word, kNamedVariableType, n.name);
      break;
    case PANEL_SERVICE_PRE_INITIALIZE:
      if (!current) break;
      bind_sound();
      if (table && table->initialize_var_by_name)
        for (const BoundName& n : frame.bound) table->initialize_var_by_name(n.record, n.name);
      break;
    case PANEL_SERVICE_PRE_UPDATE:
      if (current) refresh_sound();
      refresh_variables(frame);
      if (frame.after_update) frame.after_update();
      break;
    case PANEL_SERVICE_PRE_DRAW:
      first_draw(frame);
      break;
    case PANEL_SERVICE_PRE_KILL:
      if (current) release_sound();
      if (table && table->unregister_var_by_name)
        for (const OwnedName& n : frame.owned) table->unregister_var_by_name(n.name);
      break;
    default:
      break;
  }
}

}  // namespace gauge
