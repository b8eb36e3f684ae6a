// Host-side view of the platform stand-in: where libraries are found, which
// may be loaded, and what the gauges asked of the platform.
//
// Each panel of a host keeps a platform of its own: its library folder, the
// libraries its gauges hold and the sounds they play. The Windows calls a
// gauge makes act on the platform current on the calling thread, which the
// host sets around every call into a module; the functions below act on it
// too. Without one made current, a default platform serves.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace platform_standin {

struct Platform;
Platform* create_platform();
// Closes every library the platform still holds.
void destroy_platform(Platform* platform);
// Makes `platform` current on this thread (nullptr: the default one) and
// returns the one current before.
Platform* make_current(Platform* platform);

// Libraries named to LoadLibraryA are looked up as <dir>/<name>.so.
void set_library_dir(const std::string& dir);
// A library marked absent fails to load, as if its file were missing.
void set_library_absent(const std::string& name, bool absent);
// Current reference count of a library (loads minus releases).
int reference_count(const std::string& name);
// Total number of successful LoadLibraryA calls for a library.
int load_calls(const std::string& name);

// Called on every PlaySoundA with the file name and flags.
using SoundObserver = std::function<void(const std::string& file, std::uint32_t flags)>;
void set_sound_observer(SoundObserver observer);

// Number of TerminateSounds calls the GaugeSound stand-in has reported.
long terminate_sounds_calls();

// Forget all counts and close every library still held (between runs).
void reset();

}  // namespace platform_standin

// The GaugeSound stand-in reports each TerminateSounds call here.
extern "C" __attribute__((visibility("default"))) void platform_standin_note_terminate_sounds();
