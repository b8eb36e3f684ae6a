// Stand-in for the panel's shared sound module: it plays nothing and reports
// each TerminateSounds call to the platform stand-in.
#include "gauge/platform_standin.h"

extern "C" __attribute__((visibility("default"))) void TerminateSounds() {
  platform_standin_note_terminate_sounds();
}
