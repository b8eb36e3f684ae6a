#include "gauge/text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gauge/platform.h"

namespace gauge {
namespace {

char* text_buffer(ELEMENT_HEADER* element) {
  if (!element || element->element_type != kString) return nullptr;
  return reinterpret_cast<ELEMENT_STRING*>(element)->text;
}

}  // namespace

void write_text(ELEMENT_HEADER* element, const char* format, FLOAT64 value) {
  // A NaN shows as "nan" whatever its sign bit: the Windows C runtime never
  // writes "-nan", and the native build must show what the simulator shows.
  if (value != value) value = std::fabs(value);
  if (char* text = text_buffer(element)) std::snprintf(text, kHostTextCapacity, format, value);
}

void write_plain_text(ELEMENT_HEADER* element, const char* source) {
  char* text = text_buffer(element);
  if (!text) return;
  std::size_t n = source ? std::strlen(source) : 0;
  if (n >= kHostTextCapacity) n = kHostTextCapacity - 1;
  if (n) std::memcpy(text, source, n);
  text[n] = '\0';
}

FLOAT64 bcd_frequency(UINT32 bcd) {
  char spelled[32];
  wsprintfA(spelled, "1%d%d.%d%d", static_cast<int>((bcd >> 12) & 0xF), static_cast<int>((bcd >> 8) & 0xF),
            static_cast<int>((bcd >> 4) & 0xF), static_cast<int>(bcd & 0xF));
  return std::strtod(spelled, nullptr);
}

}  // namespace gauge
