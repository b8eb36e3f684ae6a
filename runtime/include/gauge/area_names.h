// The names of a gauge's mouse areas, as the module hands them to the host:
// a table beside the records, in the order of the child areas, so that the
// mouse records themselves keep the simulator's layout.
//
// A native module exports the table as `GaugeAreaNames` (GAUGE_AREA_NAMES
// below). A Windows module keeps its exports to ImportTable and Linkage and
// carries the names as an RCDATA resource instead, written by
// tools/artwork/area_names.py from the same mouse list: the names one after
// another, each ended by a NUL, an unnamed area an empty name.
// A module with neither (an older or a foreign build) still loads; its
// areas are then known by number only.
#pragma once

#include "gauge/records.h"

namespace gauge {

struct AreaNameTable {
  UINT32 count;              // child areas, in list order
  const char* const* names;  // `count` entries, null for an unnamed area
};

// The RCDATA resource of a Windows module that holds the names.
inline constexpr UINT32 kAreaNamesResourceId = 0x4E41;  // "AN"

}  // namespace gauge

#if defined(_WIN32)
#define GAUGE_AREA_NAMES(mouse)
#else
// Exported next to ImportTable and Linkage although gauges build with
// hidden visibility; `mouse` is the gauge's MouseList.
#define GAUGE_AREA_NAMES(mouse)                                                                           \
  extern "C" __attribute__((visibility("default"))) constinit const gauge::AreaNameTable GaugeAreaNames = { \
      static_cast<gauge::UINT32>((mouse).names.size()), (mouse).names.data()}
#endif
