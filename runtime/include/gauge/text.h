// String element text: formatted writes into the host's buffer, always
// bounded, and the binary-coded-decimal frequency reading.
#pragma once

#include <cstddef>

#include "gauge/callbacks.h"
#include "gauge/records.h"

namespace gauge {

// The host's text buffer holds the longest text of the system, a label of
// up to 18 characters, a 300-character field and the NUL (319 bytes); no
// write goes past this many bytes.
inline constexpr std::size_t kHostTextCapacity = 320;

// Formats `value` with a printf format taking one double into the string
// element's buffer, cut at the capacity. A null buffer is left alone.
void write_text(ELEMENT_HEADER* element, const char* format, FLOAT64 value);

// Copies a fixed text into the buffer (for texts that carry no number).
void write_plain_text(ELEMENT_HEADER* element, const char* text);

// Current-generation string callbacks read their input narrowed to single
// precision, and test and format the narrowed value.
inline FLOAT32 narrow(FLOAT64 value) { return static_cast<FLOAT32>(value); }

// The steps of a current-generation string after narrowing: bright, format,
// return 0.
inline FLOAT64 show_text(ELEMENT_HEADER* element, FLOAT32 narrowed, const char* format) {
  set_bright(element);
  write_text(element, format, narrowed);
  return 0.0;
}

// As show_text, with the visibility rule applied before formatting.
inline FLOAT64 show_text_if(ELEMENT_HEADER* element, bool shown, FLOAT32 narrowed, const char* format) {
  show_if(element, shown);
  write_text(element, format, narrowed);
  return 0.0;
}

// As show_text_if, then a second, suppressing condition: when it holds the
// element is hidden whatever the first rule decided.
inline FLOAT64 show_text_unless(ELEMENT_HEADER* element, bool shown, bool suppressed, FLOAT32 narrowed,
                                const char* format) {
  show_if(element, shown);
  hide_if(element, suppressed);
  write_text(element, format, narrowed);
  return 0.0;
}

// Ready-made string callbacks: the element's narrowed source value in a
// fixed format (a label idiom or a number), always shown or shown under the
// gauge's condition. Format is a named char array of the gauge.
template <const char* Format>
FLOAT64 GAUGE_CALL formatted(ELEMENT_HEADER* element) {
  return show_text(element, narrow(source_value(element)), Format);
}

template <bool (*Shown)(), const char* Format>
FLOAT64 GAUGE_CALL formatted_shown_if(ELEMENT_HEADER* element) {
  const FLOAT32 value = narrow(source_value(element));
  return show_text_if(element, Shown(), value, Format);
}

// Older generation: no flag changes; the value, computed in single
// precision, is formatted and returned.
inline FLOAT64 older_text(ELEMENT_HEADER* element, FLOAT32 value, const char* format) {
  write_text(element, format, value);
  return value;
}

// Four BCD digits from the low nibbles, spelled as "1%d%d.%d%d" and read
// back: 0x1095 gives 110.95.
FLOAT64 bcd_frequency(UINT32 bcd);

}  // namespace gauge
