// The recurring shapes of element and mouse callbacks, shared by every gauge.
// Each shape exists once here: as a small inline helper for callbacks that
// compute something of their own, and as a ready-made callback template for
// the plain cases, so that an element line can name its shape directly.
#pragma once

#include "gauge/records.h"

namespace gauge {

// Which source slot of the element a callback reads: needles, icons and
// strings have one (x); sliders and moving images x and y; sprites x, y and
// the rotation slot.
enum class Axis { x, y, rotation };

MODULE_VAR* source_slot(ELEMENT_HEADER* element, Axis axis);

inline FLOAT64 source_value(ELEMENT_HEADER* element, Axis axis = Axis::x) {
  const MODULE_VAR* slot = source_slot(element, axis);
  return slot ? slot->value : 0.0;
}

inline void set_bright(ELEMENT_HEADER* element) { element->image_flags |= kImageBright; }

// Visibility (shape 4): bright set in both cases, hidden set or cleared,
// derived from the flags as read at entry.
inline void show_if(ELEMENT_HEADER* element, bool shown) {
  const UINT32 flags = element->image_flags | kImageBright;
  element->image_flags = shown ? (flags & ~kImageHidden) : (flags | kImageHidden);
}

// Hides an element again under a second condition (after show_if).
inline void hide_if(ELEMENT_HEADER* element, bool hidden) {
  if (hidden) element->image_flags |= kImageHidden;
}

// Limits (shape 3): exactly the limit beyond it, the input itself up to it.
inline FLOAT64 clamp_value(FLOAT64 value, FLOAT64 low, FLOAT64 high) {
  if (value < low) return low;
  if (value > high) return high;
  return value;
}

// Value forms of a token in a MODULE_VAR's value field.
UINT32 token_integer(const MODULE_VAR& var);     // low 32 bits (BCD frequency)
const char* token_text(const MODULE_VAR& var);  // text pointer, may be null

// Named variables bound by name: an unbound record (no storage) reads as 0
// and is never written through.
inline UINT32 read_bound(const MODULE_VAR& record) {
  return record.var_ptr ? *static_cast<const UINT32*>(record.var_ptr) : 0u;
}
inline void write_bound(MODULE_VAR& record, UINT32 value) {
  if (record.var_ptr) *static_cast<UINT32*>(record.var_ptr) = value;
}

// A double handed to a 32-bit state word: truncated toward zero. Values
// outside the word's range saturate and NaN gives 0, where a plain
// conversion would be undefined.
inline SINT32 truncate_to_word(FLOAT64 value) {
  if (!(value == value)) return 0;
  if (value >= 2147483647.0) return 2147483647;
  if (value <= -2147483648.0) return -2147483647 - 1;
  return static_cast<SINT32>(value);
}

// Toggle (mouse shape 1): 1 if it was 0, otherwise 0.
inline void toggle_word(UINT32& word) { word = (word == 0) ? 1u : 0u; }

// Key event through the host's service table, always with value 0.
void send_key_event(UINT32 event_id);

// Older generation: start a sound file asynchronously; the result is ignored.
void play_sound(const char* path);

// ---- Ready-made element callbacks ----

// Shape 1: the element's source value, flags untouched.
template <Axis A = Axis::x>
FLOAT64 GAUGE_CALL source(ELEMENT_HEADER* element) {
  return source_value(element, A);
}

// Shape 2: bright, then the source value.
template <Axis A = Axis::x>
FLOAT64 GAUGE_CALL bright_source(ELEMENT_HEADER* element) {
  set_bright(element);
  return source_value(element, A);
}

// Shape 3 on a module variable.
template <const MODULE_VAR& Var, FLOAT64 Low, FLOAT64 High>
FLOAT64 GAUGE_CALL bright_clamped(ELEMENT_HEADER* element) {
  set_bright(element);
  return clamp_value(Var.value, Low, High);
}

// Shape 3 on the element's own source value.
template <FLOAT64 Low, FLOAT64 High, Axis A = Axis::x>
FLOAT64 GAUGE_CALL bright_clamped_source(ELEMENT_HEADER* element) {
  set_bright(element);
  return clamp_value(source_value(element, A), Low, High);
}

// Shape 4 around the source value, with the gauge's condition.
template <bool (*Shown)(), Axis A = Axis::x>
FLOAT64 GAUGE_CALL source_shown_if(ELEMENT_HEADER* element) {
  show_if(element, Shown());
  return source_value(element, A);
}

// Shape 6: a panel-local state word as the element's value.
template <const UINT32& Word>
FLOAT64 GAUGE_CALL state_word(ELEMENT_HEADER*) {
  return static_cast<FLOAT64>(Word);
}

// ---- Ready-made mouse callbacks ----

// Shape 1: toggle a state word or owned named variable.
template <UINT32& Word>
UINT32 GAUGE_CALL toggle(PIXPOINT*, UINT32) {
  toggle_word(Word);
  return 0;
}

// Shape 2: one key event per call (held repeating areas call again).
template <UINT32 EventId>
UINT32 GAUGE_CALL key_event(PIXPOINT*, UINT32) {
  send_key_event(EventId);
  return 0;
}

// Shape 3: a state word picks the event, WhileZero while it is 0, WhileSet
// for any other value.
template <const UINT32& Word, UINT32 WhileZero, UINT32 WhileSet>
UINT32 GAUGE_CALL key_event_by_word(PIXPOINT*, UINT32) {
  send_key_event(Word == 0 ? WhileZero : WhileSet);
  return 0;
}

// Shape 3, second form: the event is sent only while the word is 0.
template <const UINT32& Word, UINT32 EventId>
UINT32 GAUGE_CALL key_event_while_zero(PIXPOINT*, UINT32) {
  if (Word == 0) send_key_event(EventId);
  return 0;
}

// Shape 4 (older generation): toggle, then start a sound file.
template <UINT32& Word, const char* SoundPath>
UINT32 GAUGE_CALL toggle_with_sound(PIXPOINT*, UINT32) {
  toggle_word(Word);
  play_sound(SoundPath);
  return 0;
}

// Shape 6: nothing.
UINT32 GAUGE_CALL no_action(PIXPOINT*, UINT32);

}  // namespace gauge
