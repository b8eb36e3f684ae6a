#include "modules/pe/pe_image.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <new>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "files/error.h"
#include "modules/module_call.h"
#include "modules/pe/pe_layout.h"
#include "modules/pe/win32_api.h"

namespace host::pe {
namespace {

// Windows page protections.
constexpr std::uint32_t kPageReadOnly = 0x02, kPageReadWrite = 0x04, kPageExecute = 0x10,
                        kPageExecuteRead = 0x20, kPageExecuteReadWrite = 0x40;

// Reason codes passed to the entry point and TLS callbacks.
constexpr std::uint32_t kDllProcessDetach = 0, kDllProcessAttach = 1;
// Resource type id that bitmaps() collects.
constexpr std::uint32_t kResourceBitmap = 2;
// 256 MiB, the same cap Layout puts on the image size.
constexpr std::streamoff kLargestFile = 256 << 20;

using EntryPoint = int(__attribute__((stdcall)) *)(void* module, std::uint32_t reason, void* reserved);

#pragma pack(push, 1)
// 40 bytes, the minimum size check_directories demands of the export directory.
struct ExportDirectory {
  std::uint32_t characteristics, timestamp;
  std::uint16_t major, minor;
  std::uint32_t name_rva, ordinal_base, function_count, name_count, functions_rva, names_rva, ordinals_rva;
};
// 16 bytes, followed by named_count + id_count ResourceEntry records.
struct ResourceDirectory {
  std::uint32_t characteristics, timestamp;
  std::uint16_t major, minor, named_count, id_count;
};
// offset has its top bit set when it leads to a subdirectory.
struct ResourceEntry {
  std::uint32_t name, offset;
};
// rva locates the resource's bytes inside the image.
struct ResourceData {
  std::uint32_t rva, size, codepage, reserved;
};
#pragma pack(pop)

// Every section is readable; only the execute and write bits choose among four protections.
std::uint32_t protection_of(std::uint32_t characteristics) {
  const bool x = characteristics & kSectionExecute, w = characteristics & kSectionWrite;
  if (x) return w ? kPageExecuteReadWrite : kPageExecuteRead;
  return w ? kPageReadWrite : kPageReadOnly;
}

// Returns -1 for any value not listed, which change_protection uses to reject a request.
int posix_protection(std::uint32_t protect) {
  switch (protect) {
    case kPageReadOnly: return PROT_READ;
    case kPageReadWrite: case 0x08: return PROT_READ | PROT_WRITE;
    case kPageExecute: return PROT_EXEC;
    case kPageExecuteRead: return PROT_READ | PROT_EXEC;
    case kPageExecuteReadWrite: case 0x80: return PROT_READ | PROT_WRITE | PROT_EXEC;
    default: return -1;
  }
}

// Keeps only the low 32 bits, the width of addresses inside the image.
std::uint32_t address_word(const void* p) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p)); }

class WindowsModule;
// A function-local static, so it exists before any module registers. A module is in it from just
// before its start-up code until its destructor.
std::vector<WindowsModule*>& loaded_modules() {
  static std::vector<WindowsModule*> modules;
  return modules;
}

// Non-empty only while a module's start-up or shut-down code runs.
std::string startup_module;

// Names the module whose start-up or shut-down code runs, for the stand-ins.
struct StartupName {
  // The destructor clears the name even when the module call throws.
  explicit StartupName(const std::string& file) { startup_module = file; }
  ~StartupName() { startup_module.clear(); }
  StartupName(const StartupName&) = delete;
  StartupName& operator=(const StartupName&) = delete;
};

class WindowsModule final : public ModuleImage {
 public:
  // Because a throwing constructor never reaches the destructor, load cleans up after itself. An
  // allocation failure anywhere in it becomes an Error naming the file.
  WindowsModule(const std::filesystem::path& path, std::string gauge)
      : file_name_(path.filename().string()), gauge_(std::move(gauge)) {
    try {
      load(path);
    } catch (const std::bad_alloc&) {
      throw Error(file_name_ + ": needs more memory than there is");
    }
  }

