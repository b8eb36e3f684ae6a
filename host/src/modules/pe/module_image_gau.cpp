// The Windows-module build maps <name>.gau files with its own loader.
#include "modules/module_image.h"
#include "modules/pe/pe_image.h"

namespace host {

std::string module_file_name(const std::string& gauge_name) { return gauge_name + ".gau"; }

std::unique_ptr<ModuleImage> open_module_image(const std::filesystem::path& path, const std::string& gauge_name) {
  return pe::load_windows_module(path, gauge_name);
}

}  // namespace host
