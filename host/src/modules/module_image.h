// A gauge module's file as mapped into this process: the exported names the
// host looks up, the address ranges the file occupies (a record pointer that
// leads outside them is malformed), and the bitmaps the module carries.
//
// The native host maps <name>.so with the system's dynamic loader; the
// 32-bit build that runs the Windows modules maps <name>.gau with its own
// loader (host/src/pe). GaugeModule reads the records the same way from
// either.
#pragma once

#include <filesystem>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "modules/bitmap.h"
#include "modules/module_memory.h"

namespace host {

class ModuleImage {
 public:
  virtual ~ModuleImage() = default;
  // The address of an exported name, or null.
  virtual void* find_export(const char* name) const = 0;
  // Where the module's file is mapped, for the record checks.
  virtual ModuleMemory memory() const = 0;
  virtual ModuleBitmaps bitmaps() const = 0;
  // The bytes of a resource of the file (Windows modules; native ones
  // carry none), the first language's; nullopt when it has none.
  virtual std::optional<std::span<const unsigned char>> find_resource(std::uint32_t type, std::uint32_t id) const {
    (void)type, (void)id;
    return std::nullopt;
  }
  // Runs the module's shut-down code and unmaps it, as a guarded call
  // (throws ModuleFault); after a fault the module is never touched again,
  // not even by the destructor. The destructor closes a module not closed.
  virtual void close() = 0;
};

// The file name a module of this build has: "<name>.so" natively,
// "<name>.gau" in the Windows-module build.
std::string module_file_name(const std::string& gauge_name);

// Maps the module file and runs its start-up code as a guarded call of
// `gauge_name`; throws host::Error with a one-line reason (ModuleFault when
// that code faults: the module is left mapped and never touched again).
std::unique_ptr<ModuleImage> open_module_image(const std::filesystem::path& path, const std::string& gauge_name);

}  // namespace host