  ~WindowsModule() override {
    try {
      close();
    } catch (const Error&) {  // a fault in its shut-down code: unmapped all the same
    }
    release_tls();
    std::erase(loaded_modules(), this);
    munmap(base_, size_);
  }

  // Walks the name table linearly and takes the first exact match; its ordinal indexes the
  // function table. Returns null for an out-of-range ordinal, a forwarded export, or an RVA of
  // zero or past the image.
  void* find_export(const char* name) const override {
    const DataDirectory dir = layout_->directory(kExports);
    const auto* exports = dir.size ? at<ExportDirectory>(dir.rva) : nullptr;
    if (!exports) return nullptr;
    const auto* names = at<std::uint32_t>(exports->names_rva, exports->name_count);
    const auto* ordinals = at<std::uint16_t>(exports->ordinals_rva, exports->name_count);
    const auto* functions = at<std::uint32_t>(exports->functions_rva, exports->function_count);
    if (!names || !ordinals || !functions) return nullptr;
    for (std::uint32_t i = 0; i < exports->name_count; ++i) {
      const char* candidate = string_at(names[i]);
      if (!candidate || std::strcmp(candidate, name) != 0) continue;
      if (ordinals[i] >= exports->function_count) return nullptr;
      const std::uint32_t rva = functions[ordinals[i]];
      if (rva >= dir.rva && rva - dir.rva < dir.size) return nullptr;  // forwarded to another DLL
      return rva && rva < size_ ? base_ + rva : nullptr;
    }
    return nullptr;
  }

  // The headers form one read-only segment; each section with a non-zero span becomes a segment
  // with its own rights. Gaps between sections are left out.
  ModuleMemory memory() const override {
    const auto b = reinterpret_cast<std::uintptr_t>(base_);
    std::vector<MappedSegment> segments{{b, b + layout_->headers_span(), false, false}};
    for (const Section& s : layout_->sections())
      if (s.span) segments.push_back({b + s.rva, b + s.rva + s.span, s.writable(), s.executable()});
    return ModuleMemory(std::move(segments));
  }

  // Each entry points into the mapped image rather than holding a copy of the bytes.
  ModuleBitmaps bitmaps() const override {
    std::vector<gauge::BitmapResource> entries;
    for_each_resource(kResourceBitmap, [&](std::uint32_t id, std::span<const unsigned char> bytes) {
      entries.push_back({id, static_cast<gauge::UINT32>(bytes.size()), bytes.data()});
    });
    if (entries.empty()) return {};
    return read_bitmap_table({static_cast<gauge::UINT32>(entries.size()), entries.data()});
  }

  // The visitor cannot stop the walk, so !found keeps the first match for the id.
  std::optional<std::span<const unsigned char>> find_resource(std::uint32_t type, std::uint32_t id) const override {
    std::optional<std::span<const unsigned char>> found;
    for_each_resource(type, [&](std::uint32_t each, std::span<const unsigned char> bytes) {
      if (each == id && !found) found = bytes;
    });
    return found;
  }

  // Its shut-down code; unmapping waits for the destructor.
  void close() override {
    // Clearing started_ before the call means shut-down code runs at most once, and only after
    // start succeeded, even when it throws. The entry point runs before the TLS callbacks, the
    // reverse of the start-up order.
    if (!std::exchange(started_, false)) return;
    StartupName name(file_name_);
    call_module(ModuleCall{gauge_.c_str(), "unload"}, [&] {
      if (entry_point_) entry_point_(base_, kDllProcessDetach, nullptr);
      run_tls_callbacks(kDllProcessDetach);
    });
  }

