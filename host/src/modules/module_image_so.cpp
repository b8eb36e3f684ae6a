// Native gauge modules: shared objects mapped by the system's dynamic loader.
//
// The loader maps a file once per process, so a module file opened again
// while it is open (the same gauge in a second panel, or explored beside a
// running panel) would share the first load's records and state words. Such
// a load maps a private copy instead: every load has its own static data.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#include "files/error.h"
#include "modules/module_image.h"

namespace host {
namespace {

using FileId = std::pair<dev_t, ino_t>;

// How many loads hold each module file open in this process, by the file
// and by the name it was opened under (the loader matches either: a file
// replaced by a rebuild still answers to the old load's name).
std::mutex open_files_mutex;
std::map<FileId, int> open_files;
std::map<std::string, int> open_names;

// Counts a load of the file; true when another load already holds it.
bool note_open(FileId id, const std::string& name) {
  std::lock_guard lock(open_files_mutex);
  const bool held = open_files[id]++ > 0;
  return open_names[name]++ > 0 || held;
}

void note_closed(FileId id, const std::string& name) {
  std::lock_guard lock(open_files_mutex);
  if (--open_files[id] == 0) open_files.erase(id);
  if (--open_names[name] == 0) open_names.erase(name);
}

std::string system_error(const std::string& what) { return what + ": " + std::strerror(errno); }

// Copies the module into a temporary file of a name never used before in
// this process (the loader also knows objects by name), maps it and
// removes the file again; the mapping stays.
void* open_private_copy(const std::filesystem::path& path) {
  static std::atomic<unsigned long> copies = 0;
  const auto copy = std::filesystem::temp_directory_path() /
                    ("panel-module-" + std::to_string(::getpid()) + "-" + std::to_string(++copies) + ".so");
  std::error_code ec;
  std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) {
    std::filesystem::remove(copy, ec);
    throw Error("cannot load " + path.string() + " a second time: " + ec.message());
  }
  void* handle = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
  const std::string why = handle ? std::string() : dlerror();
  std::filesystem::remove(copy, ec);
  if (!handle) throw Error("cannot load " + path.string() + ": " + why);
  return handle;
}

class SharedObjectImage final : public ModuleImage {
 public:
  explicit SharedObjectImage(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) throw Error(system_error("cannot load " + path.string()));
    id_ = {st.st_dev, st.st_ino};
    name_ = path.string();
    const bool already_open = note_open(id_, name_);
    try {
      if (already_open) {
        handle_ = open_private_copy(path);
      } else {
        handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle_) throw Error("cannot load " + path.string() + ": " + dlerror());
      }
    } catch (...) {
      note_closed(id_, name_);
      throw;
    }
  }
  ~SharedObjectImage() override {
    dlclose(handle_);
    note_closed(id_, name_);
  }

  void* find_export(const char* name) const override { return dlsym(handle_, name); }

  ModuleMemory memory() const override { return ModuleMemory::of_library(handle_); }

  ModuleBitmaps bitmaps() const override { return load_module_bitmaps(handle_); }

 private:
  void* handle_ = nullptr;
  FileId id_{};
  std::string name_;
};

}  // namespace

std::string module_file_name(const std::string& gauge_name) { return gauge_name + ".so"; }

std::unique_ptr<ModuleImage> open_module_image(const std::filesystem::path& path, const std::string&) {
  return std::make_unique<SharedObjectImage>(path);
}

}  // namespace host
