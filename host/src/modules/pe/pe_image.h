// Loader for 32-bit Windows gauge modules (.gau): maps the file's sections,
// relocates them, binds its imports to the host's own Windows stand-ins,
// gives it a thread block and its TLS slot, runs its start-up code and
// finds its exports and bitmap resources. Only in the 32-bit build that
// runs under qemu-i386 (or on any i386 Linux).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "modules/module_image.h"

namespace host::pe {

// Loads and starts a module; throws host::Error (one line naming the file)
// for a file that is no 32-bit Windows DLL, a damaged relocation table, an
// import the host does not provide or start-up code that fails.
std::unique_ptr<ModuleImage> load_windows_module(const std::filesystem::path& path);

// Windows page protections (PAGE_READONLY …) of pages inside loaded modules,
// for VirtualQuery and VirtualProtect.
struct Region {
  std::uintptr_t base = 0;             // first page of the run of equal pages
  std::uintptr_t allocation_base = 0;  // the module's base
  std::size_t size = 0;
  std::uint32_t protect = 0;
};
bool query_region(const void* address, Region& out);
bool change_protection(void* address, std::size_t size, std::uint32_t protect, std::uint32_t& old_protect);

// The module whose start-up or shut-down code is running, for messages.
const std::string& module_in_startup();

}  // namespace host::pe
