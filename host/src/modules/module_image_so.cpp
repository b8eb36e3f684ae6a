// Native gauge modules: shared objects mapped by the system's dynamic loader.
#include <dlfcn.h>

#include "files/error.h"
#include "modules/module_image.h"

namespace host {
namespace {

class SharedObjectImage final : public ModuleImage {
 public:
  explicit SharedObjectImage(const std::filesystem::path& path) {
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) throw Error("cannot load " + path.string() + ": " + dlerror());
  }
  ~SharedObjectImage() override { dlclose(handle_); }

  void* find_export(const char* name) const override { return dlsym(handle_, name); }

  ModuleMemory memory() const override { return ModuleMemory::of_library(handle_); }

  ModuleBitmaps bitmaps() const override { return load_module_bitmaps(handle_); }

 private:
  void* handle_ = nullptr;
};

}  // namespace

std::string module_file_name(const std::string& gauge_name) { return gauge_name + ".so"; }

std::unique_ptr<ModuleImage> open_module_image(const std::filesystem::path& path, const std::string&) {
  return std::make_unique<SharedObjectImage>(path);
}

}  // namespace host
