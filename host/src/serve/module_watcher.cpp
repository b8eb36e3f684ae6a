#include "serve/module_watcher.h"

#include <sys/stat.h>

namespace host::serve {

FileSignature file_signature(const std::filesystem::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return {};
  std::error_code ec;
  return {std::filesystem::last_write_time(file, ec), static_cast<std::uintmax_t>(st.st_size),
          static_cast<std::uintmax_t>(st.st_ino), true};
}

std::filesystem::path ModuleWatcher::module_file(const std::filesystem::path& dir, const std::string& gauge) {
  return dir / (gauge + ".so");
}

void ModuleWatcher::watch(const std::string& gauge) {
  const FileSignature now = file_signature(module_file(dir_, gauge));
  entries_[gauge] = {now, now};
}

std::vector<std::string> ModuleWatcher::poll() {
  std::vector<std::string> changed;
  for (auto& [gauge, entry] : entries_) {
    const FileSignature now = file_signature(module_file(dir_, gauge));
    const bool settled = now == entry.last_seen;
    entry.last_seen = now;
    if (settled && now.exists && now != entry.accepted) {
      entry.accepted = now;
      changed.push_back(gauge);
    }
  }
  return changed;
}

}  // namespace host::serve
