// Angles relative to the aircraft's heading, as the navigation instruments
// turn their heading markers, course pointers and deviation bars.
#pragma once

#include "gauge/callbacks.h"

namespace gauge {

// angle + 360 − heading, with the band above 359 taken back by a full turn.
// A difference just below 0 (359 < x < 360) lands just below 0, not at
// 359.x: -0.5 stays -0.5, which a table starting at 0 still shows ahead.
inline FLOAT64 relative_angle(FLOAT64 angle, FLOAT64 heading) {
  const FLOAT64 x = angle + 360.0 - heading;
  return x > 359.0 ? x - 360.0 : x;
}

// The same without the wrap: 0 up to 720, for needles whose table the host
// continues past its last entry.
inline FLOAT64 relative_angle_unwrapped(FLOAT64 angle, FLOAT64 heading) { return angle + 360.0 - heading; }

// Shape 5: bright, then the wrapped relative angle of two module variables
// (the element's own slot is not read).
template <const MODULE_VAR& Angle, const MODULE_VAR& Heading>
FLOAT64 GAUGE_CALL bright_relative_angle(ELEMENT_HEADER* element) {
  set_bright(element);
  return relative_angle(Angle.value, Heading.value);
}

}  // namespace gauge
