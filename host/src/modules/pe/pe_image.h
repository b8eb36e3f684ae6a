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
// import the host does not provide or start-up code that fails, and
// ModuleFault (naming `gauge`) for start-up code that faults.
std::unique_ptr<ModuleImage> load_windows_module(const std::filesystem::path& path, const std::string& gauge);

}  // namespace host::pe
