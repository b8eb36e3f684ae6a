// Pieces shared by the engine displays of both airliners.
#pragma once

#include "gauge/records.h"

namespace gauge {

// Flap position (steps of 4096) to the flap icon's image: 0, 4096, 8192,
// 12288 and 16384 select images 0..4. A position between steps shows the
// nearer detent (half way rounds up), one beyond either end the end's
// image, and a position that is not a number the retracted one.
inline FLOAT64 flap_image_index(FLOAT64 position) {
  constexpr FLOAT64 kStep = 4096.0, kLast = 4.0;
  if (!(position > 0.0)) return 0.0;
  if (position >= kLast * kStep) return kLast;
  return static_cast<FLOAT64>(static_cast<int>(position / kStep + 0.5));
}

}  // namespace gauge
