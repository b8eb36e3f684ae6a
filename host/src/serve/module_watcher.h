// Notices when a gauge module file is replaced or touched (a rebuild), once
// the file has stopped changing, so that half-written files are left alone.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace host::serve {

struct FileSignature {
  std::filesystem::file_time_type modified{};
  std::uintmax_t size = 0;
  std::uintmax_t inode = 0;
  bool exists = false;
  bool operator==(const FileSignature&) const = default;
};

FileSignature file_signature(const std::filesystem::path& file);

// The workbench runs private copies of the modules, so that a build may
// rewrite a module file in place without touching code the panel runs.
class ModuleCopies {
 public:
  // Copies every module of `source` into a new temporary folder.
  explicit ModuleCopies(std::filesystem::path source);
  ~ModuleCopies();
  ModuleCopies(const ModuleCopies&) = delete;
  ModuleCopies& operator=(const ModuleCopies&) = delete;

  const std::filesystem::path& dir() const { return dir_; }
  // Copies the source's module aside, loads and unloads it there in a child
  // process (trial_load), then loads it here to see that it holds the gauge
  // `served_name` (another gauge's module copied over the file is refused);
  // throws host::Error saying why not.
  void check(const std::string& gauge, const std::string& served_name);
  // Puts the checked copy where the panel loads the gauge from.
  void install_checked(const std::string& gauge);

 private:
  std::filesystem::path source_, root_, dir_, check_dir_;
};

class ModuleWatcher {
 public:
  explicit ModuleWatcher(std::filesystem::path modules_dir) : dir_(std::move(modules_dir)) {}
  static std::filesystem::path module_file(const std::filesystem::path& dir, const std::string& gauge);

  // Starts watching a gauge's file as it is now.
  void watch(const std::string& gauge);
  // Gauges whose file changed since it was watched and looked the same at
  // the previous poll too; each is reported once per change.
  std::vector<std::string> poll();

 private:
  struct Entry {
    FileSignature accepted, last_seen;
  };
  std::filesystem::path dir_;
  std::map<std::string, Entry> entries_;
};

}  // namespace host::serve
