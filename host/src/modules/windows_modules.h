// The native panel runs folders of Windows gauge modules (.gau) through its
// 32-bit build (panel-win32, next to it) under qemu-i386.
#pragma once

#include <filesystem>

namespace host {

// Whether `dir` holds Windows gauge modules and no native ones.
bool holds_windows_modules(const std::filesystem::path& dir);

// Replaces this process with `qemu-i386 <dir of panel>/panel-win32 ARGS…`,
// the same arguments. Returns only by throwing host::Error (qemu-i386 not
// installed, 32-bit host not built, exec failed).
[[noreturn]] void exec_windows_module_host(int argc, char** argv);

}  // namespace host
