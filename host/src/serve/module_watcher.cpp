#include "serve/module_watcher.h"

#include <stdlib.h>
#include <sys/stat.h>

#include "files/code_page.h"
#include "files/error.h"
#include "files/panel_config.h"
#include "modules/gauge_module.h"
#include "serve/module_trial.h"

namespace host::serve {

FileSignature file_signature(const std::filesystem::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return {};
  std::error_code ec;
  return {std::filesystem::last_write_time(file, ec), static_cast<std::uintmax_t>(st.st_size),
          static_cast<std::uintmax_t>(st.st_ino), true};
}

ModuleCopies::ModuleCopies(std::filesystem::path source) : source_(std::move(source)) {
  char folder[] = "/tmp/panel-serve-XXXXXX";
  if (!::mkdtemp(folder)) throw Error("cannot make a temporary folder for the running modules");
  root_ = folder;
  dir_ = root_ / "running";
  check_dir_ = root_ / "check";
  try {
    std::filesystem::create_directory(dir_);
    std::filesystem::create_directory(check_dir_);
    for (const auto& entry : std::filesystem::directory_iterator(source_))
      if (entry.path().extension() == ".so" && entry.is_regular_file())
        std::filesystem::copy_file(entry.path(), dir_ / entry.path().filename());
  } catch (const std::filesystem::filesystem_error& e) {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
    throw Error("cannot copy the modules of " + source_.string() + ": " + e.code().message());
  }
}

ModuleCopies::~ModuleCopies() {
  std::error_code ec;
  std::filesystem::remove_all(root_, ec);
}

void ModuleCopies::check(const std::string& gauge, const std::string& served_name) {
  const auto copy = ModuleWatcher::module_file(check_dir_, gauge);
  std::error_code ec;
  std::filesystem::copy_file(ModuleWatcher::module_file(source_, gauge), copy,
                             std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) throw Error("cannot copy " + gauge + ": " + ec.message());
  // Its constructors and destructors run first in a process of their own: a
  // fault inside the system loader would leave the loader's lock held here.
  trial_load(check_dir_, gauge, ModuleWatcher::module_file(source_, gauge));
  GaugeModule trial(check_dir_, gauge);  // reads its records; runs none of its code
  // As when a panel configuration is loaded: another gauge's module copied
  // over this one's file is not served under this name.
  const char* name = trial.header() ? trial.header()->gauge_name : nullptr;
  if (!name || !same_name(served_name, name))
    throw Error("the module holds the gauge '" + utf8_from_cp1252(name ? name : "") + "', not '" + served_name + "'");
}

void ModuleCopies::install_checked(const std::string& gauge) {
  // A rename gives the new copy a file of its own; the old one's mapping stays intact.
  std::filesystem::rename(ModuleWatcher::module_file(check_dir_, gauge), ModuleWatcher::module_file(dir_, gauge));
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
