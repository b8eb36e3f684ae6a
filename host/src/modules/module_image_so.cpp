// Native gauge modules: shared objects mapped by the system's dynamic loader.
//
// The loader maps a file once per process, so a module file opened again
// while it is open (the same gauge in a second panel, or explored beside a
// running panel) would share the first load's records and state words. Such
// a load maps a private copy instead: every load has its own static data.
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files/error.h"
#include "modules/module_call.h"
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

// dlopen runs the module's constructors: module code.
void* open_guarded(const std::string& gauge, const char* file) {
  return call_module(ModuleCall{gauge.c_str(), "load"}, [&] { return dlopen(file, RTLD_NOW | RTLD_LOCAL); });
}

// Copies the module into a temporary file of a name never used before in
// this process (the loader also knows objects by name), maps it and
// removes the file again; the mapping stays.
void* open_private_copy(const std::filesystem::path& path, const std::string& gauge) {
  static std::atomic<unsigned long> copies = 0;
  const auto copy = std::filesystem::temp_directory_path() /
                    ("panel-module-" + std::to_string(::getpid()) + "-" + std::to_string(++copies) + ".so");
  std::error_code ec;
  std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) {
    std::filesystem::remove(copy, ec);
    throw Error("cannot load " + path.string() + " a second time: " + ec.message());
  }
  struct Remove {
    const std::filesystem::path& copy;
    ~Remove() {
      std::error_code ignored;
      std::filesystem::remove(copy, ignored);
    }
  } remove_copy{copy};
  void* handle = open_guarded(gauge, copy.c_str());
  const std::string why = handle ? std::string() : dlerror();
  if (!handle) throw Error("cannot load " + path.string() + ": " + why);
  return handle;
}

// Opening runs the module's constructors and closing its destructors, so
// both are guarded calls. After a fault the loader may still hold the
// file's mapping and its state: the file's name stays counted as open, so
// that a later load of it (a rebuild) maps a private copy.
class SharedObjectImage final : public ModuleImage {
 public:
  SharedObjectImage(const std::filesystem::path& path, std::string gauge) : gauge_(std::move(gauge)) {
    refuse_cut_short(path);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) throw Error(system_error("cannot load " + path.string()));
    id_ = {st.st_dev, st.st_ino};
    name_ = path.string();
    const bool already_open = note_open(id_, name_);
    try {
      if (already_open) {
        handle_ = open_private_copy(path, gauge_);
      } else {
        handle_ = open_guarded(gauge_, path.c_str());
        if (!handle_) throw Error("cannot load " + path.string() + ": " + dlerror());
      }
    } catch (const ModuleFault&) {
      throw;
    } catch (...) {
      note_closed(id_, name_);
      throw;
    }
  }
  ~SharedObjectImage() override {
    try {
      close();
    } catch (const Error&) {  // a fault: the module stays mapped, untouched
    }
  }

  void close() override {
    void* handle = std::exchange(handle_, nullptr);
    if (!handle) return;
    call_module(ModuleCall{gauge_.c_str(), "unload"}, [&] { dlclose(handle); });
    note_closed(id_, name_);
  }

  void* find_export(const char* name) const override { return dlsym(handle_, name); }

  ModuleMemory memory() const override { return ModuleMemory::of_library(handle_); }

  ModuleBitmaps bitmaps() const override { return load_module_bitmaps(handle_); }

 private:
  std::string gauge_;
  void* handle_ = nullptr;
  FileId id_{};
  std::string name_;
};

}  // namespace

std::string module_file_name(const std::string& gauge_name) { return gauge_name + ".so"; }

std::unique_ptr<ModuleImage> open_module_image(const std::filesystem::path& path, const std::string& gauge_name) {
  return std::make_unique<SharedObjectImage>(path, gauge_name);
}

}  // namespace host
