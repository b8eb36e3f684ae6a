// The Windows functions and data a gauge module may import, provided by the
// host itself with the Windows calling conventions (stdcall for KERNEL32,
// USER32 except wsprintfA, WINMM and the sound module; cdecl for msvcrt),
// and the thread block that the modules' start-up code reads through %fs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace host::pe {

// The host's entry for DLL!name (DLL name in any case, with or without
// ".dll"), or null when the host does not provide it.
const void* find_import(const std::string& dll, const std::string& name);

// Points %fs at this thread's Windows thread block (once per process).
void install_thread_block();

// Implicit TLS: a slot in the thread block's TLS array holding `data`.
// Returns the slot index, or -1 when all are taken.
int allocate_tls_slot(void* data);
void release_tls_slot(int index);

// Windows page protections (PAGE_READONLY …) of pages inside loaded modules,
// for VirtualQuery and VirtualProtect.
struct Region {
  std::uintptr_t base = 0;             // first page of the run of equal pages
  std::uintptr_t allocation_base = 0;  // the module's base
  std::size_t size = 0;
  std::uint32_t protect = 0;
};

// What the Windows functions need to know of the loaded modules, told by
// the loader (modules/pe/pe_image.cpp) when it loads the first one.
struct LoadedModulePages {
  bool (*query_region)(const void* address, Region& out) = nullptr;
  bool (*change_protection)(void* address, std::size_t size, std::uint32_t protect, std::uint32_t& old_protect) =
      nullptr;
  // The module whose start-up or shut-down code is running, for messages.
  const std::string& (*module_in_startup)() = nullptr;
};
void set_loaded_module_pages(const LoadedModulePages& pages);

}  // namespace host::pe