  // Half-open range [base_, base_ + size_).
  bool owns(const void* address) const {
    const auto* p = static_cast<const unsigned char*>(address);
    return p >= base_ && p < base_ + size_;
  }
  unsigned char* base() const { return base_; }
  std::vector<std::uint32_t>& page_protections() { return protections_; }

  // Records the Windows value for each whole page in the range. Every caller passes page-aligned
  // offsets and lengths, so no partial page is left out.
  void set_protection(std::size_t offset, std::size_t length, std::uint32_t protect) {
    if (mprotect(base_ + offset, length, posix_protection(protect)) != 0) fail("cannot protect its pages");
    for (std::size_t page = offset / kPageSize; page < (offset + length) / kPageSize && page < protections_.size(); ++page)
      protections_[page] = protect;
  }

 private:
  // Every message starts with the file name.
  [[noreturn]] void fail(const std::string& what) const { throw Error(file_name_ + ": " + what); }

  // Every check of the file and its image comes before the first byte of
  // module code runs, and every write into the image before its pages are
  // protected.
  void load(const std::filesystem::path& path) {
    // The whole file is read, checked and held in memory before anything is mapped.
    const std::vector<std::uint8_t> file = read_file(path);
    layout_.emplace(file, file_name_);
    map_image();
    try {
      // A null from find_import becomes nullopt, which bind_imports turns into a load failure
      // naming the import.
      const auto resolve = [](const std::string& dll, const std::string& name) -> std::optional<std::uint32_t> {
        if (const void* target = find_import(dll, name)) return address_word(target);
        return std::nullopt;
      };
      // The image is still read-write here, so relocation and binding can write anywhere in it.
      const TlsPlan tls = prepare_image(*layout_, file, {base_, size_}, address_word(base_), resolve);
      // Must come before protect_sections, because it writes the slot number into the image.
      claim_tls(tls);
      protect_sections();
      loaded_modules().push_back(this);
      start();
    } catch (...) {
      std::erase(loaded_modules(), this);
      release_tls();
      munmap(base_, size_);
      throw;
    }
  }

