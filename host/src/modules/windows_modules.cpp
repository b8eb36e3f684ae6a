/*
 * Decides whether a gauge folder needs the 32-bit Windows-module host and starts that host.
 * holds_windows_modules reports a folder with at least one .gau file and no .so file.
 * exec_windows_module_host then replaces this process with qemu-i386 running panel-win32 from this
 * executable's directory, passing on the original arguments after the program name.
 */
#include "modules/windows_modules.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "files/error.h"

namespace host {
namespace {

namespace fs = std::filesystem;

// qemu-i386 from PATH, or an empty path.
fs::path find_qemu() {
  // An unset PATH searches no directory, so the result is empty.
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  // Directories are tried in PATH order, and in each the plain name comes before the -static one.
  // Empty entries are skipped rather than meaning the current directory.
  for (std::string dir; std::getline(dirs, dir, ':');) {
    if (dir.empty()) continue;
    for (const char* name : {"qemu-i386", "qemu-i386-static"}) {
      const fs::path candidate = fs::path(dir) / name;
      if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
  }
  return {};
}

}  // namespace

bool holds_windows_modules(const fs::path& dir) {
  std::error_code ec;
  bool windows = false;
  // Any error, a missing folder included, ends the scan with what was seen so far. A single .so
  // file returns false at once.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const auto extension = it->path().extension();
    if (extension == ".so") return false;
    windows |= extension == ".gau";
  }
  return windows;
}

void exec_windows_module_host(int argc, char** argv) {
  const fs::path qemu = find_qemu();
  if (qemu.empty())
    throw Error("the folder holds Windows gauge modules (.gau), which run under qemu-i386; it is not installed "
                "(Debian package qemu-user)");
  std::error_code ec;
  // The running binary's own path locates panel-win32 beside it.
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  const fs::path host32 = self.parent_path() / "panel-win32";
  if (ec || ::access(host32.c_str(), X_OK) != 0)
    throw Error("the 32-bit panel for Windows gauge modules is not built: no " + host32.string());
  std::vector<std::string> args{qemu.string(), host32.string()};
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  std::vector<char*> pointers;
  for (auto& a : args) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  ::execv(qemu.c_str(), pointers.data());
  // execv returns only when it fails, with errno set.
  throw Error("cannot start " + qemu.string() + ": " + std::strerror(errno));
}

}  // namespace host
