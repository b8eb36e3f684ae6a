// Trace of a harness run for comparing two builds of the gauges: the panel's
// state after every batch of frames, folded into one hash per input.
#pragma once

#include "core/panel.h"

namespace fuzz {

// The modules folder, given on the trace program's command line.
const char* trace_modules_dir();

// Adds the panel's state (every loaded gauge's elements, the shared names,
// key events, sounds and the sound module) to the current input's trace.
void trace_state(host::Panel& panel);

}  // namespace fuzz

// The harness reads its modules from the folder given at run time.
#undef GAUGE_MODULES_DIR
#define GAUGE_MODULES_DIR (fuzz::trace_modules_dir())