  // Opening at the end lets tellg give the length; a failed open yields -1.
  std::vector<std::uint8_t> read_file(const std::filesystem::path& path) const {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    const std::streamoff length = in ? static_cast<std::streamoff>(in.tellg()) : -1;
    if (length < 0) throw Error("cannot read " + path.string());
    if (length > kLargestFile) fail("larger than a gauge module can be (" + std::to_string(length) + " bytes)");
    std::vector<std::uint8_t> file(static_cast<std::size_t>(length));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(file.data()), length)) throw Error("cannot read " + path.string());
    return file;
  }

  // A pointer to `count` records at `rva` of the mapped image, or null.
  template <class T>
  T* at(std::uint32_t rva, std::size_t count = 1) const {
    // Dividing, rather than multiplying count, avoids overflow. With size_ 0x3000 and rva 0x2FF8,
    // a uint32_t array may hold at most 2 records.
    if (!base_ || rva >= size_ || count > (size_ - rva) / sizeof(T)) return nullptr;
    return reinterpret_cast<T*>(base_ + rva);
  }
  // Accepted only when a NUL lies before the end of the image.
  const char* string_at(std::uint32_t rva) const {
    if (!base_ || rva >= size_) return nullptr;
    const auto* s = reinterpret_cast<const char*>(base_ + rva);
    return std::memchr(s, '\0', size_ - rva) ? s : nullptr;
  }

  // Tries the image base without replacing existing mappings. If the kernel places the mapping
  // elsewhere, that mapping is dropped and any free address is taken. relocate then handles the
  // difference, or fails when there is no relocation table.
  void map_image() {
    size_ = layout_->image_size();
    void* wanted = reinterpret_cast<void*>(static_cast<std::uintptr_t>(layout_->image_base()));
    void* p = mmap(wanted, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    if (p == MAP_FAILED || p != wanted) {
      if (p != MAP_FAILED) munmap(p, size_);
      p = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (p == MAP_FAILED) fail("cannot map " + std::to_string(size_) + " bytes");
    }
    base_ = static_cast<unsigned char*>(p);
    // One entry per page, all matching the read-write mmap above.
    protections_.assign(size_ / kPageSize, kPageReadWrite);
  }

  // The module's TLS block and slot; the slot's number goes into the
  // module's index variable while its pages are still writable.
  void claim_tls(const TlsPlan& tls) {
    // The template is copied from the image after relocation, and the zero fill is appended. An
    // empty block still gets 4 bytes so the slot receives a non-empty buffer. tls_data_ is not
    // resized afterwards, so the pointer handed to allocate_tls_slot stays valid.
    if (!tls.present) return;
    tls_data_.assign(base_ + tls.template_rva, base_ + tls.template_rva + tls.template_size);
    tls_data_.resize(tls_data_.size() + tls.zero_fill);
    if (tls_data_.empty()) tls_data_.resize(4);
    tls_slot_ = allocate_tls_slot(tls_data_.data());
    if (tls_slot_ < 0) fail("no TLS slot left");
    const auto slot = static_cast<std::uint32_t>(tls_slot_);
    std::memcpy(base_ + tls.index_rva, &slot, 4);
    tls_callbacks_ = tls.callbacks;
  }

  // Pages covered by neither the headers nor a section keep the read-write protection map_image
  // gave them.
  void protect_sections() {
    set_protection(0, layout_->headers_span(), kPageReadOnly);
    for (const Section& s : layout_->sections())
      if (s.span) set_protection(s.rva, s.span, protection_of(s.characteristics));
  }

  // TLS callbacks run before the entry point. A module without an entry point counts as started.
  // If call_module throws, the exception reaches load's cleanup, and started_ stays false so close
  // does nothing.
  void start() {
    install_thread_block();
    StartupName name(file_name_);
    bool started = true;
    call_module(ModuleCall{gauge_.c_str(), "load"}, [&] {
      run_tls_callbacks(kDllProcessAttach);
      if (layout_->entry_point()) {
        entry_point_ = reinterpret_cast<EntryPoint>(base_ + layout_->entry_point());
        started = entry_point_(base_, kDllProcessAttach, nullptr);
      }
    });
    if (!started) fail("its start-up code reported failure");
    started_ = true;
  }

  // Each RVA was checked by read_tls to lie in the module's code.
  void run_tls_callbacks(std::uint32_t reason) {
    for (const std::uint32_t rva : tls_callbacks_) reinterpret_cast<EntryPoint>(base_ + rva)(base_, reason, nullptr);
  }

  // Can be called repeatedly; the second call finds tls_slot_ at -1.
  void release_tls() {
    if (tls_slot_ >= 0) release_tls_slot(tls_slot_);
    tls_slot_ = -1;
  }

  // Calls `visit(id, bytes)` for every resource of `type` with a numeric
  // id whose bytes lie inside the image, the first language only.
  template <class Visit>
  void for_each_resource(std::uint32_t type, Visit visit) const {
    // Walks three levels: type, then id, then language. A root of 0, when there is no resource
    // directory, makes resource_entries return nothing. Resources whose data record or bytes fall
    // outside the image are skipped.
    const DataDirectory dir = layout_->directory(kResources);
    const std::uint32_t root = dir.size ? dir.rva : 0;
    for (const auto& [each_type, type_offset] : resource_entries(root, 0))
      if (each_type == type)
        for (const auto& [id, id_offset] : resource_entries(root, type_offset))
          for (const auto& [language, data_offset] : resource_entries(root, id_offset)) {
            (void)language;
            const auto* data = at<ResourceData>(root + data_offset);
            if (data && at<unsigned char>(data->rva, data->size))
              visit(id, std::span<const unsigned char>(base_ + data->rva, data->size));
            break;
          }
  }

  // Entries (name or id, offset) of the resource directory at `offset`;
  // subdirectory offsets have their top bit cleared.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> resource_entries(std::uint32_t root, std::uint32_t offset) const {
    // Named entries come first in the table; starting at named_count returns only numeric-id
    // entries. Every read is bounds-checked with at().
    std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
    const auto* dir = at<ResourceDirectory>(root + (offset & 0x7FFFFFFF));
    if (!root || !dir) return out;
    const std::size_t count = std::size_t(dir->named_count) + dir->id_count;
    const auto* entries = at<ResourceEntry>(root + (offset & 0x7FFFFFFF) + sizeof(ResourceDirectory), count);
    if (!entries) return out;
    for (std::size_t i = dir->named_count; i < count; ++i) out.emplace_back(entries[i].name, entries[i].offset & 0x7FFFFFFF);
    return out;
  }

  std::string file_name_;
  std::string gauge_;
  std::optional<Layout> layout_;
  unsigned char* base_ = nullptr;
  std::size_t size_ = 0;
  // What query_region reports and change_protection returns as the old value.
  std::vector<std::uint32_t> protections_;  // per page
  // Must outlive tls_slot_, since the slot was given this buffer's address.
  std::vector<unsigned char> tls_data_;
  int tls_slot_ = -1;
  // Filled once by claim_tls and used for both attach and detach.
  std::vector<std::uint32_t> tls_callbacks_;  // offsets into the image
  EntryPoint entry_point_ = nullptr;
  bool started_ = false;
};

