// Pieces shared by the engine displays of both airliners.
#pragma once

#include "gauge/records.h"

namespace gauge {

// Flap position (steps of 4096) to the flap icon's image: 0, 4096, 8192,
// 12288 and 16384 select images 0..4. Any value between steps passes through
// unchanged (the host then shows what it shows for an index out of range).
inline FLOAT64 flap_image_index(FLOAT64 position) {
  FLOAT64 v = position;
  if (v == 16384.0) v = 4.0;
  if (v == 12288.0) v = 3.0;
  if (v == 8192.0) v = 2.0;
  if (v == 4096.0) v = 1.0;
  return v;
}

}  // namespace gauge
