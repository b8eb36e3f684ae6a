// Native gauge modules: shared objects mapped by the system's dynamic loader.
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "files/error.h"
#include "modules/module_image.h"

namespace host {
namespace {

// The dynamic loader maps every loadable segment from the file; a segment
// past the end of a file cut short (an interrupted link) is SIGBUS on first
// touch, so the file's size is checked against them first. Anything that
// is not a 64-bit ELF file is left to dlopen, which refuses it by name.
void refuse_cut_short(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;  // dlopen names the reason
  struct Close {
    int fd;
    ~Close() { ::close(fd); }
  } close_it{fd};
  const off_t end = ::lseek(fd, 0, SEEK_END);
  if (end < 0) return;
  const auto size = static_cast<std::uint64_t>(end);
  const auto fail = [&](const std::string& fault) { throw Error("cannot load " + path.string() + ": " + fault); };
  Elf64_Ehdr header{};
  if (size < sizeof header || ::pread(fd, &header, sizeof header, 0) != ssize_t(sizeof header))
    fail("the file is cut short (" + std::to_string(size) + " bytes)");
  if (std::string_view(reinterpret_cast<const char*>(header.e_ident), SELFMAG) != ELFMAG ||
      header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_phentsize != sizeof(Elf64_Phdr))
    return;
  const std::uint64_t table_bytes = std::uint64_t(header.e_phnum) * sizeof(Elf64_Phdr);
  std::vector<Elf64_Phdr> segments(header.e_phnum);
  if (header.e_phoff > size || table_bytes > size - header.e_phoff ||
      ::pread(fd, segments.data(), table_bytes, static_cast<off_t>(header.e_phoff)) != ssize_t(table_bytes))
    fail("the file is cut short inside its program headers (" + std::to_string(size) + " bytes)");
  for (const Elf64_Phdr& s : segments)
    if (s.p_type == PT_LOAD && (s.p_offset > size || s.p_filesz > size - s.p_offset))
      fail("the file is cut short (a segment ends at byte " + std::to_string(s.p_offset + s.p_filesz) +
           ", the file has " + std::to_string(size) + " bytes)");
}

class SharedObjectImage final : public ModuleImage {
 public:
  explicit SharedObjectImage(const std::filesystem::path& path) {
    refuse_cut_short(path);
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