// Linear search over the registered modules; returns null for an address outside all of them.
WindowsModule* module_at(const void* address) {
  for (WindowsModule* m : loaded_modules())
    if (m->owns(address)) return m;
  return nullptr;
}


// Extends forward from the page holding the address while pages share its protection. With pages
// RO, RX, RX, RW and an address in page 1, the region starts at page 1, spans two pages and
// reports RX.
bool query_region(const void* address, Region& out) {
  WindowsModule* m = module_at(address);
  if (!m) return false;
  const auto& pages = m->page_protections();
  const std::size_t first = (static_cast<const unsigned char*>(address) - m->base()) / kPageSize;
  std::size_t last = first;
  while (last + 1 < pages.size() && pages[last + 1] == pages[first]) ++last;
  out.base = reinterpret_cast<std::uintptr_t>(m->base()) + first * kPageSize;
  out.allocation_base = reinterpret_cast<std::uintptr_t>(m->base());
  out.size = (last - first + 1) * kPageSize;
  out.protect = pages[first];
  return true;
}

// Reports failure with false instead of throwing. The start rounds down to a page, while the end
// is exact and the length rounds up. With 0x1000-byte pages, address base+0x1800 and size 0x1000
// give offset 0x1000, end 0x2800 and length 0x2000, so pages 1 and 2 change. old_protect is the
// first page's value.
bool change_protection(void* address, std::size_t size, std::uint32_t protect, std::uint32_t& old_protect) {
  WindowsModule* m = module_at(address);
  if (!m || size == 0 || posix_protection(protect) < 0) return false;
  const std::size_t offset = (static_cast<unsigned char*>(address) - m->base()) / kPageSize * kPageSize;
  const std::size_t end = static_cast<unsigned char*>(address) - m->base() + size;
  if (end > m->page_protections().size() * kPageSize) return false;
  old_protect = m->page_protections()[offset / kPageSize];
  try {
    m->set_protection(offset, (end - offset + kPageSize - 1) / kPageSize * kPageSize, protect);
  } catch (const Error&) {
    return false;
  }
  return true;
}

const std::string& module_in_startup() { return startup_module; }

}  // namespace

std::unique_ptr<ModuleImage> load_windows_module(const std::filesystem::path& path, const std::string& gauge) {
  static const bool told = (set_loaded_module_pages({query_region, change_protection, module_in_startup}), true);
  (void)told;
  return std::make_unique<WindowsModule>(path, gauge);
}

}  // namespace host::pe
