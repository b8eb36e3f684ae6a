// Linux stand-ins for the Windows calls the gauges make. Libraries named to
// LoadLibraryA are shared objects <dir>/<name>.so; every load, release and
// sound request is counted, per platform, so that the host can show it.
#include "gauge/platform_standin.h"

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "gauge/platform.h"

namespace platform_standin {
namespace {

// references counts LoadLibraryA calls not yet matched by FreeLibrary. load_calls counts only
// successful loads and never decreases. handle is null again once references reach 0.
struct Library {
  void* handle = nullptr;
  int references = 0;
  int load_calls = 0;
};

}  // namespace

// One simulated process: dir is where shared objects are looked up, and names in absent are
// refused by LoadLibraryA. It also holds the library records, the sound observer and the
// TerminateSounds counter.
struct Platform {
  std::string dir = ".";
  std::set<std::string> absent;
  std::map<std::string, Library> libraries;
  SoundObserver sound_observer;
  long terminate_calls = 0;
};

namespace {

thread_local Platform* current = nullptr;

// Every call acts on this thread's current Platform, or on one shared static fallback when none is
// current.
Platform& state() {
  static Platform fallback;
  return current ? *current : fallback;
}

// Closes every open handle, then drops the records, so the counts go back to 0 as well.
void close_libraries(Platform& p) {
  for (auto& [name, lib] : p.libraries)
    if (lib.handle) dlclose(lib.handle);
  p.libraries.clear();
}

// Matches only libraries that are still referenced. A handle released down to 0, or never loaded,
// is refused by GetProcAddress and FreeLibrary.
Library* find_by_handle(void* handle) {
  for (auto& [name, lib] : state().libraries)
    if (lib.handle == handle && lib.references > 0) return &lib;
  return nullptr;
}

}  // namespace

Platform* create_platform() { return new Platform; }

void destroy_platform(Platform* platform) {
  if (!platform) return;
  close_libraries(*platform);
  delete platform;
}

// Returns the previous platform so that the caller can restore it.
Platform* make_current(Platform* platform) { return std::exchange(current, platform); }

void set_library_dir(const std::string& dir) { state().dir = dir; }

void set_library_absent(const std::string& name, bool absent) {
  if (absent)
    state().absent.insert(name);
  else
    state().absent.erase(name);
}

int reference_count(const std::string& name) {
  auto it = state().libraries.find(name);
  return it == state().libraries.end() ? 0 : it->second.references;
}

int load_calls(const std::string& name) {
  auto it = state().libraries.find(name);
  return it == state().libraries.end() ? 0 : it->second.load_calls;
}

void set_sound_observer(SoundObserver observer) { state().sound_observer = std::move(observer); }

long terminate_sounds_calls() { return state().terminate_calls; }

// Keeps dir and the sound observer; only libraries, absences and the terminate counter are
// cleared.
void reset() {
  close_libraries(state());
  state().absent.clear();
  state().terminate_calls = 0;
}

}  // namespace platform_standin

using platform_standin::state;

extern "C" void platform_standin_note_terminate_sounds() { ++state().terminate_calls; }

// The first load opens <dir>/<name>.so, and later loads reuse that handle. With dir "libs" and
// name "GaugeSound" the path is "libs/GaugeSound.so". A failed dlopen returns null and leaves a
// zero-reference record with nothing counted.
extern "C" HMODULE LoadLibraryA(LPCSTR name) {
  if (!name || state().absent.count(name)) return nullptr;
  auto& lib = state().libraries[name];
  if (lib.references == 0) {
    const std::string path = state().dir + "/" + name + ".so";
    lib.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib.handle) return nullptr;
  }
  ++lib.references;
  ++lib.load_calls;
  return lib.handle;
}

// Unlike LoadLibraryA, it adds no reference and returns a handle only while one is held.
extern "C" HMODULE GetModuleHandleA(LPCSTR name) {
  if (!name) return nullptr;
  auto it = state().libraries.find(name);
  return (it != state().libraries.end() && it->second.references > 0) ? it->second.handle : nullptr;
}

extern "C" FARPROC GetProcAddress(HMODULE module, LPCSTR entry) {
  if (!module || !entry || !platform_standin::find_by_handle(module)) return nullptr;
  return reinterpret_cast<FARPROC>(dlsym(module, entry));
}

extern "C" BOOL FreeLibrary(HMODULE module) {
  auto* lib = platform_standin::find_by_handle(module);
  if (!lib) return 0;
  // The last release closes the library.
  if (--lib->references == 0) {
    dlclose(lib->handle);
    lib->handle = nullptr;
  }
  return 1;
}

extern "C" BOOL PlaySoundA(LPCSTR sound, HMODULE, DWORD flags) {
  if (state().sound_observer) state().sound_observer(sound ? sound : "", flags);
  return 1;
}

// wsprintfA writes at most 1024 characters and the NUL.
extern "C" int wsprintfA(char* out, LPCSTR format, ...) {
  va_list args;
  va_start(args, format);
  // 1025 bytes hold 1024 characters and the NUL. The result is clamped to 1024, and a formatting
  // error gives 0.
  const int n = std::vsnprintf(out, 1025, format, args);
  va_end(args);
  return n < 0 ? 0 : (n > 1024 ? 1024 : n);
}
