/*
 * Gives gauge callbacks their inputs and outputs. source_slot picks the MODULE_VAR that an element
 * kind reads for an axis, and token_integer and token_text reinterpret that variable's value
 * bytes. send_key_event forwards to the imported service table, and play_sound forwards to the
 * platform sound call.
 */
#include "gauge/callbacks.h"

#include <cstring>

#include "gauge/module.h"
#include "gauge/platform.h"
#include "gauge/services.h"

namespace gauge {

// Returns null for a null element, for an unknown element type, and for an axis that the type has
// no variable for. A sprite maps any axis other than x and y to source_var_0.
MODULE_VAR* source_slot(ELEMENT_HEADER* element, Axis axis) {
  if (!element) return nullptr;
  switch (element->element_type) {
    case kNeedle:
      return axis == Axis::x ? &reinterpret_cast<ELEMENT_NEEDLE*>(element)->source_var : nullptr;
    case kString:
      return axis == Axis::x ? &reinterpret_cast<ELEMENT_STRING*>(element)->source_vars[0] : nullptr;
    case kIcon:
      return axis == Axis::x ? &reinterpret_cast<ELEMENT_ICON*>(element)->source_var : nullptr;
    case kSlider: {
      auto* e = reinterpret_cast<ELEMENT_SLIDER*>(element);
      return axis == Axis::x ? &e->source_var_x : axis == Axis::y ? &e->source_var_y : nullptr;
    }
    case kMovingImage: {
      auto* e = reinterpret_cast<ELEMENT_MOVING_IMAGE*>(element);
      return axis == Axis::x ? &e->source_var_x : axis == Axis::y ? &e->source_var_y : nullptr;
    }
    case kSprite: {
      auto* e = reinterpret_cast<ELEMENT_SPRITE*>(element);
      return axis == Axis::x ? &e->source_var_x : axis == Axis::y ? &e->source_var_y : &e->source_var_0;
    }
    default:
      return nullptr;
  }
}

// Takes only the first four bytes of value, whatever the variable holds.
UINT32 token_integer(const MODULE_VAR& var) {
  UINT32 low = 0;
  std::memcpy(&low, &var.value, sizeof low);  // little-endian: the low word comes first
  return low;
}

const char* token_text(const MODULE_VAR& var) {
  const char* text = nullptr;
  std::memcpy(&text, &var.value, sizeof text);
  return text;
}

// Does nothing when no table is imported or the host left the entry empty.
void send_key_event(UINT32 event_id) {
  PANEL_SERVICES* table = ImportTable.services;
  if (table && table->trigger_key_event) table->trigger_key_event(event_id, 0);
}

void play_sound(const char* path) { PlaySoundA(path, nullptr, SND_FILENAME | SND_ASYNC); }

UINT32 GAUGE_CALL no_action(PIXPOINT*, UINT32) { return 0; }

}  // namespace gauge
